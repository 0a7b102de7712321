#include "deffile/numbers.h"

#include <string>

#include "deffile/errors.h"

namespace deffile {

std::int32_t strToInt(std::string_view text) {
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Leading zeros add nothing; eleven digits are more than any 32-bit value needs.
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  std::int64_t value = 0;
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
  if (2 * r > den || (2 * r == den && (q & 1))) ++q;
  return static_cast<int>(q);
}

}  // namespace deffile
