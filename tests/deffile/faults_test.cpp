// A save that fails at any system call keeps the old file; a load of any prefix of a file keeps
// the table.
#include <gtest/gtest.h>

#include "deffile/bytefile.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace deffile;
using namespace testsupport;

namespace {

// Counts the system-level operations of the byte files and fails the n-th (1-based) with
// "Disk full"; n = 0 fails none.
class FaultInjector {
 public:
  explicit FaultInjector(int failAt) : failAt_(failAt) {
    ByteFile::faultHook = [this](const char* op) {
      ops.push_back(op);
      if (static_cast<int>(ops.size()) == failAt_) throw EInOutError(EInOutError::kDiskFull);
    };
  }
  ~FaultInjector() { ByteFile::faultHook = nullptr; }
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  std::vector<std::string> ops;

 private:
  int failAt_;
};

// Texts long enough (about 2.5 MB in all) that the save needs several buffered writes.
std::vector<Entry> bulkyEntries() {
  std::vector<Entry> out;
  for (int i = 1; i <= 450; ++i) out.push_back({i, std::string(5600 + i % 7, 'a' + i % 26)});
  return out;
}

// A table filled cell by cell, and one loaded from a file and then edited here and there, so
// that the save writes both texts held apart and runs of texts as the load left them.
struct SaveCase {
  const char* name;
  std::function<void(MemoryTable&, std::vector<Entry>&, const TempDir&)> make;
};

std::vector<SaveCase> saveCases() {
  return {
      {"filled",
       [](MemoryTable& table, std::vector<Entry>& entries, const TempDir&) {
         entries = bulkyEntries();
         fillTable(table, entries);
       }},
      {"loaded and edited",
       [](MemoryTable& table, std::vector<Entry>& entries, const TempDir& dir) {
         entries = bulkyEntries();
         writeAll(dir / "source.def", encode(entries));
         NullProgress quiet;
         loadDefFile(dir / "source.def", table, quiet);
         fs::remove(dir / "source.def");
         for (int r : {1, 150, 200, 301, 450}) {
           entries[r - 1].text = r == 301 ? "" : "edited " + std::to_string(r);
           table.setCell(kColText, r, entries[r - 1].text);
         }
         entries[4].id = -5;
         table.setCell(kColId, 5, "-5");
       }},
  };
}

}  // namespace

TEST(SaveFaults, EveryFailingOperationKeepsTheOldFileAndLeavesNoTemporary) {
  for (const SaveCase& c : saveCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MemoryTable table;
    std::vector<Entry> entries;
    c.make(table, entries, dir);
    const std::string target = dir / "target.def";
    const std::string old = encode(numberedEntries(3));

    // A clean run tells how many operations a save makes.
    std::vector<std::string> ops;
    {
      FaultInjector count(0);
      NullProgress progress;
      saveToFile(target, table, 450, progress);
      ops = count.ops;
    }
    EXPECT_EQ(readAll(target), encode(entries));
    ASSERT_GE(ops.size(), 6u);
    EXPECT_EQ(ops.front(), "open");
    EXPECT_EQ(ops.back(), "rename");
    EXPECT_GE(std::count(ops.begin(), ops.end(), std::string("write")), 3);

    for (std::size_t n = 1; n <= ops.size(); ++n) {
      SCOPED_TRACE("failing operation " + std::to_string(n) + " (" + ops[n - 1] + ")");
      writeAll(target, old);
      RecordingProgress progress;
      std::string error;
      {
        FaultInjector fail(static_cast<int>(n));
        error = errorOf([&] { saveToFile(target, table, 450, progress); });
      }
      EXPECT_EQ(error, "Disk full");
      EXPECT_EQ(readAll(target), old);
      EXPECT_EQ(dir.names(), std::vector<std::string>{"target.def"});
      EXPECT_FALSE(progress.panelVisible());
      for (const std::string& status : progress.statuses())
        EXPECT_NE(status, "File saved successfull");
    }
  }
}

