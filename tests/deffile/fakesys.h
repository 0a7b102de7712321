// The file layer's system calls as the tests see them. This program links fakesys.cpp in place
// of the library's own sysio.cpp: each call is logged and passed to the system, unless the
// script in force says to fail it, interrupt it, or run something first.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fakesys {

// Calls are named "open", "read", "pread", "write", "fsync", "syncrange" (sync_file_range),
// "close", "link", "rename", and for
// what a new file takes from the old one "fchown", "fchmod", "listxattr", "getxattr", "setxattr"
// and "removexattr".
struct Script {
  Script();
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // The n-th call (1-based) counted over the calls named `failOp` (all calls when empty)
  // fails with `failErrno`; 0 fails none.
  int failAt = 0;
  std::string failOp;
  int failErrno = 5;  // EIO
  // The first call of each of these is interrupted (EINTR) before it does anything; a close
  // is interrupted after it has released the descriptor, as Linux does.
  std::set<std::string> interrupt;
  // Opening an unnamed file fails as on a file system that can't make one.
  bool noUnnamedFiles = false;
  // /proc looks absent, as in a chroot without it: asking whether a path under /proc may be
  // used fails (ENOENT). Such questions are not counted among the calls.
  bool noProc = false;
  // Runs before each call with its name and descriptor (-1 for calls by name).
  std::function<void(const std::string& op, int fd)> before;

  std::vector<std::string> ops;     // the calls made, in order, interrupted ones included
  std::vector<mode_t> createModes;  // the mode of every open that may create a file
  std::uint64_t bytesRead = 0, bytesWritten = 0;
};

}  // namespace fakesys
