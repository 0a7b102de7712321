// Input/output errors from Windows' own error codes (GetLastError()), and paths, which the
// program holds in UTF-8 and Windows' calls take in UTF-16.
#pragma once

#include <string>

namespace deffile {

// The code an input/output error carries for Windows error `error`: the error itself, whose
// numbers 2 to 5 are the table's own (file not found, path not found, too many open files,
// access denied), except that one whose number the table gives another meaning (100, 101, 103
// and 106) is moved past EInOutError::kSystemErrorBase, as on other systems.
int inOutCodeFromSystemError(unsigned long error);
[[noreturn]] void raiseFromSystemError(unsigned long error);
// Raises the calling thread's last error.
[[noreturn]] void raiseLastError();

// `path` in UTF-16; a path that is not UTF-8, or that holds a 0 byte, names no file: it is
// refused as Windows refuses such a name (ERROR_INVALID_NAME).
std::wstring widePath(const std::string& path);
// A UTF-16 path in UTF-8 (an unpaired surrogate, which no UTF-8 has, as U+FFFD).
std::string utf8Path(const std::wstring& path);

}  // namespace deffile
