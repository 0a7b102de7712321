// Running programs from the tests: the built deftool and the system's own tools (gettext,
// Python), each with its output and exit status.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support.h"

namespace testsupport {

struct Ran {
  int exitCode = -1;
  std::string out, err;
};

inline std::string quoted(const std::string& path) {
  return "'" + path + "'";
}

// Runs `command` through the shell in `dir`'s folder, standard output and error kept apart.
inline Ran run(const TempDir& dir, const std::string& command) {
  const std::string out = dir / ".out", err = dir / ".err";
  const std::string cmd = "cd " + quoted(dir.path().string()) + " && { " + command + "; } >" +
                          quoted(out) + " 2>" + quoted(err) + " </dev/null";
  const int status = std::system(cmd.c_str());
  Ran r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(out), readAll(err)};
  fs::remove(out);
  fs::remove(err);
  return r;
}

// "deftool ARGS" as a command line for run(), in locale `locale` (LC_ALL): the C locale, whose
// code page is windows-1252, unless a test names another.
inline std::string deftoolCommand(const std::string& args, const std::string& locale = "C") {
  return "LC_ALL=" + locale + " " + quoted(builtPath("KARVO_DEFTOOL", DEFTOOL_PATH)) + " " + args;
}

}  // namespace testsupport
