// The Windows calls through which the file layer reads and writes, each declared once.
// sysio_win.cpp passes them straight to the system; a test program links its own definitions
// instead (a seam at link time), so that it can count them or make them fail without a hook in
// this library. Paths are UTF-16, as Windows' own calls take them.
#pragma once

#include <windows.h>

namespace deffile::sys {

HANDLE createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                  DWORD attributes);
BOOL readFile(HANDLE file, void* buf, DWORD n, DWORD* got, OVERLAPPED* at);
BOOL writeFile(HANDLE file, const void* buf, DWORD n, DWORD* written);
BOOL flushFileBuffers(HANDLE file);
BOOL closeHandle(HANDLE file);
BOOL setFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size);
// ReplaceFileW without a backup file.
BOOL replaceFile(const wchar_t* replaced, const wchar_t* replacement);
BOOL moveFile(const wchar_t* from, const wchar_t* to, DWORD flags);
BOOL deleteFile(const wchar_t* path);

}  // namespace deffile::sys
