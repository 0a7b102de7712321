// Whole files into memory.
#pragma once

#include <string>

#include "deffile/tabledata.h"

namespace deftool {

// Every byte of the file at `path`, read through the program's byte files (and so with their
// errors: "File not found", "File access denied" for a folder, ...).
std::string readWholeFile(const std::string& path);
// The same into `into`, replacing what it held: read straight into place, in large pages
// mapped at once (see pages.h).
void readWholeFile(const std::string& path, deffile::TextBuffer& into);

}  // namespace deftool
