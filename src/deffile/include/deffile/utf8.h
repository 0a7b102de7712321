// UTF-8 on its own, whatever the code page: reading characters, finding malformed sequences,
// writing characters and naming them in messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace deffile {

// Stands for a malformed sequence in what decodeUtf8 returns.
inline constexpr char32_t kBadUtf8 = 0xFFFFFFFF;
// Decodes the character at `text[i]` and moves `i` past it. A malformed sequence (a stray or
// missing continuation byte, an overlong form, a surrogate, a value past U+10FFFF) gives
// kBadUtf8 and moves `i` past its first byte only.
char32_t decodeUtf8(std::string_view text, std::size_t& i);
// Where the first malformed sequence of `text` starts, or npos when it is all well-formed.
std::size_t findBadUtf8(std::string_view text);
// The length of the run of ASCII bytes at the start of [p, p + n).
std::size_t asciiRun(const char* p, std::size_t n);

// Writes the UTF-8 form of `c` (at most U+10FFFF, no surrogate) at `out`, four bytes of room;
// returns its length.
inline std::size_t writeUtf8(char* out, char32_t c) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}
inline std::size_t utf8Length(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}
inline void appendUtf8(std::string& out, char32_t c) {
  char form[4];
  out.append(form, writeUtf8(form, c));
}

// "'Ω' (U+03A9)" for a character that can be shown, "U+000A" for a control character.
std::string describeCharacter(char32_t character);

}  // namespace deffile
