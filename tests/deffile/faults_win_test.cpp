// Windows: a save that fails at any of the system's calls keeps the old file and leaves no
// temporary file; the file being written is hidden and goes with the program; a failing read
// keeps the table.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <optional>

#include "fakesys_win.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace deffile;
using namespace testsupport;

namespace {

// Texts long enough (about 2.5 MB in all) that the save needs several buffered writes.
std::vector<Entry> bulkyEntries() {
  std::vector<Entry> out;
  for (int i = 1; i <= 450; ++i) out.push_back({i, std::string(5600 + i % 7, 'a' + i % 26)});
  return out;
}

// What a failed call shows: the fake's ERROR_WRITE_FAULT, a code the error table doesn't list.
const char* const kWriteFaultText = "I/O error 29";

DWORD attributesOf(const fs::path& p) {
  return ::GetFileAttributesW(p.wstring().c_str());
}

}  // namespace

// Over an existing file (put in place by ReplaceFileW) and where there was none (MoveFileExW).
TEST(SaveFaultsWindows, EveryFailingCallKeepsTheOldFileAndLeavesNoTemporary) {
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "replacing a file" : "a new file");
    TempDir dir;
    MemoryTable table;
    fillTable(table, bulkyEntries());
    const std::string target = dir / "target.def";
    const std::string old = encode(numberedEntries(3));
    const auto reset = [&] {
      if (existing)
        writeAll(target, old);
      else
        fs::remove(target);
    };

    // A clean run tells which calls a save makes.
    reset();
    std::vector<std::string> ops;
    {
      fakesys::Script count;
      NullProgress progress;
      saveToFile(target, table, 450, progress);
      ops = count.ops;
    }
    EXPECT_EQ(readAll(target), encode(bulkyEntries()));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"target.def"});
    ASSERT_GE(ops.size(), 6u);
    EXPECT_EQ(ops.front(), "create");
    EXPECT_EQ(ops.back(), existing ? "replace" : "move");
    EXPECT_GE(std::count(ops.begin(), ops.end(), std::string("write")), 3);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), std::string("flush")), 1);
    // The new file is marked for deletion, then its attributes set and the mark taken off.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), std::string("set-info")), 3);

    for (std::size_t n = 1; n <= ops.size(); ++n) {
      SCOPED_TRACE("failing call " + std::to_string(n) + " (" + ops[n - 1] + ")");
      reset();
      RecordingProgress progress;
      std::string error;
      {
        fakesys::Script fail;
        fail.failAt = static_cast<int>(n);
        error = errorOf([&] { saveToFile(target, table, 450, progress); });
      }
      EXPECT_EQ(error, kWriteFaultText);
      if (existing) {
        EXPECT_EQ(readAll(target), old);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"target.def"});
      } else {
        EXPECT_TRUE(dir.names().empty());
      }
      EXPECT_FALSE(progress.panelVisible());
      for (const std::string& status : progress.statuses())
        EXPECT_NE(status, "File saved successfull");
    }
  }
}

// While it is written the new file is hidden, beside the old one in its folder; in its place it
// has the old file's attributes, and a file that replaced none is not hidden.
TEST(SaveFaultsWindows, TheNewFileIsHiddenUntilItTakesTheOldFilesAttributes) {
  for (const DWORD oldAttributes : {DWORD{0}, DWORD{FILE_ATTRIBUTE_HIDDEN}}) {
    SCOPED_TRACE(oldAttributes ? "hidden old file" : "no old file");
    TempDir dir;
    const std::string target = dir / "target.def";
    if (oldAttributes) {
      writeAll(target, "old");
      ASSERT_TRUE(::SetFileAttributesW(fs::path(target).wstring().c_str(), oldAttributes));
    }
    MemoryTable table;
    fillTable(table, numberedEntries(3));
    fakesys::Script script;
    std::vector<std::vector<std::string>> listings;
    std::vector<DWORD> temporaryAttributes;
    script.before = [&](const std::string& op) {
      if (op != "write") return;
      listings.push_back(dir.names());
      for (const std::string& name : listings.back())
        if (name != "target.def") temporaryAttributes.push_back(attributesOf(dir.path() / name));
    };
    NullProgress progress;
    saveToFile(target, table, 3, progress);
    ASSERT_FALSE(listings.empty());
    for (const auto& names : listings) EXPECT_EQ(names.size(), oldAttributes ? 2u : 1u);
    ASSERT_FALSE(temporaryAttributes.empty());
    for (const DWORD a : temporaryAttributes) EXPECT_TRUE(a & FILE_ATTRIBUTE_HIDDEN) << a;
    EXPECT_EQ(readAll(target), encode(numberedEntries(3)));
    EXPECT_EQ(attributesOf(target) & FILE_ATTRIBUTE_HIDDEN, oldAttributes);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"target.def"});
  }
}

// A program that ends in the middle of a save leaves the old file and no trace of the new one:
// the system deletes it with the program's last handle.
TEST(SaveFaultsWindows, EndingInTheMiddleOfASaveLeavesNothingBehind) {
  // Each death test runs this test anew in a program of its own, which finds the folder here
  // through the environment it inherits.
  const char* const kFolderVariable = "KARVO_TEST_DYING_SAVE";
  std::optional<TempDir> own;
  fs::path folder;
  if (const char* inherited = std::getenv(kFolderVariable)) {
    folder = inherited;
  } else {
    own.emplace();
    folder = own->path();
    ASSERT_EQ(::_putenv_s(kFolderVariable, folder.string().c_str()), 0);
  }
  const std::string target = (folder / "target.def").string();
  const std::string old = encode(numberedEntries(3));
  writeAll(target, old);
  const auto names = [&] {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    return out;
  };
  MemoryTable table;
  fillTable(table, bulkyEntries());
  for (const char* at : {"write", "flush"}) {
    SCOPED_TRACE(at);
    EXPECT_EXIT(
        {
          fakesys::Script script;
          script.before = [at](const std::string& op) {
            if (op == at) ::ExitProcess(9);
          };
          NullProgress progress;
          saveToFile(target, table, 450, progress);
          std::exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    EXPECT_EQ(readAll(target), old);
    EXPECT_EQ(names(), std::vector<std::string>{"target.def"});
  }
  ::_putenv_s(kFolderVariable, "");
}

TEST(LoadFaultsWindows, AFailingCallShowsTheSystemsErrorAndKeepsTheTable) {
  for (const char* op : {"create", "read"}) {
    for (int n = 1; n <= 2; ++n) {  // (reads: the header, then the index and texts)
      if (op == std::string("create") && n > 1) continue;
      SCOPED_TRACE(std::string(op) + " " + std::to_string(n));
      MemoryTable table;
      fillTable(table, numberedEntries(2));
      const Snapshot before = snapshot(table, 2, false);
      fakesys::Script fail;
      fail.failOp = op;
      fail.failAt = n;
      RecordingProgress progress;
      EXPECT_EQ(errorOf([&] { loadDefFile(fixture("ids.def").string(), table, progress); }),
                kWriteFaultText);
      EXPECT_EQ(snapshot(table, 2, false), before);
      EXPECT_FALSE(progress.panelVisible());
    }
  }
}
