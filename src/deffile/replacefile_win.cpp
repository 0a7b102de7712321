// Replacing a file on Windows: the new file is written under a temporary name in the folder of
// the file it replaces, marked for deletion the whole time it is written (a program killed on
// the way leaves nothing: Windows deletes it with the last handle), then put in place by
// ReplaceFileW, which gives it the old file's attributes and access list, or, where there was no
// file, by MoveFileExW.
#include <windows.h>

#include <random>
#include <string>
#include <utility>

#include "deffile/bytefile.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "deffile/errors_win.h"
#include "sysio_win.h"

namespace deffile {

namespace {

// A handle that is closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (*this) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The file a save replaces or creates.
struct Target {
  std::wstring path;    // where the file is: through any links, where an existing file is
  std::wstring folder;  // its folder, with the separator behind it
  bool exists = false;
  DWORD attributes = 0;  // the existing file's
};

bool separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

std::wstring folderOf(const std::wstring& path) {
  std::size_t end = path.size();
  while (end > 0 && !separator(path[end - 1])) --end;
  // "C:name" is a name in drive C's current folder
  if (end == 0 && path.size() >= 2 && path[1] == L':') end = 2;
  return path.substr(0, end);
}

// Finds the file that saving to `given` replaces or creates. An existing file is found through
// any links on the way and is refused as "File access denied" when it is anything but a plain
// file one may write: a folder, a device, a read-only file, a file the access list or another
// program's sharing keep us from writing (then with Windows' own code); a file with other names
// (hard links) is refused as well.
Target findTarget(const std::wstring& given) {
  Target target;
  // Asking for no access opens a folder or a file whatever its access list says.
  Handle found(sys::createFile(given.c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  if (!found) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) raiseFromSystemError(error);
    target.path = given;
    target.folder = folderOf(given);
    return target;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(found.get()) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(found.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
    raiseInOutError(EInOutError::kAccessDenied);
  // A file with other names keeps them with the old table when a new file takes its place.
  if (info.nNumberOfLinks > 1) throw EHardLinked();
  // The file itself, wherever links led.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetFinalPathNameByHandleW(found.get(), path.data(), static_cast<DWORD>(path.size()), 0);
    if (n == 0) raiseLastError();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(n);
  }
  Handle writable(sys::createFile(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  if (!writable) raiseLastError();
  target.path = std::move(path);
  target.folder = folderOf(target.path);
  target.exists = true;
  target.attributes = info.dwFileAttributes;
  return target;
}

std::wstring temporaryName() {
  static std::random_device rd;
  return L".karvo-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(rd() % 1000000000u) + L".tmp";
}

bool markForDeletion(HANDLE file, bool on) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = on ? TRUE : FALSE;
  return sys::setFileInformation(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// The file a save writes, under a temporary name in the target's folder. It is open to nobody
// else while it is written and marked for deletion, so that it goes whatever happens, until it
// is complete.
class NewFile {
 public:
  explicit NewFile(const Target& target) {
    // Hidden meanwhile; it takes the old file's attributes, or plain ones, before it is put in
    // place.
    for (int attempt = 0;; ++attempt) {
      std::wstring path = target.folder + temporaryName();
      const HANDLE file =
          sys::createFile(path.c_str(), GENERIC_WRITE | DELETE, 0, CREATE_NEW,
                          FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
      if (file != INVALID_HANDLE_VALUE) {
        path_ = std::move(path);
        out_.attach(::HandleToLong(file));
        break;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS || attempt > 100) raiseFromSystemError(error);
    }
    if (!markForDeletion(handle(), true)) {
      const DWORD error = ::GetLastError();
      discard();
      raiseFromSystemError(error);
    }
    marked_ = true;
  }
  ~NewFile() { discard(); }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  OutputFile& out() { return out_; }

  // Puts the synced file in the target's place.
  void commit(const Target& target) {
    // The attributes the file will have in its place (ReplaceFileW gives it the old file's as
    // well): never hidden for being new.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes =
        target.exists ? target.attributes & ~FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!sys::setFileInformation(handle(), FileBasicInfo, &basic, sizeof basic) ||
        !markForDeletion(handle(), false))
      raiseLastError();
    // From here the file stays unless removed by name.
    marked_ = false;
    out_.close();
    const BOOL placed = target.exists
                            ? sys::replaceFile(target.path.c_str(), path_.c_str())
                            : sys::moveFile(path_.c_str(), target.path.c_str(),
                                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!placed) raiseLastError();
    path_.clear();
  }

 private:
  HANDLE handle() const { return ::LongToHandle(out_.fd()); }

  // Closing deletes a file still marked; one that is not is removed by its name.
  void discard() noexcept {
    out_.closeQuietly();
    if (!marked_ && !path_.empty()) sys::deleteFile(path_.c_str());
    path_.clear();
  }

  std::wstring path_;    // the temporary name, while there is a file under it
  bool marked_ = false;  // marked for deletion: closing it removes it
  OutputFile out_;
};

}  // namespace

void replaceFile(const std::string& path, const std::function<void(OutputFile&)>& fill) {
  const Target target = findTarget(widePath(path));
  NewFile file(target);
  fill(file.out());
  file.out().sync();
  file.commit(target);
}

}  // namespace deffile
