// Windows: the error texts from Windows' own codes, paths with either separator and names in
// any script, files another program holds, bytes never translated and the system's code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>

#include "deffile/codepage.h"
#include "deffile/errors.h"
#include "deffile/errors_win.h"
#include "deffile/localecodepage.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace deffile;
using namespace testsupport;

namespace {

std::string loadError(const std::string& path) {
  return errorOf([&] {
    MemoryTable table;
    NullProgress progress;
    loadDefFile(path, table, progress);
  });
}

std::string saveError(const std::string& path) {
  return errorOf([&] {
    MemoryTable table;
    fillTable(table, numberedEntries(3));
    NullProgress progress;
    saveToFile(path, table, 3, progress);
  });
}

// A file held open by a handle that shares it with nobody, until release() or the end.
class Held {
 public:
  explicit Held(const std::string& path)
      : handle_(::CreateFileW(fs::path(path).wstring().c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Held() { release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }
  void release() {
    if (holds()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

}  // namespace

// Windows' own codes 2 to 5 are the table's; every other code shows its number, moved past
// the table's own codes where it is one of them.
TEST(WindowsErrors, SystemCodesShowTheirOwnTextsNeverAListedOneOfAnotherMeaning) {
  const struct {
    unsigned long error;
    const char* text;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "File not found"},
      {ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
      {ERROR_ACCESS_DENIED, "File access denied"},
      {ERROR_SHARING_VIOLATION, "I/O error 32"},
      {ERROR_INVALID_NAME, "I/O error 123"},
      {ERROR_DISK_FULL, "I/O error 112"},
      {100, "I/O error 1100"},  // ERROR_TOO_MANY_SEMAPHORES
      {101, "I/O error 1101"},
      {103, "I/O error 1103"},
      {106, "I/O error 1106"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(inOutErrorText(inOutCodeFromSystemError(c.error)), c.text) << c.error;
  const std::set<std::string> listedTexts = {
      "File not found",          "Invalid filename", "Too many open files",  "File access denied",
      "Read beyond end of file", "Disk full",        "Invalid numeric input"};
  for (unsigned long error = 6; error < 16000; ++error) {
    const std::string text = inOutErrorText(inOutCodeFromSystemError(error));
    EXPECT_EQ(listedTexts.count(text), 0u) << "error " << error << " shows " << text;
  }
}

TEST(WindowsFiles, PathsTakeEitherSeparatorAndNamesInAnyScript) {
  TempDir dir;
  const std::string base = dir.path().string();
  ASSERT_NE(base.find('\\'), std::string::npos);
  std::string forward = base;
  std::replace(forward.begin(), forward.end(), '\\', '/');
  fs::create_directory(fromUtf8(base + "\\Папка"));
  MemoryTable table;
  fillTable(table, numberedEntries(3));
  NullProgress progress;
  for (const char* name : {"読み込み.def", "Загрузка.def", "naïve.def"}) {
    SCOPED_TRACE(name);
    const std::string backslashed = base + "\\Папка\\" + name;
    saveToFile(backslashed, table, 3, progress);
    // The file has its name in UTF-16, and reads back through forward slashes.
    EXPECT_TRUE(fs::is_regular_file(fromUtf8(backslashed)));
    MemoryTable back;
    std::int32_t count = 0;
    loadDefFile(forward + "/Папка/" + name, back, progress, &count);
    ASSERT_EQ(count, 3);
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(back.cell(kColId, r), table.cell(kColId, r));
      EXPECT_EQ(back.text(r), table.text(r));
    }
  }
  // A path that is no UTF-8 names no file.
  EXPECT_EQ(loadError(base + "\\\xff.def"), "I/O error 123");
  EXPECT_EQ(saveError(base + "\\\xff.def"), "I/O error 123");
}

// Each byte stays as it is: 0x1A (the end of a text file to the C run-time), CR and LF (here in
// the index: a load drops them from texts).
TEST(WindowsFiles, BytesAreNeverTranslated) {
  TempDir dir;
  const std::vector<Entry> entries = {{0x1A0A0D1A, "a\x1a\xff b\x1a"}, {0x0A0D, "\x1a"}};
  writeAll(dir / "in.def", encode(entries));
  MemoryTable table;
  std::int32_t count = 0;
  NullProgress progress;
  loadDefFile(dir / "in.def", table, progress, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(table.text(1), "a\x1a\xff b\x1a");
  saveToFile(dir / "out.def", table, count, progress);
  EXPECT_EQ(readAll(dir / "out.def"), encode(entries));
}

// A file another program holds without sharing it shows Windows' own code, and a save to it
// keeps it and leaves nothing behind.
TEST(WindowsFiles, AFileAnotherProgramHoldsShowsTheSharingViolation) {
  TempDir dir;
  const std::string target = dir / "held.def";
  const std::string old = encode(numberedEntries(2));
  writeAll(target, old);
  Held held(target);
  ASSERT_TRUE(held.holds());
  EXPECT_EQ(loadError(target), "I/O error 32");
  EXPECT_EQ(saveError(target), "I/O error 32");
  held.release();
  EXPECT_EQ(readAll(target), old);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"held.def"});
}

// A file whose read-only attribute is set is refused, and kept.
TEST(WindowsFiles, AReadOnlyFileIsNotReplaced) {
  TempDir dir;
  const std::string target = dir / "ro.def";
  writeAll(target, "old");
  ASSERT_TRUE(::SetFileAttributesW(fs::path(target).wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(saveError(target), "File access denied");
  EXPECT_EQ(readAll(target), "old");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"ro.def"});
  ::SetFileAttributesW(fs::path(target).wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The code page is the one Windows has chosen for programs' texts.
TEST(WindowsCodePage, IsTheSystemsAnsiCodePage) {
  const int system = static_cast<int>(::GetACP());
  ASSERT_NE(codePageNumber(std::to_string(system)), 0) << "a code page no table is in: " << system;
  EXPECT_EQ(environmentCodePage(), system);
}
