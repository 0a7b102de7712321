// The text form of a table that deftool reads and writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "deffile/codepage.h"
#include "deffile/stringtable.h"

namespace deftool {

// Backslash, tab, CR and LF as \\ \t \r \n; other bytes outside 0x20..0x7E as \xHH. With
// a code page (`utf8`), the texts are its characters in UTF-8, and only the bytes of control
// characters and the bytes that are no character of their own (see deffile/codepage.h) are
// escaped.
void appendEscaped(std::string& out, std::string_view bytes,
                   const deffile::CodePage* utf8 = nullptr);
std::string escape(std::string_view bytes, const deffile::CodePage* utf8 = nullptr);
// The inverse of escape(); raises deffile::EConvertError on a malformed escape or a 0 byte,
// which no text can hold, and with a code page on malformed UTF-8 or a character the code page
// lacks. \xHH stands for the byte HH either way.
std::string unescape(std::string_view text, const deffile::CodePage* utf8 = nullptr);

// Appends "number<TAB>id<TAB>offset<TAB>text\n" for one row to `out`, handing `out` to `flush`
// whenever it has grown to `piece` bytes: a long text never needs its whole escaped form in
// memory. `out` keeps the rest.
void appendLine(std::string& out, const deffile::StringTable& table, int row,
                const deffile::CodePage* utf8, std::size_t piece,
                const std::function<void(std::string&)>& flush);

// Fills rows 1..n of `table` (ids and texts) from such lines and returns n. The number and
// offset columns are ignored. A bad line raises deffile::EConvertError, its message led by
// "NAME:LINE: " where `name` is given.
std::int32_t parseLines(std::string_view text, deffile::StringTable& table,
                        const deffile::CodePage* utf8 = nullptr, const std::string& name = {});

// Appends "ID<TAB>TEXT\n" for one row, the form of a dump made for diffs: a text changed is
// one line changed, whatever the texts before it (see appendLine()).
void appendDiffLine(std::string& out, const deffile::StringTable& table, int row,
                    const deffile::CodePage* utf8, std::size_t piece,
                    const std::function<void(std::string&)>& flush);

// `text` as a message quotes it: valid UTF-8 of whole characters, control bytes and (without
// `utf8`, or where it is not well-formed) bytes beyond ASCII as \xHH, cut at 60 characters.
std::string quotedForMessage(std::string_view text, bool utf8);

}  // namespace deftool
