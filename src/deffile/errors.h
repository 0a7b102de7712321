// Exceptions raised by the file and table routines, with the texts the user sees.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace deffile {

// Base of every error the program raises; what() is the text shown to the user.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Input/output error of the byte-file layer: a system error code (errno) or one of the
// run-time codes below.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int code);
  int code() const { return code_; }

  static constexpr int kFileNotFound = 2;
  static constexpr int kInvalidFilename = 3;
  static constexpr int kTooManyOpenFiles = 4;
  static constexpr int kAccessDenied = 5;
  static constexpr int kReadBeyondEnd = 100;
  static constexpr int kDiskFull = 101;
  static constexpr int kFileNotOpen = 103;
  static constexpr int kInvalidNumericInput = 106;

 private:
  int code_;
};

// "'%s' is not a valid integer value".
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A table operation on a row or column that is not there: "Grid index out of range".
class EGridError : public Exception {
 public:
  EGridError() : Exception("Grid index out of range") {}
};

// A load whose texts would take far more memory than the file could honestly need.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
};

// The text of an input/output error code.
std::string inOutErrorText(int code);

// Maps a system errno to the code an input/output error carries. `path` lets ENOENT tell a
// missing file (2) from a missing folder (3).
int inOutCodeFromErrno(int err, const std::string& path);

[[noreturn]] void raiseInOutError(int code);
[[noreturn]] void raiseFromErrno(int err, const std::string& path = {});

// The text an error box shows: a full stop is added unless the text is empty or already ends
// in a full stop or in a byte that comes before it in the code page.
std::string displayText(std::string_view message);

}  // namespace deffile
