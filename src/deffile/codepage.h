// The code page of the table's texts (windows-1252), to and from Unicode. Every byte maps to one
// character and back: the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the control characters of the same number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace deffile {

// The character of one byte.
char32_t toUnicode(unsigned char byte);
// The byte of one character, or -1 when the code page lacks it.
int fromUnicode(char32_t character);

// Appends `bytes` as UTF-8.
void appendUtf8(std::string& out, std::string_view bytes);
inline std::string toUtf8(std::string_view bytes) {
  std::string out;
  appendUtf8(out, bytes);
  return out;
}

// Stands for a malformed sequence in what decodeUtf8 returns.
inline constexpr char32_t kBadUtf8 = 0xFFFFFFFF;
// Decodes the character at `text[i]` and moves `i` past it. A malformed sequence (a stray or
// missing continuation byte, an overlong form, a surrogate, a value past U+10FFFF) gives
// kBadUtf8 and moves `i` past its first byte only.
char32_t decodeUtf8(std::string_view text, std::size_t& i);
// Where the first malformed sequence of `text` starts, or npos when it is all well-formed.
std::size_t findBadUtf8(std::string_view text);

// Why a UTF-8 text has no code page form: the byte offset and the character at fault
// (kBadUtf8 for malformed UTF-8).
struct Utf8Fault {
  std::size_t at = 0;
  char32_t character = 0;
};
// Appends the code page bytes of `utf8` to `out`. Stops at the first malformed sequence or
// character the code page lacks, fills `fault` and returns false.
bool appendFromUtf8(std::string& out, std::string_view utf8, Utf8Fault& fault);
// The same, writing at `out` (room for utf8.size() bytes, the most it can take) and moving it.
bool writeFromUtf8(char*& out, std::string_view utf8, Utf8Fault& fault);
// Whether `utf8` is exactly the UTF-8 form of `bytes`.
bool sameAsUtf8(std::string_view bytes, std::string_view utf8);
// The code page bytes of `utf8`; raises EConvertError naming the fault.
std::string fromUtf8(std::string_view utf8);

// "'Ω' (U+03A9)" for a character that can be shown, "U+000A" for a control character.
std::string describeCharacter(char32_t character);
// The text of a fault: "malformed UTF-8 at byte 3" or "'Ω' (U+03A9) is not in the code page".
std::string describeFault(const Utf8Fault& fault);

}  // namespace deffile
