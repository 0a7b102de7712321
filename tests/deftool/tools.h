// Running programs from the tests: the built deftool and the system's own tools (gettext,
// Python), each with its output and exit status.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <string>

#include "support.h"

namespace testsupport {

struct Ran {
  int exitCode = -1;
  std::string out, err;
};

#ifdef _WIN32
// A path as one word of a command line for Windows' command interpreter.
inline std::string quoted(const std::string& path) {
  return "\"" + path + "\"";
}

// Runs `command` through Windows' command interpreter in `dir`'s folder, standard output and
// error kept apart, standard input the file `input` in that folder (none: nothing). The command
// is UTF-8 and reaches the interpreter whole, as UTF-16.
inline Ran run(const TempDir& dir, const std::string& command, const std::string& input = {}) {
  const std::string out = dir / ".out", err = dir / ".err";
  const std::string cmd = "cd /d " + quoted(dir.path().string()) + " && " + command + " >" +
                          quoted(out) + " 2>" + quoted(err) + " <" +
                          (input.empty() ? std::string("NUL") : quoted(dir / input));
  std::wstring wide(cmd.size() + 1, L'\0');
  wide.resize(static_cast<std::size_t>(
      ::MultiByteToWideChar(CP_UTF8, 0, cmd.c_str(), static_cast<int>(cmd.size()), wide.data(),
                            static_cast<int>(wide.size()))));
  const int status = ::_wsystem(wide.c_str());
  Ran r{status, readAll(out), readAll(err)};
  fs::remove(out);
  fs::remove(err);
  return r;
}

// "deftool ARGS" as a command line for run(). The code page is the system's on Windows, chosen
// for every program at once (the tests expect windows-1252, as in the C locale elsewhere): a
// case that needs another locale asks runsIn() first.
inline std::string deftoolCommand(const std::string& args, const std::string& = "C") {
  return quoted(builtPath("KARVO_DEFTOOL", DEFTOOL_PATH)) + " " + args;
}

// Whether deftool can be run in `locale` here.
inline bool runsIn(const std::string& locale) {
  return locale.empty() || locale == "C";
}
#else
inline std::string quoted(const std::string& path) {
  return "'" + path + "'";
}

// Runs `command` through the shell in `dir`'s folder, standard output and error kept apart,
// standard input the file `input` in that folder (none: nothing).
inline Ran run(const TempDir& dir, const std::string& command, const std::string& input = {}) {
  const std::string out = dir / ".out", err = dir / ".err";
  const std::string cmd = "cd " + quoted(dir.path().string()) + " && { " + command + "; } >" +
                          quoted(out) + " 2>" + quoted(err) + " <" +
                          (input.empty() ? std::string("/dev/null") : quoted(dir / input));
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

inline bool runsIn(const std::string&) {
  return true;
}

// A translation tool's edits of a PO file (see po_translate.py), as a command for run().
inline const std::string kTranslate =
    "/usr/bin/python3 " +
    quoted(builtPath("KARVO_TEST_SOURCE", KARVO_TEST_SOURCE) + "/po_translate.py");
#endif

}  // namespace testsupport
