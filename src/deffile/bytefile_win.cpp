// The byte files on Windows' own calls: always binary, paths in UTF-16 at the API. The header's
// descriptor holds the file's HANDLE as HandleToLong() gives it: Windows keeps its handles
// within 32 bits, sign-extended on 64-bit systems, so that they pass between 32- and 64-bit
// programs.
#include <windows.h>

#include <algorithm>

#include "deffile/bytefile.h"
#include "deffile/errors.h"
#include "deffile/errors_win.h"
#include "sysio_win.h"

namespace deffile {

namespace {
// One read or write hands over at most this much (a call takes 32-bit counts).
constexpr std::size_t kLargestTransfer = 1 << 30;

HANDLE handleOf(int fd) {
  return ::LongToHandle(fd);
}
}  // namespace

InputFile::InputFile(const std::string& path) {
  // Others may read, write, rename and delete the file meanwhile, as on other systems; a folder
  // can't be opened this way at all (access denied).
  const std::wstring wide = widePath(path);
  const HANDLE file = sys::createFile(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) raiseLastError();
  // A device ("NUL", "CON", "COM1", a name ending in one of them) or a pipe is refused as
  // "File access denied", as a folder is, without reading from it.
  LARGE_INTEGER size{};
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    sys::closeHandle(file);
    raiseInOutError(EInOutError::kAccessDenied);
  }
  if (!::GetFileSizeEx(file, &size)) {
    const DWORD error = ::GetLastError();
    sys::closeHandle(file);
    raiseFromSystemError(error);
  }
  fd_ = ::HandleToLong(file);
  size_ = size.QuadPart;
}

InputFile::~InputFile() {
  sys::closeHandle(handleOf(fd_));
}

std::size_t InputFile::readAt(void* dst, std::size_t n, std::int64_t at) {
  if (at < 0) {
    // Windows refuses to move to a negative position with its own code (131, a negative
    // seek): asked to, it says so.
    LARGE_INTEGER to{};
    to.QuadPart = at;
    if (!::SetFilePointerEx(handleOf(fd_), to, nullptr, FILE_BEGIN)) raiseLastError();
  }
  auto* out = static_cast<unsigned char*>(dst);
  std::size_t done = 0;
  while (done < n) {
    const std::size_t want = std::min(n - done, kLargestTransfer);
    const std::uint64_t from = static_cast<std::uint64_t>(at) + done;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(from);
    position.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD got = 0;
    if (!sys::readFile(handleOf(fd_), out + done, static_cast<DWORD>(want), &got, &position)) {
      // A read that starts at or after the end hands over nothing.
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      raiseLastError();
    }
    done += got;
    // A file hands over less than asked only at its end.
    if (got < want) break;
  }
  return done;
}

void OutputFile::writeFully(const unsigned char* p, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const std::size_t want = std::min(n - done, kLargestTransfer);
    DWORD written = 0;
    if (!sys::writeFile(handleOf(fd_), p + done, static_cast<DWORD>(want), &written))
      raiseLastError();
    if (written == 0) raiseInOutError(EInOutError::kDiskFull);
    done += written;
  }
}

void OutputFile::syncWritten() {
  if (!sys::flushFileBuffers(handleOf(fd_))) raiseLastError();
}

void OutputFile::close() {
  if (fd_ == -1) return;
  const HANDLE file = handleOf(fd_);
  fd_ = -1;
  len_ = 0;
  if (!sys::closeHandle(file)) raiseLastError();
}

void OutputFile::closeQuietly() noexcept {
  if (fd_ != -1) sys::closeHandle(handleOf(fd_));
  fd_ = -1;
  len_ = 0;
}

}  // namespace deffile
