// How much a command may write. Entries may share a text, so a small crafted table could make a
// command write without end (65,535 entries sharing one text of 64 KiB print as 4.3 GB): what a
// command writes is bounded by a multiple of what its inputs hold, which no table whose entries
// have texts of their own comes near, and refused before it is written where it would pass.
#pragma once

#include <cstdint>
#include <string>

#include "deffile/tabledata.h"

namespace deftool {

// The size of the file `path` as the system reports it; 0 where it can't be opened.
std::uint64_t fileSize(const std::string& path);

// What a loaded table holds: its file's size, or its index and the texts read from it where
// that is less (as in a sparse file, whose holes hold nothing).
std::uint64_t tableData(const std::string& path, std::int32_t count,
                        const deffile::TableData& data);

// The most a command writes for inputs holding `data` bytes: 64 times as much and 64 MiB more.
constexpr std::uint64_t outputLimit(std::uint64_t data) {
  return 64 * data + (std::uint64_t{64} << 20);
}

// "WHAT: OUTPUT would pass LIMIT bytes (64 times what INPUTS hold and 64 MiB more)".
[[noreturn]] void refuseOutput(const std::string& what, const std::string& output,
                               std::uint64_t limit, const std::string& inputs);

}  // namespace deftool
