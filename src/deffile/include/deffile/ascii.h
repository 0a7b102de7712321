// Bytes read as ASCII, whatever the code page around them: letters A to Z and hex digits.
#pragma once

#include <string>
#include <string_view>

namespace deffile {

// 'A'..'Z' to 'a'..'z'; every other byte as it is.
constexpr char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// 'a'..'z' to 'A'..'Z'; every other byte as it is.
constexpr char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

// The value of a hex digit of either case; -1 for any other byte.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The hex digit of `value` (0 to 15), in lower or upper case.
constexpr char hexDigit(unsigned value, bool upper = false) {
  return (upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 15];
}

// Appends byte `b` as its two hex digits, in lower case.
inline void appendHexByte(std::string& out, unsigned char b) {
  out += hexDigit(b >> 4u);
  out += hexDigit(b);
}

}  // namespace deffile
