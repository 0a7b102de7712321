/*
 * Stands between the save and load code and the Windows file calls, so a test can watch or fail
 * them. Each wrapper first asks intercept, which consults the one live Script; on true it returns
 * its call's failure value, otherwise it forwards its arguments. With no Script alive, calls go
 * straight through unlogged.
 */
#include "fakesys_win.h"

#include <stdexcept>

#include "sysio_win.h"

namespace fakesys {

namespace {
Script* current = nullptr;
int failCount = 0;

// Logs the call and tells whether it is to fail (the thread's last error set).
bool intercept(const char* op) {
  if (!current) return false;
  Script& s = *current;
  s.ops.push_back(op);
  // Runs before the error is set, so system calls made by the hook can't overwrite it.
  if (s.before) s.before(op);
  // The counter steps last, so only calls matching failOp count: with "read" and 2, the calls
  // create, read, read fail at the second read, and a third passes.
  if (s.failAt > 0 && (s.failOp.empty() || s.failOp == op) && ++failCount == s.failAt) {
    ::SetLastError(s.failError);
    return true;
  }
  return false;
}
}  // namespace

Script::Script() {
  // Throwing leaves the earlier script in force, since this one's destructor never runs.
  if (current) throw std::logic_error("one script at a time");
  current = this;
  failCount = 0;
}

Script::~Script() {
  current = nullptr;
}

}  // namespace fakesys

namespace deffile::sys {

using fakesys::intercept;

HANDLE createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                  DWORD attributes) {
  if (intercept("create")) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(path, access, share, nullptr, disposition, attributes, nullptr);
}
BOOL readFile(HANDLE file, void* buf, DWORD n, DWORD* got, OVERLAPPED* at) {
  if (intercept("read")) return FALSE;
  return ::ReadFile(file, buf, n, got, at);
}
BOOL writeFile(HANDLE file, const void* buf, DWORD n, DWORD* written) {
  if (intercept("write")) return FALSE;
  return ::WriteFile(file, buf, n, written, nullptr);
}
BOOL flushFileBuffers(HANDLE file) {
  if (intercept("flush")) return FALSE;
  return ::FlushFileBuffers(file);
}
BOOL closeHandle(HANDLE file) {
  if (intercept("close")) {
    // The real close may change the last error, so the scripted one is restored after it.
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    ::SetLastError(error);
    return FALSE;
  }
  return ::CloseHandle(file);
}
BOOL setFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size) {
  if (intercept("set-info")) return FALSE;
  return ::SetFileInformationByHandle(file, kind, info, size);
}
BOOL replaceFile(const wchar_t* replaced, const wchar_t* replacement) {
  if (intercept("replace")) return FALSE;
  return ::ReplaceFileW(replaced, replacement, nullptr, 0, nullptr, nullptr);
}
BOOL moveFile(const wchar_t* from, const wchar_t* to, DWORD flags) {
  if (intercept("move")) return FALSE;
  return ::MoveFileExW(from, to, flags);
}
BOOL deleteFile(const wchar_t* path) {
  if (intercept("delete")) return FALSE;
  return ::DeleteFileW(path);
}

}  // namespace deffile::sys
