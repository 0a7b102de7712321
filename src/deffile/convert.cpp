/*
 * Stateless helpers that parse integers, round scaled ratios, filter bytes and derive a text limit
 * from a file size; none depends on another.
 */
#include <charconv>
#include <cstring>

#include "deffile.h"
#include "errors.h"

namespace deffile {

std::int32_t strToInt(std::string_view text) {
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  std::int64_t value = 0;
  // At most eleven digits keep the 64-bit sum from overflowing; testing the range after negation
  // lets -2147483648 through.
  bool ok = !s.empty() && s.size() <= 11;
  for (char c : s) {
    if (!ok) break;
    if (c < '0' || c > '9')
      ok = false;
    else
      value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (!ok || value < INT32_MIN || value > INT32_MAX)
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return static_cast<std::int32_t>(value);
}

int roundedPercent(long long num, long long den, int scale) {
  if (den <= 0) return 0;
  long long n = num * scale;
  long long q = n / den, r = n % den;
  // Ties go to the even quotient: 1 of 8 at scale 100 is 12.5 and gives 12, 3 of 8 is 37.5 and
  // gives 38.
  if (2 * r > den || (2 * r == den && (q & 1))) ++q;
  return static_cast<int>(q);
}

void appendKeptBytes(std::string& out, std::string_view in) {
  // Copy runs of kept bytes (0x15..0xFE) at once; most texts are one run.
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t n = in.size(), i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j < n && static_cast<unsigned char>(p[j] - 0x15) < 0xEA) ++j;
    out.append(in.data() + i, j - i);
    // Skips the dropped byte that ended the run.
    i = j + 1;
  }
}

std::uint64_t textBudget(std::int64_t fileSize) {
  // A 1 MiB file gets 128 MiB; from 63 MiB up the cap applies.
  std::uint64_t budget = 64u * static_cast<std::uint64_t>(fileSize) + (64ull << 20);
  return std::min<std::uint64_t>(budget, UINT32_MAX);
}

}  // namespace deffile
