// deftool's commands as main() runs them: each takes its arguments (checked against its syntax)
// and returns the exit status (0, 1 when it found or refused something, 2 for wrong usage).
#pragma once

#include <string>

#include "cli.h"

namespace deftool {

// The code page --code-page named (0: none), and the locale's.
struct CodePages {
  int given = 0;
  int locale = 1252;
};

int dumpCommand(const Arguments& args, const CodePages& pages);
int buildCommand(const Arguments& args, const CodePages& pages);
int exportPoCommand(const Arguments& args, const CodePages& pages);
int importPoCommand(const Arguments& args, const CodePages& pages);
int checkFileCommand(const Arguments& args, const CodePages& pages);

// Wrong usage: "deftool: WHAT" and where to read more, on standard error; returns 2.
int usageError(const std::string& what);

}  // namespace deftool
