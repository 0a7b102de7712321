#include "deffile/numbers.h"

#include <charconv>
#include <string>
#include <system_error>

#include "deffile/errors.h"

namespace deffile {

std::int32_t strToInt(std::string_view text) {
  // Spaces before the number and a plus sign are allowed; from_chars takes neither, and would
  // take a minus sign after a plus sign, so the sign is read here and the digits there.
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  const bool negative = !s.empty() && s.front() == '-';
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  // The magnitude, leading zeros and all; -2147483648's does not fit an int32_t.
  std::uint32_t magnitude = 0;
  const char* const end = s.data() + s.size();
  const auto [stop, error] = std::from_chars(s.data(), end, magnitude);
  const std::uint32_t largest = negative ? 0x80000000u : 0x7FFFFFFFu;
  if (s.empty() || s.front() < '0' || s.front() > '9' || error != std::errc() || stop != end ||
      magnitude > largest)
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return negative ? static_cast<std::int32_t>(0u - magnitude)
                  : static_cast<std::int32_t>(magnitude);
}

int roundedPercent(long long num, long long den, int scale) {
  if (den <= 0) return 0;
  long long n = num * scale;
  long long q = n / den, r = n % den;
  // With scale 100, 1/8 gives 12 remainder 4, a tie that stays at 12; 3/8 gives 37 remainder 4 and
  // goes up to 38.
  if (2 * r > den || (2 * r == den && (q & 1))) ++q;
  return static_cast<int>(q);
}

}  // namespace deffile
