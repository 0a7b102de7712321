// Keys as the windows know them: the classic virtual key codes.
#pragma once

namespace platform {

// The keys the windows react to.
inline constexpr int kVkReturn = 13;
inline constexpr int kVkEscape = 27;
inline constexpr int kVkF3 = 114;
// A key an input method takes (Japanese, Chinese, Korean): its composition goes on.
inline constexpr int kVkProcessKey = 229;
// The classic virtual key code of a Qt key (letters and digits as their upper-case
// character; 0 for keys without one).
int virtualKey(int qtKey);

}  // namespace platform
