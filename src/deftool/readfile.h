// Whole files into memory.
#pragma once

#include <string>

namespace deftool {

// Every byte of the file at `path`, read through the program's byte files (and so with their
// errors: "File not found", "File access denied" for a folder, ...).
std::string readWholeFile(const std::string& path);

}  // namespace deftool
