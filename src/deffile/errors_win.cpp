#include "deffile/errors_win.h"

#include <windows.h>

#include "deffile/errors.h"

namespace deffile {

int inOutCodeFromSystemError(unsigned long error) {
  switch (error) {
    // Windows error 101 becomes 1101, so it doesn't show as "Disk full".
    case EInOutError::kReadBeyondEnd:
    case EInOutError::kDiskFull:
    case EInOutError::kFileNotOpen:
    case EInOutError::kInvalidNumericInput:
      return EInOutError::kSystemErrorBase + static_cast<int>(error);
    default:
      return static_cast<int>(error);
  }
}

void raiseFromSystemError(unsigned long error) {
  raiseInOutError(inOutCodeFromSystemError(error));
}

void raiseLastError() {
  // Call this right after the failing call, since another Windows call may replace the last error.
  raiseFromSystemError(::GetLastError());
}

std::wstring widePath(const std::string& path) {
  if (path.empty()) return {};
  // The size limit keeps the cast to int exact.
  if (path.find('\0') == std::string::npos && path.size() < 0x7FFFFFFF) {
    const int n = static_cast<int>(path.size());
    // This call only counts the units; invalid UTF-8 gives 0 and ends in the raise below.
    const int units =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), n, nullptr, 0);
    if (units > 0) {
      std::wstring out(static_cast<std::size_t>(units), L'\0');
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), n, out.data(), units);
      return out;
    }
  }
  raiseFromSystemError(ERROR_INVALID_NAME);
}

std::string utf8Path(const std::wstring& path) {
  if (path.empty()) return {};
  const int n = static_cast<int>(path.size());
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, path.data(), n, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace deffile
