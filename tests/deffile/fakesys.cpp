/*
 * Puts a test's script between the file layer and the real Linux calls. A Script registers itself
 * while it lives, and the wrappers consult it through intercept, apart from access, which only
 * looks at noProc. When a call is to fail, the wrapper returns -1 with errno already set and,
 * except for close, never reaches the system; otherwise the system's own result and errno go back
 * unchanged. The script pointer and the failure count are plain globals, so calls must come from
 * one thread at a time while a script is in force.
 */
#include "fakesys.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string_view>

#include "sysio.h"

namespace fakesys {

namespace {
// Null when no script is alive; calls then go straight through, unlogged and uncounted.
Script* current = nullptr;
int failCount = 0;

// Logs the call and tells whether it is to fail (errno set).
bool intercept(const char* op, int fd) {
  if (!current) return false;
  Script& s = *current;
  // The hook runs before the call is logged and before the failure settings are read, so what it
  // changes in the script already applies to this call.
  if (s.before) s.before(op, fd);
  s.ops.push_back(op);
  // Erasing the name makes the interruption happen once. It returns before the count below: with
  // failOp "write", failAt 2 and "write" in interrupt, the first write gets EINTR, the second
  // passes as number 1 and the third fails.
  if (s.interrupt.erase(op) > 0) {
    errno = EINTR;
    return true;
  }
  // The increment comes last, so calls of other names don't count; the count then moves past
  // failAt, and later calls pass.
  if (s.failAt > 0 && (s.failOp.empty() || s.failOp == op) && ++failCount == s.failAt) {
    errno = s.failErrno;
    return true;
  }
  return false;
}
}  // namespace

Script::Script() {
  // Throwing before the assignment leaves the earlier script in force, as no destructor runs for
  // the refused one.
  if (current) throw std::logic_error("one script at a time");
  current = this;
  failCount = 0;
}

Script::~Script() {
  current = nullptr;
}

}  // namespace fakesys

namespace deffile::sys {

using fakesys::current;
using fakesys::intercept;

namespace {
// Both opens, by name and in a folder, are "open" calls.
bool interceptOpen(int flags, mode_t mode) {
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;  // O_TMPFILE includes O_DIRECTORY
  if (current && ((flags & O_CREAT) || unnamed)) current->createModes.push_back(mode);
  if (intercept("open", -1)) return true;
  // Checked after intercept, so the refused open is still logged and counted.
  if (current && current->noUnnamedFiles && unnamed) {
    errno = EOPNOTSUPP;
    return true;
  }
  return false;
}
}  // namespace

int open(const char* path, int flags, mode_t mode) {
  if (interceptOpen(flags, mode)) return -1;
  return ::open(path, flags, mode);
}

int openat(int dir, const char* path, int flags, mode_t mode) {
  if (interceptOpen(flags, mode)) return -1;
  return ::openat(dir, path, flags, mode);
}

ssize_t read(int fd, void* buf, std::size_t n) {
  if (intercept("read", fd)) return -1;
  const ssize_t got = ::read(fd, buf, n);
  if (current && got > 0) current->bytesRead += static_cast<std::uint64_t>(got);
  return got;
}

ssize_t pread(int fd, void* buf, std::size_t n, off_t at) {
  if (intercept("pread", fd)) return -1;
  const ssize_t got = ::pread(fd, buf, n, at);
  if (current && got > 0) current->bytesRead += static_cast<std::uint64_t>(got);
  return got;
}

ssize_t write(int fd, const void* buf, std::size_t n) {
  if (intercept("write", fd)) return -1;
  const ssize_t put = ::write(fd, buf, n);
  if (current && put > 0) current->bytesWritten += static_cast<std::uint64_t>(put);
  return put;
}

int fsync(int fd) {
  if (intercept("fsync", fd)) return -1;
  return ::fsync(fd);
}

int syncFileRange(int fd, off_t at, off_t n, unsigned flags) {
  if (intercept("syncrange", fd)) return -1;
  return ::sync_file_range(fd, at, n, flags);
}

int close(int fd) {
  if (intercept("close", fd)) {
    // The real close may overwrite errno, so the scripted code is kept across it.
    const int err = errno;
    ::close(fd);  // the descriptor is gone whatever close reports
    errno = err;
    return -1;
  }
  return ::close(fd);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if (intercept("link", -1)) return -1;
  return ::linkat(fromDir, from, toDir, to, flags);
}

int access(const char* path, int mode) {
  if (current && current->noProc && std::string_view(path).starts_with("/proc/")) {
    errno = ENOENT;
    return -1;
  }
  return ::access(path, mode);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (intercept("rename", -1)) return -1;
  return ::renameat(fromDir, from, toDir, to);
}

int fchown(int fd, uid_t owner, gid_t group) {
  if (intercept("fchown", fd)) return -1;
  return ::fchown(fd, owner, group);
}

int fchmod(int fd, mode_t mode) {
  if (intercept("fchmod", fd)) return -1;
  return ::fchmod(fd, mode);
}

ssize_t listxattr(int fd, const char* path, char* names, std::size_t size) {
  if (intercept("listxattr", fd)) return -1;
  // A negative descriptor means the file is named by path.
  return fd >= 0 ? ::flistxattr(fd, names, size) : ::listxattr(path, names, size);
}

ssize_t getxattr(int fd, const char* path, const char* name, void* value, std::size_t size) {
  if (intercept("getxattr", fd)) return -1;
  return fd >= 0 ? ::fgetxattr(fd, name, value, size) : ::getxattr(path, name, value, size);
}

int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  if (intercept("setxattr", fd)) return -1;
  return ::fsetxattr(fd, name, value, size, flags);
}

int fremovexattr(int fd, const char* name) {
  if (intercept("removexattr", fd)) return -1;
  return ::fremovexattr(fd, name);
}

}  // namespace deffile::sys
