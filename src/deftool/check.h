// What a user should know about a definition file before editing it in the editor.
#pragma once

#include <string>
#include <vector>

#include "deffile/codepage.h"

namespace deftool {

// The findings about the file at `path`, one a line, none for a clean file: a header count
// the editor can't see all of, the end marker missing or not last, identifiers used more than
// once, bytes in texts that a load drops, bytes that are no character of `codePage`, texts
// shared or out of order, texts starting inside the index, and bytes of the text area that no
// entry points at. A file that doesn't load raises the loader's error.
std::vector<std::string> checkFile(const std::string& path, const deffile::CodePage& codePage);

// The check command: the findings on standard output; 1 when there are any, else 0.
int checkCommand(const std::string& path, const deffile::CodePage& codePage);

}  // namespace deftool
