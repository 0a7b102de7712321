// What the byte files do alike on every system: reading a whole file, and the write buffer.
// The calls that open, read, write, sync and close are each system's own (bytefile_posix.cpp,
// bytefile_win.cpp).
#include "deffile/bytefile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "deffile/errors.h"

namespace deffile {

namespace {
// Writes start with 64 KiB and grow to hand over 1 MiB: system calls stay few and small files
// cost little memory.
constexpr std::size_t kFirstWriteBuffer = 1 << 16;
constexpr std::size_t kWriteBufferSize = 1 << 20;
// readAll() reads this much at a time.
constexpr std::size_t kReadPiece = 1 << 18;
}  // namespace

std::string InputFile::readAll() {
  // Through a small buffer into room reserved at once: the size is only a hint (the file is
  // read to its end, however long that is now), and no byte is written twice.
  std::string out;
  out.reserve(static_cast<std::size_t>(std::max<std::int64_t>(size_, 0)));
  const auto piece = std::make_unique_for_overwrite<char[]>(kReadPiece);
  for (;;) {
    const std::size_t got = readAt(piece.get(), kReadPiece, static_cast<std::int64_t>(out.size()));
    out.append(piece.get(), got);
    if (got < kReadPiece) return out;
  }
}

void OutputFile::attach(int fd) {
  closeQuietly();
  fd_ = fd;
  written_ = started_ = waited_ = 0;
  writeBehind_ = true;
  if (!buf_) {
    buf_ = std::make_unique_for_overwrite<unsigned char[]>(kFirstWriteBuffer);
    capacity_ = kFirstWriteBuffer;
  }
  len_ = 0;
}

void OutputFile::flush() {
  writeFully(buf_.get(), len_);
  len_ = 0;
}

void OutputFile::writeSlow(const void* src, std::size_t n) {
  if (fd_ == -1) raiseInOutError(EInOutError::kFileNotOpen);
  const bool filled = len_ > 0;  // small writes have filled the buffer
  flush();
  if (filled && capacity_ < kWriteBufferSize) {
    capacity_ = std::min(capacity_ * 4, kWriteBufferSize);
    buf_ = std::make_unique_for_overwrite<unsigned char[]>(capacity_);
  }
  if (n >= capacity_) {
    // Large blocks go straight from the caller's bytes.
    writeFully(static_cast<const unsigned char*>(src), n);
    return;
  }
  std::memcpy(buf_.get(), src, n);
  len_ = n;
}

void OutputFile::sync() {
  if (fd_ == -1) raiseInOutError(EInOutError::kFileNotOpen);
  flush();
  syncWritten();
}

}  // namespace deffile
