/*
 * Hands each call to the matching Linux function and returns its result with errno untouched, so
 * short counts and EINTR are the caller's to handle. The leading :: matters: without it, a wrapper
 * named like its system call would find itself and recurse.
 */
#include "sysio.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace deffile::sys {

int open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int openat(int dir, const char* path, int flags, mode_t mode) {
  return ::openat(dir, path, flags, mode);
}
ssize_t read(int fd, void* buf, std::size_t n) {
  return ::read(fd, buf, n);
}
ssize_t pread(int fd, void* buf, std::size_t n, off_t at) {
  return ::pread(fd, buf, n, at);
}
ssize_t write(int fd, const void* buf, std::size_t n) {
  return ::write(fd, buf, n);
}
int fsync(int fd) {
  return ::fsync(fd);
}
// Writes no metadata, such as a grown file's size, so it can't stand in for fsync; n of 0 means
// through to the end of the file.
int syncFileRange(int fd, off_t at, off_t n, unsigned flags) {
  return ::sync_file_range(fd, at, n, flags);
}
int close(int fd) {
  return ::close(fd);
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  return ::linkat(fromDir, from, toDir, to, flags);
}
int access(const char* path, int mode) {
  return ::access(path, mode);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  return ::renameat(fromDir, from, toDir, to);
}

// A change of owner can clear the set-user-ID and set-group-ID bits, so fchmod has to come after
// it to keep them.
int fchown(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}
int fchmod(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}
// With fd from 0 up, path is ignored; size 0 returns the room the names need.
ssize_t listxattr(int fd, const char* path, char* names, std::size_t size) {
  return fd >= 0 ? ::flistxattr(fd, names, size) : ::listxattr(path, names, size);
}
ssize_t getxattr(int fd, const char* path, const char* name, void* value, std::size_t size) {
  return fd >= 0 ? ::fgetxattr(fd, name, value, size) : ::getxattr(path, name, value, size);
}
int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  return ::fsetxattr(fd, name, value, size, flags);
}
int fremovexattr(int fd, const char* name) {
  return ::fremovexattr(fd, name);
}

}  // namespace deffile::sys
