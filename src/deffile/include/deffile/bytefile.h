// Files of bytes with the run-time library's error semantics: a file read in place, and a file
// written through a buffer. Interrupted system calls are repeated. bytefile.cpp holds what every
// system shares; bytefile_posix.cpp and bytefile_win.cpp the calls of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace deffile {

// An existing regular file opened for reading. Anything else under that name (a folder, a pipe,
// a device) is refused as "File access denied" without waiting for a writer.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Reads up to n bytes at `at`, fewer only at the end of the file. A negative position fails
  // with the system's code.
  std::size_t readAt(void* dst, std::size_t n, std::int64_t at);
  // The whole file.
  std::string readAll();
  // The size the system reports.
  std::int64_t size() const { return size_; }

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
};

// A file open for writing, through a buffer that starts small and grows for long writes.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { closeQuietly(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Takes over an open descriptor.
  void attach(int fd);
  int fd() const { return fd_; }

  void write(const void* src, std::size_t n) {
    if (n <= capacity_ - len_) {
      if (n > 0) std::memcpy(buf_.get() + len_, src, n);  // an empty text may have no bytes
      len_ += n;
      return;
    }
    writeSlow(src, n);
  }
  void writeByte(std::uint8_t b) { write(&b, 1); }
  // Writes out the buffer and asks the system to put the bytes on the disk.
  void sync();
  // Closes the file, raising an error if the system reports one. Bytes still in the buffer are
  // not written: sync() comes first.
  void close();
  // Closes without raising.
  void closeQuietly() noexcept;

 private:
  void writeSlow(const void* src, std::size_t n);
  void flush();
  // Each system's own: the whole of [p, p + n) written; the bytes written so far put on the
  // disk; on POSIX systems, a large file sent to the disk as it is written.
  void writeFully(const unsigned char* p, std::size_t n);
  void syncWritten();
  void writeBehind();

  int fd_ = -1;  // -1 for none (a Windows handle may be any other negative number)
  std::unique_ptr<unsigned char[]> buf_;
  std::size_t capacity_ = 0;
  std::size_t len_ = 0;  // pending bytes in buf_
  // Of the bytes written so far: those the system was asked to put on the disk, and those it
  // was waited for; whether the file system lets us ask.
  std::uint64_t written_ = 0, started_ = 0, waited_ = 0;
  bool writeBehind_ = true;
};

}  // namespace deffile
