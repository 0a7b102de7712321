// Reading and writing definition files (".def"): an 8-byte header, an index of (id, offset)
// pairs and zero-terminated texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "progress.h"
#include "stringtable.h"

namespace deffile {

// Loads `path` into `table`. The titles go into row 0 first; the rest of the table changes only
// when the whole file has been read. `stringCount`, when given, receives the entry count.
// A file of 0 bytes changes nothing else.
void loadDefFile(const std::string& path, StringTable& table, ProgressDisplay& progress,
                 std::int32_t* stringCount = nullptr);

// Writes rows 1..stringCount of `table` to `path` with fresh offsets. The file is written
// unnamed (or under a temporary name) in the folder of the file `path` names, and put in its
// place once complete; on any failure that file is left as it was.
void saveToFile(const std::string& path, const StringTable& table, std::int32_t stringCount,
                ProgressDisplay& progress);

// Decimal text to a signed 32-bit integer, or "'%s' is not a valid integer value".
std::int32_t strToInt(std::string_view text);

// The number of bytes at the start of `in` that a load keeps (0x15..0xFE); it stops at a 0
// byte as at any byte that is dropped.
std::size_t keptRun(std::string_view in);

}  // namespace deffile
