/*
 * Forwards each call unchanged to the global function of the same name, leaving errno, short
 * counts and interrupted calls for the caller to deal with.
 */
#include "sysio.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace deffile::sys {

int open(const char* path, int flags, mode_t mode) {
  // Without the leading :: the name would find this function itself and recurse without end; mode
  // counts only when flags create a file.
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

}  // namespace deffile::sys
