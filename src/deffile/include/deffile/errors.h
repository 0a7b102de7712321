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

// Input/output error of the file layer: one of the run-time codes below, or a system error code
// (errno) that the table of texts does not list. The few errnos whose numbers the table uses for
// another meaning (EIO is 5, "File access denied") are carried as kSystemErrorBase + errno.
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
  static constexpr int kSystemErrorBase = 1000;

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

// Memory ran out while a file was being loaded.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
};

// A save whose texts would lie beyond the largest offset the file's index can hold.
class ETableTooLarge : public Exception {
 public:
  ETableTooLarge()
      : Exception("Table too large for a definition file: its texts would pass 2 GB") {}
};

// A save to a file that has other names as well (hard links): putting a new file in its place
// would give the new table to the name saved to alone, and leave the others with the old one.
class EHardLinked : public Exception {
 public:
  EHardLinked()
      : Exception(
            "The file has other names (hard links) that would keep the old table: save it under "
            "another name") {}
};

// The text of an input/output error code.
std::string inOutErrorText(int code);

// Maps a system errno to the code an input/output error carries: the table's own code where it
// lists the error, otherwise the errno itself, moved past kSystemErrorBase when its number is one
// of the table's codes. `path` lets ENOENT tell a missing file (2) from a missing folder (3).
int inOutCodeFromErrno(int err, const std::string& path);

[[noreturn]] void raiseInOutError(int code);
[[noreturn]] void raiseFromErrno(int err, const std::string& path = {});

// The text an error box shows: a full stop is added unless the text is empty or already ends
// in a full stop or in a byte that comes before it in the code page.
std::string displayText(std::string_view message);

}  // namespace deffile
