// Failing loads and saves: the error each case raises, and what it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>

#include "support.h"

namespace fs = std::filesystem;
using namespace deffile;
using namespace testsupport;

namespace {

// How a load case gets its path inside a scratch folder.
struct LoadCase {
  const char* name;
  std::function<std::string(const TempDir&)> path;
  std::string error;  // "" when the load succeeds
  int code;           // the input/output error's code, 0 for none
  bool asNobody;      // file permissions must apply, even when the tests run as root
};

std::string copyFixture(const TempDir& dir, const std::string& name) {
  fs::copy_file(fixture(name), dir.path() / name);
  return dir / name;
}

std::string fixturePath(const char* name) {
  return fixture(name).string();
}

const LoadCase kLoadCases[] = {
    {"MissingFile", [](const TempDir& d) { return d / "missing.def"; }, "File not found", 2, false},
    {"MissingFolder", [](const TempDir& d) { return d / "no-such-folder/x.def"; },
     "Invalid filename", 3, false},
#ifndef _WIN32  // Windows' access lists: windows_files_test.cpp
    {"UnreadableFile",
     [](const TempDir& d) {
       std::string p = copyFixture(d, "two-entries.def");
       fs::permissions(p, fs::perms::none);
       return p;
     },
     "File access denied", 5, true},
#endif
    {"FolderOpenedAsFile", [](const TempDir& d) { return d.path().string(); }, "File access denied",
     5, false},
#ifndef _WIN32  // opening a socket fails with "no such device or address"
    {"SocketOpenedAsFile", [](const TempDir& d) { return makeSocket(d / "sock.def"); },
     "File access denied", 5, false},
#endif
// A device is refused like a folder, without reading from it.
#ifdef _WIN32
    {"DeviceOpenedAsFile", [](const TempDir&) { return std::string("NUL"); },
#else
    {"DeviceOpenedAsFile", [](const TempDir&) { return std::string("/dev/zero"); },
#endif
     "File access denied", 5, false},
    {"ZeroBytes", [](const TempDir&) { return fixturePath("empty.def"); }, "", 0, false},
    {"FiveBytes", [](const TempDir&) { return fixturePath("five-bytes.def"); },
     "Read beyond end of file", 100, false},
    {"TruncatedIndex", [](const TempDir&) { return fixturePath("truncated-index.def"); },
     "Read beyond end of file", 100, false},
    {"TextWithoutTerminator", [](const TempDir&) { return fixturePath("no-terminator.def"); },
     "Read beyond end of file", 100, false},
    {"OffsetAtEnd", [](const TempDir&) { return fixturePath("offset-at-end.def"); },
     "Read beyond end of file", 100, false},
    {"OffsetAfterEnd", [](const TempDir&) { return fixturePath("offset-after-end.def"); },
     "Read beyond end of file", 100, false},
// The system refuses a seek to a negative position: EINVAL, on Windows its own code 131.
#ifdef _WIN32
    {"NegativeOffset", [](const TempDir&) { return fixturePath("negative-offset.def"); },
     "I/O error 131", 131, false},
#else
    {"NegativeOffset", [](const TempDir&) { return fixturePath("negative-offset.def"); },
     "I/O error 22", 22, false},
#endif
};

void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadErrors : public ::testing::TestWithParam<LoadCase> {};

// Loads `path` into a table that holds the file `other`, and reports the error text followed by
// anything that differs from what a failed load may leave: the cells and row count (the title
// row aside), the entry count, the status text and a visible progress panel.
std::string loadAndCheck(const std::string& other, const std::string& path, int expectedCode) {
  MemoryTable table;
  std::int32_t count = 0;
  {
    NullProgress quiet;
    loadDefFile(other, table, quiet, &count);
  }
  table.setCell(kColText, 2, "edited");
  const Snapshot before = snapshot(table, count, false);
  RecordingProgress progress;
  std::string error;
  int code = 0;
  try {
    loadDefFile(path, table, progress, &count);
  } catch (const EInOutError& e) {
    error = e.what();
    code = e.code();
  } catch (const Exception& e) {
    error = e.what();
  }
  std::string report = error;
  if (code != expectedCode) report += " [code " + std::to_string(code) + "]";
  if (!error.empty() || path.ends_with("empty.def")) {
    if (!(snapshot(table, count, false) == before)) report += " [table changed]";
    if (!progress.statuses().empty()) report += " [status set]";
  }
  if (table.cell(kColText, 0) != "String Text") report += " [no titles]";
  if (progress.panelVisible()) report += " [panel left visible]";
  return report;
}

}  // namespace

TEST_P(LoadErrors, RaisesThePlatformErrorAndKeepsTheTable) {
  const LoadCase& c = GetParam();
  TempDir dir;
  const std::string path = c.path(dir);
  // The table first holds another file, from a copy that any user can read.
  const std::string other = copyFixture(dir, "ids.def");
  auto run = [&] {
    const std::string report = loadAndCheck(other, path, c.code);
    if (!report.empty()) throw Exception(report);
  };
  EXPECT_EQ(c.asNobody ? errorAsNobody(run) : errorOf(run), c.error);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LoadErrors, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct SaveCase {
  const char* name;
  // Prepares the folder and returns the path to save to; may edit the table.
  std::function<std::string(const TempDir&, MemoryTable&)> prepare;
  std::string error;
  bool asNobody;
};

const std::string kOldContent = "old content that must survive";

std::string existingTarget(const TempDir& d) {
  writeAll(d / "target.def", kOldContent);
  return d / "target.def";
}

const SaveCase kSaveCases[] = {
    {"NonIntegerId",
     [](const TempDir& d, MemoryTable& t) {
       t.setCell(kColId, 2, "12x");
       return existingTarget(d);
     },
     "'12x' is not a valid integer value", false},
    {"EmptyId",
     [](const TempDir& d, MemoryTable& t) {
       t.setCell(kColId, 3, "");
       return existingTarget(d);
     },
     "'' is not a valid integer value", false},
    {"IdOutOfRange",
     [](const TempDir& d, MemoryTable& t) {
       t.setCell(kColId, 1, "4294967295");
       return existingTarget(d);
     },
     "'4294967295' is not a valid integer value", false},
    {"ReadOnlyTarget",
     [](const TempDir& d, MemoryTable&) {
       std::string p = existingTarget(d);
       fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       return p;
     },
     "File access denied", false},
#ifndef _WIN32  // POSIX modes, links and pipes
    {"FolderWithoutWritePermission",
     [](const TempDir& d, MemoryTable&) {
       fs::create_directory(d.path() / "locked");
       writeAll(d.path() / "locked" / "target.def", kOldContent);
       fs::permissions(d.path() / "locked" / "target.def", fs::perms::all);
       // Nobody may write in it, its owner included (the superuser is tried as "nobody").
       fs::permissions(d.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                                fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
       return (d.path() / "locked" / "target.def").string();
     },
     "File access denied", true},
#endif
    {"MissingFolder", [](const TempDir& d, MemoryTable&) { return d / "no-such-folder/out.def"; },
     "Invalid filename", false},
#ifndef _WIN32
    {"LinkIntoAMissingFolder",
     [](const TempDir& d, MemoryTable&) {
       fs::create_symlink("no-such-folder/out.def", d.path() / "link.def");
       return d / "link.def";
     },
     "Invalid filename", false},
    {"LinksInALoop",
     [](const TempDir& d, MemoryTable&) {
       fs::create_symlink("b.def", d.path() / "a.def");
       fs::create_symlink("a.def", d.path() / "b.def");
       return d / "a.def";
     },
     "I/O error 40", false},
    {"TargetIsAPipe",
     [](const TempDir& d, MemoryTable&) {
       if (::mkfifo((d / "pipe.def").c_str(), 0666) != 0) throw std::runtime_error("mkfifo");
       return d / "pipe.def";
     },
     "File access denied", false},
    {"TargetIsASocket", [](const TempDir& d, MemoryTable&) { return makeSocket(d / "sock.def"); },
     "File access denied", false},
#endif
    {"TargetIsAFolder",
     [](const TempDir& d, MemoryTable&) {
       fs::create_directory(d.path() / "folder.def");
       return d / "folder.def";
     },
     "File access denied", false},
    // A new file in its place would leave the other name with the old table.
    {"TargetHasAnotherName",
     [](const TempDir& d, MemoryTable&) {
       const std::string p = existingTarget(d);
       fs::create_hard_link(p, d.path() / "other-name.def");
       return p;
     },
     "The file has other names (hard links) that would keep the old table: save it under "
     "another name",
     false},
};

void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

class SaveErrors : public ::testing::TestWithParam<SaveCase> {};

std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST_P(SaveErrors, RaisesTheErrorAndTouchesNoFile) {
  const SaveCase& c = GetParam();
  TempDir dir;
  MemoryTable table;
  fillTable(table, numberedEntries(3));
  const std::string path = c.prepare(dir, table);
  const auto filesBefore = listing(dir.path());
  std::error_code ec;
  const bool existed = fs::is_regular_file(path, ec);
  RecordingProgress progress;
  auto run = [&] { saveToFile(path, table, 3, progress); };
  EXPECT_EQ(c.asNobody ? errorAsNobody(run) : errorOf(run), c.error);
  EXPECT_EQ(listing(dir.path()), filesBefore);
  if (c.name == std::string("TargetIsAPipe")) {
    EXPECT_TRUE(fs::is_fifo(path));
  }
  if (existed) {
    EXPECT_EQ(readAll(path), kOldContent);
  }
  EXPECT_FALSE(progress.panelVisible());
  EXPECT_TRUE(progress.statuses().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveErrors, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A file that another user owns is not replaced through a folder that anyone may write to:
// renaming over it would be allowed, writing it is not.
TEST(SavePermissions, AnotherUsersFileIsNotReplacedThroughAWritableFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to own a file that nobody may write";
  TempDir dir;  // open to every user
  const std::string target = dir / "roots.def";
  writeAll(target, kOldContent);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  const auto filesBefore = listing(dir.path());
  MemoryTable table;
  fillTable(table, numberedEntries(3));
  EXPECT_EQ(errorAsNobody([&] {
              NullProgress progress;
              saveToFile(target, table, 3, progress);
            }),
            "File access denied");
  EXPECT_EQ(readAll(target), kOldContent);
  EXPECT_EQ(listing(dir.path()), filesBefore);
}
#endif

namespace {

// 65,535 rows whose texts are all slices of one run of bytes, so that offsets can reach 2 GB
// without that memory: the text of row 1 is `first` bytes long and the others `rest`.
void sliceTable(MemoryTable& table, std::uint32_t first, std::uint32_t rest) {
  TableData data;
  data.textBuffer() += std::string(std::max(first, rest), 'a');
  data.textBuffer() += std::string_view("", 1);
  data.setRowCount(1);
  for (int r = 1; r <= 65535; ++r) data.appendLoaded(r, 0, 0, r == 1 ? first : rest);
  table.adopt(std::move(data));
}

}  // namespace

TEST(SaveLimits, OffsetsBeyondTwoGigabytesAreRefusedBeforeAnyFileIsTouched) {
  // With texts of 32,760 bytes the last text would start 15 bytes past the largest offset; the
  // first text makes up the difference.
  const std::uint64_t lastOffset = 8ull * 65536 + 65534ull * 32761;
  ASSERT_EQ(lastOffset, 2147483647ull + 15);
  const std::uint32_t fits = 32760 - 15, passes = 32760 - 14;
  const std::string tooLarge = "Table too large for a definition file: its texts would pass 2 GB";

  TempDir dir;
  const std::string target = dir / "target.def";
  writeAll(target, kOldContent);
  const auto filesBefore = listing(dir.path());
  MemoryTable table;
  RecordingProgress progress;
  sliceTable(table, passes, 32760);
  EXPECT_EQ(errorOf([&] { saveToFile(target, table, 65535, progress); }), tooLarge);
  EXPECT_EQ(readAll(target), kOldContent);
  EXPECT_EQ(listing(dir.path()), filesBefore);
  EXPECT_TRUE(progress.events.empty());

  // One byte less fits: the save goes on to the file, here in a folder that isn't there.
  sliceTable(table, fits, 32760);
  EXPECT_EQ(errorOf([&] { saveToFile(dir / "missing/out.def", table, 65535, progress); }),
            "Invalid filename");
  sliceTable(table, passes, 32760);
  EXPECT_EQ(errorOf([&] { saveToFile(dir / "missing/out.def", table, 65535, progress); }),
            tooLarge);
}

#ifndef _WIN32  // Windows' codes: windows_files_test.cpp
// The table's texts for the errors it lists; any other system error shows a code of its own,
// never a listed text that means something else.
TEST(ErrorCodes, SystemErrorsShowTheirOwnTextsNeverAListedOneOfAnotherMeaning) {
  const struct {
    int err;
    const char* text;
    bool listed;  // a text of the table, not a code of its own
  } cases[] = {
      {ENOENT, "File not found", true},         {ENOTDIR, "Invalid filename", true},
      {ENAMETOOLONG, "Invalid filename", true}, {EMFILE, "Too many open files", true},
      {ENFILE, "Too many open files", true},    {EACCES, "File access denied", true},
      {EPERM, "File access denied", true},      {EROFS, "File access denied", true},
      {EISDIR, "File access denied", true},     {EINVAL, "I/O error 22", false},
      {ENOSPC, "I/O error 28", false},          {EIO, "I/O error 1005", false},
      {EINTR, "I/O error 1004", false},         {ESRCH, "I/O error 1003", false},
      {ENETDOWN, "I/O error 1100", false},      {ENETUNREACH, "I/O error 1101", false},
      {ECONNABORTED, "I/O error 1103", false},  {EISCONN, "I/O error 1106", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(inOutErrorText(inOutCodeFromErrno(c.err, "")), c.text) << "errno " << c.err;

  const std::set<std::string> listedTexts = {
      "File not found",          "Invalid filename", "Too many open files",  "File access denied",
      "Read beyond end of file", "Disk full",        "Invalid numeric input"};
  for (int err = 1; err < 4096; ++err) {
    const bool isListed = std::any_of(std::begin(cases), std::end(cases),
                                      [&](const auto& c) { return c.listed && c.err == err; });
    if (isListed) continue;
    const std::string text = inOutErrorText(inOutCodeFromErrno(err, ""));
    EXPECT_EQ(listedTexts.count(text), 0u) << "errno " << err << " shows " << text;
  }
}
#endif
