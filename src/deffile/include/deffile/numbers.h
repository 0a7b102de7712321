// Numbers as the file layer reads them from cells and reports them as progress.
#pragma once

#include <cstdint>
#include <string_view>

namespace deffile {

// Decimal text to a signed 32-bit integer, or "'%s' is not a valid integer value".
std::int32_t strToInt(std::string_view text);

// Percentage num / den * scale rounded to the nearest integer, halves to the even neighbour.
int roundedPercent(long long num, long long den, int scale);

}  // namespace deffile
