#include "bytefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "errors.h"

namespace deffile {

namespace {
// Reads ask for up to 256 KiB at a time (less for a smaller file); writes start with 64 KiB
// and grow to hand over 1 MiB: system calls stay few and small files cost little memory.
constexpr std::size_t kReadBufferSize = 1 << 18;
constexpr std::size_t kSmallestBuffer = 1 << 12;
constexpr std::size_t kFirstWriteBuffer = 1 << 16;
constexpr std::size_t kWriteBufferSize = 1 << 20;
// After a jump, reads start this small and double while the reading goes on, so that many
// jumps to short texts don't each pay for a full buffer.
constexpr std::size_t kFirstReadAfterSeek = 1 << 12;
}  // namespace

std::function<void(const char*)> ByteFile::faultHook;

void ByteFile::checkFault(const char* op) {
  if (faultHook) faultHook(op);
}

ByteFile::~ByteFile() {
  closeQuietly();
}

void ByteFile::openRead(const std::string& path) {
  closeQuietly();
  checkFault("open");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raiseFromErrno(errno, path);
  struct stat st {};
  if (fstat(fd, &st) != 0) st.st_size = 0;
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    raiseInOutError(EInOutError::kAccessDenied);
  }
  fd_ = fd;
  path_ = path;
  writing_ = false;
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  buf_.resize(static_cast<std::size_t>(
      std::clamp<std::uint64_t>(size + 1, kSmallestBuffer, kReadBufferSize)));
  bufStart_ = 0;
  pos_ = len_ = 0;
  readAhead_ = buf_.size();
}

bool ByteFile::createNew(const std::string& path) {
  closeQuietly();
  checkFault("open");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    raiseFromErrno(errno, path);
  }
  fd_ = fd;
  path_ = path;
  writing_ = true;
  buf_.resize(kFirstWriteBuffer);
  pos_ = len_ = 0;
  return true;
}

void ByteFile::fill() {
  bufStart_ += static_cast<std::int64_t>(len_);
  pos_ = 0;
  len_ = 0;
  for (;;) {
    ssize_t n = ::read(fd_, buf_.data(), std::min(readAhead_, buf_.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raiseFromErrno(errno);
    len_ = static_cast<std::size_t>(n);
    readAhead_ = std::min(readAhead_ * 2, buf_.size());
    return;
  }
}

bool ByteFile::eof() {
  if (fd_ < 0) raiseInOutError(EInOutError::kFileNotOpen);
  if (pos_ < len_) return false;
  fill();
  return len_ == 0;
}

std::uint8_t ByteFile::readByte() {
  if (eof()) raiseInOutError(EInOutError::kReadBeyondEnd);
  return buf_[pos_++];
}

void ByteFile::readSlow(void* dst, std::size_t n) {
  auto* out = static_cast<unsigned char*>(dst);
  while (n > 0) {
    if (eof()) raiseInOutError(EInOutError::kReadBeyondEnd);
    std::size_t take = std::min(n, len_ - pos_);
    std::memcpy(out, buf_.data() + pos_, take);
    pos_ += take;
    out += take;
    n -= take;
  }
}

void ByteFile::seekSlow(std::int64_t pos) {
  if (fd_ < 0) raiseInOutError(EInOutError::kFileNotOpen);
  if (writing_) flushWrite();
  if (::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) raiseFromErrno(errno);
  bufStart_ = pos;
  pos_ = len_ = 0;
  readAhead_ = kFirstReadAfterSeek;
}

std::int64_t ByteFile::size() {
  if (fd_ < 0) raiseInOutError(EInOutError::kFileNotOpen);
  struct stat st {};
  if (fstat(fd_, &st) != 0) raiseFromErrno(errno);
  return st.st_size;
}

void ByteFile::flushWrite() {
  const bool full = len_ == buf_.size();
  std::size_t done = 0;
  while (done < len_) {
    checkFault("write");
    ssize_t n = ::write(fd_, buf_.data() + done, len_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raiseFromErrno(errno);
    if (n == 0) raiseInOutError(EInOutError::kDiskFull);
    done += static_cast<std::size_t>(n);
  }
  len_ = 0;
  if (full && buf_.size() < kWriteBufferSize)
    buf_.resize(std::min(buf_.size() * 4, kWriteBufferSize));
}

void ByteFile::writeSlow(const void* src, std::size_t n) {
  if (fd_ < 0 || !writing_) raiseInOutError(EInOutError::kFileNotOpen);
  const auto* in = static_cast<const unsigned char*>(src);
  if (n >= buf_.size()) {
    // Large blocks go straight from the caller's bytes.
    flushWrite();
    std::size_t done = 0;
    while (done < n) {
      checkFault("write");
      ssize_t w = ::write(fd_, in + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) raiseFromErrno(errno);
      if (w == 0) raiseInOutError(EInOutError::kDiskFull);
      done += static_cast<std::size_t>(w);
    }
    return;
  }
  if (len_ + n > buf_.size()) flushWrite();
  std::memcpy(buf_.data() + len_, in, n);
  len_ += n;
}

void ByteFile::sync() {
  if (fd_ < 0 || !writing_) raiseInOutError(EInOutError::kFileNotOpen);
  flushWrite();
  checkFault("sync");
  if (::fsync(fd_) != 0) raiseFromErrno(errno);
}

void ByteFile::close() {
  if (fd_ < 0) return;
  if (writing_) {
    try {
      flushWrite();
      checkFault("close");
    } catch (...) {
      closeQuietly();
      throw;
    }
  }
  int fd = fd_;
  fd_ = -1;
  len_ = pos_ = 0;
  if (::close(fd) != 0 && writing_) raiseFromErrno(errno);
}

void ByteFile::closeQuietly() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  len_ = pos_ = 0;
}

}  // namespace deffile