TEST(SaveFaults, FailureWithoutAnOldFileLeavesNoFile) {
  TempDir dir;
  MemoryTable table;
  fillTable(table, numberedEntries(3));
  for (int n = 1; n <= 4; ++n) {
    FaultInjector fail(n);
    NullProgress progress;
    EXPECT_EQ(errorOf([&] { saveToFile(dir / "new.def", table, 3, progress); }), "Disk full");
    EXPECT_TRUE(dir.names().empty()) << n;
  }
}

TEST(LoadFaults, EveryTruncationFailsAndKeepsTheTable) {
  TempDir dir;
  // Shared, out-of-order texts, so that cuts fall in the index, between texts and in them.
  const std::string valid = readAll(fixture("shared-texts.def"));
  ASSERT_GT(valid.size(), 40u);

  for (std::size_t len = 1; len < valid.size(); ++len) {
    SCOPED_TRACE("file cut to " + std::to_string(len) + " bytes");
    writeAll(dir / "cut.def", valid.substr(0, len));

    // A table holding another file, with an edit, as the main table would.
    MemoryTable table;
    std::int32_t count = 0;
    NullProgress quiet;
    loadDefFile(fixture("ids.def").string(), table, quiet, &count);
    table.setCell(kColText, 1, "edited");
    const Snapshot before = snapshot(table, count);

    RecordingProgress progress;
    std::string error = errorOf([&] { loadDefFile(dir / "cut.def", table, progress, &count); });
    EXPECT_EQ(error, "Read beyond end of file");
    EXPECT_EQ(snapshot(table, count), before);
    EXPECT_FALSE(progress.panelVisible());
    EXPECT_TRUE(progress.statuses().empty());

    // A blank table only gets its titles.
    MemoryTable blank;
    std::int32_t blankCount = 0;
    EXPECT_EQ(errorOf([&] { loadDefFile(dir / "cut.def", blank, progress, &blankCount); }),
              "Read beyond end of file");
    EXPECT_EQ(blank.rowCount(), 2);
    EXPECT_EQ(blankCount, 0);
    EXPECT_EQ(blank.cell(kColId, 0), "StringID");
    for (int c = 0; c < kColumnCount; ++c) EXPECT_EQ(blank.cell(c, 1), "");
  }
}

// 65,535 entries, each at its own offset inside one long run of `fill` bytes: every text runs
// to the same far terminator, so the texts would take far more than the file holds.
static std::string overlappingTexts(char fill) {
  const int n = 65535;
  const std::uint32_t textStart = 8u * (n + 1);
  std::string bytes;
  putLe32(bytes, n);
  putLe32(bytes, 0);
  for (int i = 0; i < n; ++i) {
    putLe32(bytes, static_cast<std::uint32_t>(i));
    putLe32(bytes, textStart + static_cast<std::uint32_t>(i));
  }
  bytes += std::string(70000, fill);
  bytes += '\0';
  return bytes;
}

TEST(LoadFaults, TextsBeyondTheBudgetAreRefusedAndKeepTheTable) {
  TempDir dir;
  // Texts that would need far more memory than the file holds.
  const std::string bytes = overlappingTexts('x');
  writeAll(dir / "huge.def", bytes);

  MemoryTable table;
  fillTable(table, numberedEntries(2));
  std::int32_t count = 2;
  const Snapshot before = snapshot(table, count, false);
  NullProgress progress;
  EXPECT_EQ(errorOf([&] { loadDefFile(dir / "huge.def", table, progress, &count); }),
            "Out of memory");
  EXPECT_EQ(snapshot(table, count, false), before);
}

TEST(LoadFaults, DroppedBytesCountAgainstTheBudgetToo) {
  TempDir dir;
  // The same, made of bytes that the load drops: nothing would be kept, yet every text would
  // be scanned to the far terminator.
  const std::string bytes = overlappingTexts('\x01');
  writeAll(dir / "dropped.def", bytes);
  MemoryTable table;
  NullProgress progress;
  EXPECT_EQ(errorOf([&] { loadDefFile(dir / "dropped.def", table, progress); }), "Out of memory");
}
