// What the definition-file fuzz targets share besides the scratch folder: files read back, a stop
// that keeps the input which broke a rule, and an encoder of the file layout of their own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scratch.h"

namespace fuzzsupport {

inline std::string readFile(const std::string& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

inline void putLe32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A decimal integer as the table's identifier column takes it, read here independently of the
// program: spaces, a sign, digits (leading zeros allowed), within 32 bits. False otherwise.
inline bool decimal(std::string_view s, std::int32_t& value) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648ll) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

// The bytes a save of these identifiers and texts must give, built here independently of the
// writer.
inline std::string encode(const std::vector<std::pair<std::int32_t, std::string>>& rows) {
  std::string out;
  putLe32(out, static_cast<std::uint32_t>(rows.size()));
  putLe32(out, 0);
  std::uint32_t pos = 8u * (static_cast<std::uint32_t>(rows.size()) + 1u);
  for (const auto& [id, text] : rows) {
    putLe32(out, static_cast<std::uint32_t>(id));
    putLe32(out, pos);
    pos += static_cast<std::uint32_t>(text.size()) + 1u;
  }
  for (const auto& row : rows) {
    out += row.second;
    out += '\0';
  }
  return out;
}

}  // namespace fuzzsupport
