// Failing loads and saves: the error each case raises, and what it leaves behind.
#include <gtest/gtest.h>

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
    {"UnreadableFile",
     [](const TempDir& d) {
       std::string p = copyFixture(d, "two-entries.def");
       fs::permissions(p, fs::perms::none);
       return p;
     },
     "File access denied", 5, true},
    {"FolderOpenedAsFile", [](const TempDir& d) { return d.path().string(); }, "File access denied",
     5, false},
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
    // The system refuses a seek to a negative position with EINVAL.
    {"NegativeOffset", [](const TempDir&) { return fixturePath("negative-offset.def"); },
     "I/O error 22", 22, false},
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
    {"FolderWithoutWritePermission",
     [](const TempDir& d, MemoryTable&) {
       fs::create_directory(d.path() / "locked");
       writeAll(d.path() / "locked" / "target.def", kOldContent);
       fs::permissions(d.path() / "locked" / "target.def", fs::perms::all);
       fs::permissions(d.path() / "locked", fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
       return (d.path() / "locked" / "target.def").string();
     },
     "File access denied", true},
    {"MissingFolder", [](const TempDir& d, MemoryTable&) { return d / "no-such-folder/out.def"; },
     "Invalid filename", false},
    {"TargetIsAPipe",
     [](const TempDir& d, MemoryTable&) {
       if (::mkfifo((d / "pipe.def").c_str(), 0666) != 0) throw std::runtime_error("mkfifo");
       return d / "pipe.def";
     },
     "File access denied", false},
    {"TargetIsAFolder",
     [](const TempDir& d, MemoryTable&) {
       fs::create_directory(d.path() / "folder.def");
       return d / "folder.def";
     },
     "File access denied", false},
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
  const bool existed = fs::is_regular_file(path);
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
