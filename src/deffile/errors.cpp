#include "deffile/errors.h"

#include <sys/stat.h>

#include <cerrno>

namespace deffile {

EInOutError::EInOutError(int code) : Exception(inOutErrorText(code)), code_(code) {}

std::string inOutErrorText(int code) {
  switch (code) {
    case EInOutError::kFileNotFound:
      return "File not found";
    case EInOutError::kInvalidFilename:
      return "Invalid filename";
    case EInOutError::kTooManyOpenFiles:
      return "Too many open files";
    case EInOutError::kAccessDenied:
      return "File access denied";
    case EInOutError::kReadBeyondEnd:
      return "Read beyond end of file";
    case EInOutError::kDiskFull:
      return "Disk full";
    case EInOutError::kInvalidNumericInput:
      return "Invalid numeric input";
    default:
      // kFileNotOpen has no text above, so it shows as "I/O error 103".
      return "I/O error " + std::to_string(code);
  }
}

namespace {
std::string parentFolder(const std::string& path) {
  auto slash = path.find_last_of('/');
  // A bare name lies in the current folder. For "/x" the cut at 0 would leave an empty path, so
  // the root is returned by itself.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
}  // namespace

int inOutCodeFromErrno(int err, const std::string& path) {
  switch (err) {
    case ENOENT: {
      // A missing folder on the way is a bad file name; a missing last part is a missing file.
      struct stat st {};
      if (!path.empty() && (stat(parentFolder(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return EInOutError::kInvalidFilename;
      return EInOutError::kFileNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
      return EInOutError::kInvalidFilename;
    case EMFILE:
    case ENFILE:
      return EInOutError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return EInOutError::kAccessDenied;
    default:
      // ESRCH, 3 on Linux, becomes 1003 here; unshifted it would read "Invalid filename".
      switch (err) {
        case EInOutError::kFileNotFound:
        case EInOutError::kInvalidFilename:
        case EInOutError::kTooManyOpenFiles:
        case EInOutError::kAccessDenied:
        case EInOutError::kReadBeyondEnd:
        case EInOutError::kDiskFull:
        case EInOutError::kFileNotOpen:
        case EInOutError::kInvalidNumericInput:
          return EInOutError::kSystemErrorBase + err;
        default:
          return err;
      }
  }
}

void raiseInOutError(int code) {
  throw EInOutError(code);
}

void raiseFromErrno(int err, const std::string& path) {
  throw EInOutError(inOutCodeFromErrno(err, path));
}

std::string displayText(std::string_view message) {
  std::string text(message);
  // Without the cast, bytes from 0x80 on would be negative where char is signed and get no full
  // stop.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace deffile
