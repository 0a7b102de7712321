// The text form of a table that deftool reads and writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "deffile/stringtable.h"

namespace deftool {

// Backslash, tab, CR and LF as \\ \t \r \n; other bytes outside 0x20..0x7E as \xHH. With
// `utf8`, only control bytes are escaped and the rest are characters of the code page in UTF-8.
void appendEscaped(std::string& out, std::string_view bytes, bool utf8 = false);
std::string escape(std::string_view bytes, bool utf8 = false);
// The inverse of escape(); raises deffile::EConvertError on a malformed escape or a 0 byte,
// which no text can hold, and with `utf8` on malformed UTF-8 or a character the code page
// lacks. \xHH stands for the byte HH either way.
std::string unescape(std::string_view text, bool utf8 = false);

// Appends "number<TAB>id<TAB>offset<TAB>text\n" for one row to `out`, handing `out` to `flush`
// whenever it has grown to `piece` bytes: a long text never needs its whole escaped form in
// memory. `out` keeps the rest.
void appendLine(std::string& out, const deffile::StringTable& table, int row, bool utf8,
                std::size_t piece, const std::function<void(std::string&)>& flush);

// Fills rows 1..n of `table` (ids and texts) from such lines and returns n. The number and
// offset columns are ignored.
std::int32_t parseLines(std::string_view text, deffile::StringTable& table, bool utf8 = false);

}  // namespace deftool
