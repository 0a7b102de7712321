// Reading and writing definition files (".def"): an 8-byte header, an index of (id, offset)
// pairs and zero-terminated texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "progress.h"
#include "stringtable.h"

namespace deffile {

class OutputFile;

// Loads `path` into `table`. The titles go into row 0 first; the rest of the table changes only
// when the whole file has been read. `stringCount`, when given, receives the entry count.
// A file of 0 bytes changes nothing else.
void loadDefFile(const std::string& path, StringTable& table, ProgressDisplay& progress,
                 std::int32_t* stringCount = nullptr);

// The bytes a load keeps of a text are 0x15..0xFF; 0x01..0x14 are dropped. The number of bytes at
// the start of `in` that a load keeps; it stops at a 0 byte as at any byte that is dropped.
std::size_t keptRun(std::string_view in);

// Writes rows 1..stringCount of `table` to `path` with fresh offsets. The file is written
// unnamed (or under a temporary name) in the folder of the file `path` names, and put in its
// place once complete; on any failure that file is left as it was.
void saveToFile(const std::string& path, const StringTable& table, std::int32_t stringCount,
                ProgressDisplay& progress);

// Writes `path` as a save does: `fill` writes the bytes into a new file in the folder of the file
// `path` names (through any links, existing or not, each followed only where nobody but the user
// could have planted it: the user's own or the superuser's, or in a folder nobody but its owner
// and the superuser may write to; any other is refused as "File access denied"), unnamed where
// the file system allows, which is synced and put in that file's place only once complete.
// Replacing a file, the new one is private from the start and has the old one's owner (where
// allowed), group, mode and extended attributes before its first byte, or the save fails; a
// file with other names (hard links) is refused. On any failure, the old file is left as it was
// and nothing is left behind; a later save in that folder removes what a killed one left.
void replaceFile(const std::string& path, const std::function<void(OutputFile&)>& fill);

}  // namespace deffile
