/*
 * Forwards each call to one Win32 function, filling in the arguments its signature leaves out;
 * failure shows as INVALID_HANDLE_VALUE from createFile and as FALSE elsewhere, with the reason in
 * GetLastError.
 */
#include "sysio_win.h"

namespace deffile::sys {

HANDLE createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                  DWORD attributes) {
  // Null security attributes keep child processes from inheriting the handle.
  return ::CreateFileW(path, access, share, nullptr, disposition, attributes, nullptr);
}
BOOL readFile(HANDLE file, void* buf, DWORD n, DWORD* got, OVERLAPPED* at) {
  return ::ReadFile(file, buf, n, got, at);
}
BOOL writeFile(HANDLE file, const void* buf, DWORD n, DWORD* written) {
  return ::WriteFile(file, buf, n, written, nullptr);
}
BOOL flushFileBuffers(HANDLE file) {
  return ::FlushFileBuffers(file);
}
BOOL closeHandle(HANDLE file) {
  return ::CloseHandle(file);
}
BOOL setFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size) {
  return ::SetFileInformationByHandle(file, kind, info, size);
}
BOOL replaceFile(const wchar_t* replaced, const wchar_t* replacement) {
  // With no flags, failing to merge the old file's attributes or access list fails the call.
  return ::ReplaceFileW(replaced, replacement, nullptr, 0, nullptr, nullptr);
}
BOOL moveFile(const wchar_t* from, const wchar_t* to, DWORD flags) {
  return ::MoveFileExW(from, to, flags);
}
BOOL deleteFile(const wchar_t* path) {
  return ::DeleteFileW(path);
}

}  // namespace deffile::sys
