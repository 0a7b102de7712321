// Reading and writing definition files (".def"): an 8-byte header, an index of (id, offset)
// pairs and zero-terminated texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "progress.h"
#include "stringtable.h"

namespace deffile {

class ByteFile;

// Loads `path` into `table`. The titles go into row 0 first; the rest of the table changes only
// when the whole file has been read. `stringCount`, when given, receives the entry count.
// A file of 0 bytes changes nothing else.
void loadDefFile(const std::string& path, StringTable& table, ProgressDisplay& progress,
                 std::int32_t* stringCount = nullptr);

// Writes rows 1..stringCount of `table` to `path` with fresh offsets. The file is written
// under a temporary name in the same folder and renamed over `path` once complete; on any
// failure `path` is left as it was.
void saveToFile(const std::string& path, const StringTable& table, std::int32_t stringCount,
                ProgressDisplay& progress);

// Writes `path` as a save does: `fill` writes the bytes into a new file in the same folder, which
// is synced and renamed over `path` only once complete. A link is followed, and the file it names
// is replaced. The new file takes the old one's owner (where allowed) and mode. On any failure,
// `path` is left as it was and the new file is removed.
void replaceFile(const std::string& path, const std::function<void(ByteFile&)>& fill);

// Decimal text to a signed 32-bit integer, or "'%s' is not a valid integer value".
std::int32_t strToInt(std::string_view text);

// Keeps the bytes 0x15..0xFE of `in`, appending them to `out`.
void appendKeptBytes(std::string& out, std::string_view in);
// The number of bytes at the start of `in` that a load keeps (0x15..0xFE); it stops at a 0
// byte as at any byte that is dropped.
std::size_t keptRun(std::string_view in);

// Texts may grow to this many bytes for a file of `fileSize` bytes before a load gives up.
std::uint64_t textBudget(std::int64_t fileSize);

}  // namespace deffile
