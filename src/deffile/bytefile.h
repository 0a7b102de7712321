// Files of bytes: buffered reading and writing with the run-time library's error semantics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace deffile {

class ByteFile {
 public:
  ByteFile() = default;
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Opens an existing file for reading. A folder is refused as "File access denied".
  void openRead(const std::string& path);
  // Creates a new file that must not exist yet (for writing), with the usual permissions.
  // Returns false when the name is taken; other failures raise.
  bool createNew(const std::string& path);

  bool isOpen() const { return fd_ >= 0; }
  bool eof();
  std::uint8_t readByte();
  // Reads exactly n bytes or raises "Read beyond end of file".
  void read(void* dst, std::size_t n) {
    if (n <= len_ - pos_) {
      std::memcpy(dst, buf_.data() + pos_, n);
      pos_ += n;
      return;
    }
    readSlow(dst, n);
  }
  // Moves to an absolute position; a negative one fails with the system's code.
  void seek(std::int64_t pos) {
    // Stay in the buffer when the position is in it, or read on when it is just behind it.
    if (fd_ >= 0 && !writing_ && pos >= bufStart_ &&
        pos <= bufStart_ + static_cast<std::int64_t>(len_)) {
      pos_ = static_cast<std::size_t>(pos - bufStart_);
      return;
    }
    seekSlow(pos);
  }
  // The bytes buffered from the current position on, reading more when none are left; empty
  // at the end of the file. skip(n) then moves past n of them.
  std::string_view peek() {
    if (pos_ >= len_ && eof()) return {};
    return std::string_view(reinterpret_cast<const char*>(buf_.data() + pos_), len_ - pos_);
  }
  void skip(std::size_t n) { pos_ += n; }
  std::int64_t size();

  void write(const void* src, std::size_t n) {
    if (fd_ >= 0 && writing_ && n <= buf_.size() - len_) {
      if (n > 0) std::memcpy(buf_.data() + len_, src, n);  // an empty text may have no bytes
      len_ += n;
      return;
    }
    writeSlow(src, n);
  }
  void writeByte(std::uint8_t b) { write(&b, 1); }
  // Writes out the buffer and asks the system to put the bytes on the disk.
  void sync();
  // Closes the file, raising an error if buffered bytes can't be written.
  void close();
  // Closes without raising.
  void closeQuietly() noexcept;

  // Test hook: called before each system-level operation ("open", "write", "sync", "close",
  // "rename"); it may throw to simulate a failure at that point.
  static std::function<void(const char* op)> faultHook;
  static void checkFault(const char* op);

 private:
  void fill();
  void readSlow(void* dst, std::size_t n);
  void seekSlow(std::int64_t pos);
  void writeSlow(const void* src, std::size_t n);
  void flushWrite();

  int fd_ = -1;
  std::string path_;
  std::vector<unsigned char> buf_;
  std::int64_t bufStart_ = 0;  // file offset of buf_[0] while reading
  std::size_t pos_ = 0;        // next byte in buf_
  std::size_t len_ = 0;        // valid bytes in buf_ (reading) or pending bytes (writing)
  std::size_t readAhead_ = 0;  // bytes the next read asks for
  bool writing_ = false;
};

}  // namespace deffile
