/*
 * Provides the private folder, the test for pipes and the copying of streams on POSIX systems.
 * Errors are raised from errno, which is saved before any close() that could change it.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "deffile/errors.h"
#include "files.h"

namespace deftool {

namespace fs = std::filesystem;

fs::path makePrivateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // A TMPDIR that is unset, empty or relative gives way to /tmp.
  std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
  std::string pattern = base + "/deftool-XXXXXX";
  // mkdtemp makes it 0700 at once: nobody else can enter it, nor plant a name in it.
  if (!::mkdtemp(pattern.data())) deffile::raiseFromErrno(errno, pattern);
  // mkdtemp has replaced the X's in place, so this is the folder's real name.
  return pattern;
}

bool isStream(const std::string& path) {
  struct stat st {};
  // stat() follows links, so a link to a pipe counts as one. A path that can't be examined is no
  // stream, and its error is left to whoever opens it.
  return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

void copyStream(const std::string& path, const fs::path& to) {
  // A named pipe is opened as cat opens it, waiting for its writer.
  int in = 0;
  if (!path.empty()) {
    do in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (in < 0 && errno == EINTR);
    if (in < 0) deffile::raiseFromErrno(errno, path);
    struct stat st {};
    // Asked again of the open descriptor, because the path may have come to name something else
    // since isStream() looked.
    if (::fstat(in, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
      ::close(in);
      deffile::raiseInOutError(deffile::EInOutError::kAccessDenied);
    }
  }
  // O_EXCL insists on a new file, so nothing already there is overwritten.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int err = errno;
    // Descriptor 0 is standard input and stays open.
    if (in != 0) ::close(in);
    deffile::raiseFromErrno(err);
  }
  const auto closeBoth = [&] {
    ::close(out);
    if (in != 0) ::close(in);
  };
  constexpr std::size_t kPiece = 1 << 20;
  const auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
  for (;;) {
    const ssize_t got = ::read(in, piece.get(), kPiece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      closeBoth();
      deffile::raiseFromErrno(err);
    }
    if (got == 0) break;
    // write() may take only part of what it is given, so the rest is offered again from `done`.
    for (ssize_t done = 0; done < got;) {
      const ssize_t w = ::write(out, piece.get() + done, static_cast<std::size_t>(got - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // A write of 0 bytes sets no errno, so a full disk is reported in its place.
        const int err = w < 0 ? errno : ENOSPC;
        closeBoth();
        deffile::raiseFromErrno(err);
      }
      done += w;
    }
  }
  // Some file systems report a failed write only on closing, so the copy counts as complete only
  // after this.
  if (::close(out) != 0) {
    const int err = errno;
    if (in != 0) ::close(in);
    deffile::raiseFromErrno(err);
  }
  if (in != 0) ::close(in);
}

}  // namespace deftool
