// The bytes a load keeps of a text: 0x15..0xFF; 0x01..0x14 are dropped.
#pragma once

#include <cstddef>
#include <string_view>

namespace deffile {

// The number of bytes at the start of `in` that a load keeps (0x15..0xFF); it stops at a 0
// byte as at any byte that is dropped.
std::size_t keptRun(std::string_view in);

}  // namespace deffile
