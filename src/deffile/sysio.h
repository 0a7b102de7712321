// The system calls through which the file layer reads and writes, each declared once. sysio.cpp
// passes them straight to the system; a test program links its own definitions instead (a seam
// at link time), so that it can count them or make them fail without a hook in this library.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace deffile::sys {

int open(const char* path, int flags, mode_t mode);
int openat(int dir, const char* path, int flags, mode_t mode);
ssize_t read(int fd, void* buf, std::size_t n);
ssize_t pread(int fd, void* buf, std::size_t n, off_t at);
ssize_t write(int fd, const void* buf, std::size_t n);
int fsync(int fd);
// Starts or waits for the writing of a range of a file to the disk (sync_file_range).
int syncFileRange(int fd, off_t at, off_t n, unsigned flags);
int close(int fd);
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
int access(const char* path, int mode);
int renameat(int fromDir, const char* from, int toDir, const char* to);
// What a new file takes from the one it replaces: owner and group, mode, extended attributes
// (the access list among them). The list and get calls take a descriptor, or a path where `fd`
// is -1.
int fchown(int fd, uid_t owner, gid_t group);
int fchmod(int fd, mode_t mode);
ssize_t listxattr(int fd, const char* path, char* names, std::size_t size);
ssize_t getxattr(int fd, const char* path, const char* name, void* value, std::size_t size);
int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags);
int fremovexattr(int fd, const char* name);

}  // namespace deffile::sys
