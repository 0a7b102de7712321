// Text files into memory.
#pragma once

#include <string>

namespace deftool {

// The bytes of the text file at `path` up to its end or its first 0 byte (which no text file
// holds: it is kept, for the reader to refuse), read through the program's byte files (and so
// with their errors: "File not found", "File access denied" for a folder, ...).
std::string readTextFile(const std::string& path);

}  // namespace deftool
