// The file layer's Windows calls as the tests see them. This program links fakesys_win.cpp in
// place of the library's own sysio_win.cpp: each call is logged and passed to the system, unless
// the script in force says to fail it or to run something first.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fakesys {

// Calls are named "create", "read", "write", "flush", "close", "set-info", "replace", "move"
// and "delete".
struct Script {
  Script();
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // The n-th call (1-based) counted over the calls named `failOp` (all calls when empty)
  // fails with Windows error `failError` (by default ERROR_WRITE_FAULT, 29); 0 fails none. A
  // failed close still closes, as Windows' does.
  int failAt = 0;
  std::string failOp;
  unsigned long failError = 29;
  // Runs before each call with its name.
  std::function<void(const std::string& op)> before;

  std::vector<std::string> ops;  // the calls made, in order
};

}  // namespace fakesys
