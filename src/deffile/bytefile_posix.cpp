// The byte files on POSIX systems' own calls.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "deffile/bytefile.h"
#include "deffile/errors.h"
#include "sysio.h"

namespace deffile {

namespace {
// One read hands over at most this much, so that a huge request can't hit a system limit.
constexpr std::size_t kLargestRead = 1 << 30;
// Each time this much more has been written, the system is asked to put it on the disk, and the
// piece before it is waited for: a large file goes to the disk as it is written, so that a save's
// progress follows the disk rather than the page cache (where a 2 GB table would go in a second
// and then wait for the sync at the end), and the sync at the end has little left to do.
constexpr std::uint64_t kWriteBehind = 16 << 20;
}  // namespace

InputFile::InputFile(const std::string& path) {
  // Without O_NONBLOCK, opening a pipe would wait until someone opens it for writing.
  int fd;
  do fd = sys::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A socket, or a device without its hardware (as /dev/tty without a terminal), can't even
    // be opened: it is no file, as a folder or a pipe isn't.
    const int err = errno;
    struct stat st {};
    if ((err == ENXIO || err == ENODEV || err == EOPNOTSUPP) && ::stat(path.c_str(), &st) == 0 &&
        !S_ISREG(st.st_mode))
      raiseInOutError(EInOutError::kAccessDenied);
    raiseFromErrno(err, path);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    sys::close(fd);
    raiseFromErrno(err);
  }
  if (!S_ISREG(st.st_mode)) {
    sys::close(fd);
    raiseInOutError(EInOutError::kAccessDenied);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  size_ = st.st_size;
}

InputFile::~InputFile() {
  sys::close(fd_);
}

std::size_t InputFile::readAt(void* dst, std::size_t n, std::int64_t at) {
  auto* out = static_cast<unsigned char*>(dst);
  std::size_t done = 0;
  while (done < n) {
    const std::size_t want = std::min(n - done, kLargestRead);
    const ssize_t got =
        sys::pread(fd_, out + done, want, static_cast<off_t>(at + static_cast<std::int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raiseFromErrno(errno);
    done += static_cast<std::size_t>(got);
    // A regular file hands over less than asked only at its end.
    if (static_cast<std::size_t>(got) < want) break;
  }
  return done;
}

void OutputFile::writeFully(const unsigned char* p, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = sys::write(fd_, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) raiseFromErrno(errno);
    if (w == 0) raiseInOutError(EInOutError::kDiskFull);
    done += static_cast<std::size_t>(w);
  }
  written_ += n;
  writeBehind();
}

void OutputFile::writeBehind() {
  if (!writeBehind_ || written_ - started_ < kWriteBehind) return;
  const auto ask = [this](std::uint64_t from, std::uint64_t to, unsigned flags) {
    int rc;
    do rc = sys::syncFileRange(fd_, static_cast<off_t>(from), static_cast<off_t>(to - from), flags);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) return true;
    // A file system that can't be asked: the sync at the end does it all.
    if (errno == EINVAL || errno == ESPIPE || errno == ENOSYS || errno == EOPNOTSUPP) {
      writeBehind_ = false;
      return false;
    }
    raiseFromErrno(errno);
  };
  if (started_ > waited_ &&
      !ask(waited_, started_,
           SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER))
    return;
  waited_ = started_;
  if (!ask(started_, written_, SYNC_FILE_RANGE_WRITE)) return;
  started_ = written_;
}

void OutputFile::syncWritten() {
  int rc;
  do rc = sys::fsync(fd_);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) raiseFromErrno(errno);
}

void OutputFile::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  len_ = 0;
  // The descriptor is gone even when close reports EINTR; the bytes were synced before.
  if (sys::close(fd) != 0 && errno != EINTR) raiseFromErrno(errno);
}

void OutputFile::closeQuietly() noexcept {
  if (fd_ >= 0) sys::close(fd_);
  fd_ = -1;
  len_ = 0;
}

}  // namespace deffile
