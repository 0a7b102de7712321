// A save that fails at any system call keeps the old file; a load of any prefix of a file keeps
// the table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <iostream>

#include "fakesys.h"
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

// What a failed system call shows: EIO, whose number the error table gives to another text.
const char* const kIoErrorText = "I/O error 1005";

// The save writes an unnamed file where the file system can make one, and a named temporary
// file elsewhere; both ways are tried.
struct SavePath {
  const char* name;
  bool unnamed;
};
const SavePath kSavePaths[] = {{"unnamed file", true}, {"named temporary file", false}};

// Whether the file system of the scratch folders makes unnamed files; where it doesn't, the
// save always takes the other way, and the cases for unnamed files are left out.
bool unnamedFilesWork() {
  TempDir dir;
  const int fd = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool skipped(const SavePath& how) {
  static const bool work = unnamedFilesWork();
  if (how.unnamed && !work) {
    std::cout << "[ SKIPPED  ] unnamed files: the scratch folder's file system can't make them\n";
    return true;
  }
  return false;
}

TEST(SaveFaults, EveryFailingOperationKeepsTheOldFileAndLeavesNoTemporary) {
  for (const SavePath& how : kSavePaths) {
    if (skipped(how)) continue;
    for (const SaveCase& c : saveCases()) {
      SCOPED_TRACE(std::string(c.name) + ", " + how.name);
      TempDir dir;
      MemoryTable table;
      std::vector<Entry> entries;
      c.make(table, entries, dir);
      const std::string target = dir / "target.def";
      const std::string old = encode(numberedEntries(3));

      // A clean run tells how many operations a save makes.
      std::vector<std::string> ops;
      {
        fakesys::Script count;
        count.noUnnamedFiles = !how.unnamed;
        NullProgress progress;
        saveToFile(target, table, 450, progress);
        ops = count.ops;
      }
      EXPECT_EQ(readAll(target), encode(entries));
      ASSERT_GE(ops.size(), 6u);
      EXPECT_EQ(ops.front(), "open");
      EXPECT_EQ(ops.back(), "rename");
      EXPECT_GE(std::count(ops.begin(), ops.end(), std::string("write")), 3);
      EXPECT_EQ(std::count(ops.begin(), ops.end(), std::string("link")), how.unnamed ? 1 : 0);

      for (std::size_t n = 1; n <= ops.size(); ++n) {
        SCOPED_TRACE("failing operation " + std::to_string(n) + " (" + ops[n - 1] + ")");
        writeAll(target, old);
        RecordingProgress progress;
        std::string error;
        {
          fakesys::Script fail;
          fail.noUnnamedFiles = !how.unnamed;
          fail.failAt = static_cast<int>(n);
          error = errorOf([&] { saveToFile(target, table, 450, progress); });
        }
        EXPECT_EQ(error, kIoErrorText);
        EXPECT_EQ(readAll(target), old);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"target.def"});
        EXPECT_FALSE(progress.panelVisible());
        for (const std::string& status : progress.statuses())
          EXPECT_NE(status, "File saved successfull");
      }
    }
  }
}

TEST(SaveFaults, FailureWithoutAnOldFileLeavesNoFile) {
  for (const SavePath& how : kSavePaths) {
    if (skipped(how)) continue;
    TempDir dir;
    MemoryTable table;
    fillTable(table, numberedEntries(3));
    for (int n = 1; n <= 5; ++n) {
      fakesys::Script fail;
      fail.noUnnamedFiles = !how.unnamed;
      fail.failAt = n;
      NullProgress progress;
      EXPECT_EQ(errorOf([&] { saveToFile(dir / "new.def", table, 3, progress); }), kIoErrorText);
      EXPECT_TRUE(dir.names().empty()) << n << ", " << how.name;
    }
  }
}

TEST(SaveFaults, InterruptedCallsAreRepeated) {
  for (const SavePath& how : kSavePaths) {
    if (skipped(how)) continue;
    SCOPED_TRACE(how.name);
    TempDir dir;
    MemoryTable table;
    fillTable(table, bulkyEntries());
    writeAll(dir / "target.def", "old");
    fakesys::Script script;
    script.noUnnamedFiles = !how.unnamed;
    script.interrupt = {"open", "write", "fsync", "close"};
    NullProgress progress;
    EXPECT_EQ(errorOf([&] { saveToFile(dir / "target.def", table, 450, progress); }), "");
    EXPECT_TRUE(script.interrupt.empty());  // each was interrupted once
    EXPECT_EQ(readAll(dir / "target.def"), encode(bulkyEntries()));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"target.def"});
  }
}

TEST(LoadFaults, InterruptedCallsAreRepeated) {
  fakesys::Script script;
  script.interrupt = {"open", "pread"};
  MemoryTable table;
  std::int32_t count = 0;
  NullProgress progress;
  EXPECT_EQ(errorOf([&] { loadDefFile(fixture("ids.def").string(), table, progress, &count); }),
            "");
  EXPECT_TRUE(script.interrupt.empty());
  EXPECT_EQ(count, 3);
  EXPECT_EQ(table.cell(kColText, 3), "EndOfFile!");
}

TEST(LoadFaults, AFailingReadShowsTheSystemsErrorAndKeepsTheTable) {
  for (int n = 1; n <= 2; ++n) {  // the header, then the index and texts
    MemoryTable table;
    fillTable(table, numberedEntries(2));
    const Snapshot before = snapshot(table, 2, false);
    fakesys::Script fail;
    fail.failOp = "pread";
    fail.failAt = n;
    NullProgress progress;
    EXPECT_EQ(errorOf([&] { loadDefFile(fixture("ids.def").string(), table, progress); }),
              kIoErrorText);
    EXPECT_EQ(snapshot(table, 2, false), before);
  }
}

// The new file is private from the start and has the old file's mode before its first byte;
// with an unnamed file, nobody can even see it until it is complete.
TEST(SaveFaults, TheNewFileNeverShowsMoreThanTheOldOne) {
  for (const SavePath& how : kSavePaths) {
    if (skipped(how)) continue;
    for (const mode_t mode : {0600, 0640, 0604, 0666}) {
      SCOPED_TRACE(std::string(how.name) + ", mode " + std::to_string(mode));
      TempDir dir;
      const std::string target = dir / "target.def";
      writeAll(target, "old");
      ASSERT_EQ(::chmod(target.c_str(), mode), 0);
      MemoryTable table;
      fillTable(table, numberedEntries(3));
      fakesys::Script script;
      script.noUnnamedFiles = !how.unnamed;
      std::vector<mode_t> modesAtWrites;
      std::vector<std::vector<std::string>> listings;
      script.before = [&](const std::string& op, int fd) {
        if (op != "write") return;
        struct stat st {};
        ::fstat(fd, &st);
        modesAtWrites.push_back(st.st_mode & 07777);
        listings.push_back(dir.names());
      };
      NullProgress progress;
      saveToFile(target, table, 3, progress);
      for (mode_t created : script.createModes) EXPECT_EQ(created, 0600u);
      ASSERT_FALSE(modesAtWrites.empty());
      for (mode_t m : modesAtWrites) EXPECT_EQ(m, mode);
      for (const auto& names : listings) {
        if (how.unnamed)
          EXPECT_EQ(names, std::vector<std::string>{"target.def"});
        else
          EXPECT_EQ(names.size(), 2u);
      }
      struct stat st {};
      ::stat(target.c_str(), &st);
      EXPECT_EQ(st.st_mode & 07777, mode);
    }
  }
}

// A program killed in the middle of a save leaves the old file, and no trace of the new one
// where the file system makes unnamed files.
TEST(SaveFaults, DyingInTheMiddleOfASaveLeavesNothingBehind) {
  if (skipped(kSavePaths[0])) GTEST_SKIP();
  TempDir dir;
  const std::string target = dir / "target.def";
  const std::string old = encode(numberedEntries(3));
  writeAll(target, old);
  MemoryTable table;
  fillTable(table, bulkyEntries());
  for (const char* at : {"write", "fsync", "link"}) {
    const pid_t child = ::fork();
    if (child == 0) {
      fakesys::Script script;
      script.before = [at](const std::string& op, int) {
        if (op == at) ::_exit(9);
      };
      NullProgress progress;
      saveToFile(target, table, 450, progress);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << at;
    EXPECT_EQ(readAll(target), old) << at;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"target.def"}) << at;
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

namespace {

// 65,535 entries, each at its own offset inside one long text: every text runs to the same far
// terminator, so copies of the texts would take tens of thousands of times the file's size.
std::string overlappingTexts(const std::string& run) {
  const int n = 65535;
  const std::uint32_t textStart = 8u * (n + 1);
  std::string bytes;
  putLe32(bytes, n);
  putLe32(bytes, 0);
  for (int i = 0; i < n; ++i) {
    putLe32(bytes, static_cast<std::uint32_t>(i));
    putLe32(bytes, textStart + static_cast<std::uint32_t>(i));
  }
  return bytes + run + '\0';
}

// 65,535 entries sharing one text of 64 KiB.
std::string sharedText() {
  const int n = 65535;
  std::string bytes;
  putLe32(bytes, n);
  putLe32(bytes, 0);
  for (int i = 0; i < n; ++i) {
    putLe32(bytes, static_cast<std::uint32_t>(i));
    putLe32(bytes, 8u * (n + 1));
  }
  return bytes + std::string(65536, 'S') + '\0';
}

std::string repeated(const std::string& unit, std::size_t length) {
  std::string out;
  while (out.size() < length) out += unit;
  out.resize(length);
  return out;
}

// What a load must make of the bytes from `pos` on: the kept ones up to the first 0 byte.
std::string keptUpToZero(const std::string& file, std::size_t pos) {
  std::string out;
  for (; file[pos] != '\0'; ++pos) {
    const auto b = static_cast<unsigned char>(file[pos]);
    if (b > 0x14) out += file[pos];
  }
  return out;
}

struct CraftedCase {
  const char* name;
  std::function<std::string()> bytes;
};

const CraftedCase kCrafted[] = {
    {"overlapping texts", [] { return overlappingTexts(std::string(70000, 'x')); }},
    {"overlapping dropped bytes", [] { return overlappingTexts(std::string(70000, '\x01')); }},
    // 0x01, CR and LF dropped, 0xFF kept (it once was dropped too).
    {"overlapping texts with dropped bytes",
     [] {
       return overlappingTexts(
           repeated("ab\x01"
                    "c\xff\xff"
                    "d\r\n",
                    70000));
     }},
    {"one shared text", sharedText},
};

}  // namespace

// However the texts overlap or share their bytes, and whatever bytes the load drops from them,
// the table holds no more text bytes than the file, and the file is read about once.
TEST(LoadFaults, CraftedFilesCostMemoryAndReadsOfTheOrderOfTheirSize) {
  for (const CraftedCase& c : kCrafted) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string bytes = c.bytes();
    writeAll(dir / "crafted.def", bytes);
    MemoryTable table;
    std::int32_t count = 0;
    NullProgress progress;
    fakesys::Script reads;
    ASSERT_EQ(errorOf([&] { loadDefFile(dir / "crafted.def", table, progress, &count); }), "");
    ASSERT_EQ(count, 65535);
    EXPECT_LE(table.data().textBytes(), bytes.size());
    EXPECT_LE(reads.bytesRead, 2 * bytes.size());
    for (int r = 1; r <= count; ++r) {
      const std::size_t pos = std::stoul(table.cell(kColPos, r));
      if (r % 61 == 1 || r == count) {
        ASSERT_EQ(table.text(r), keptUpToZero(bytes, pos)) << "entry " << r;
      }
    }
  }
}

// A sparse file costs the texts it holds, not its holes: 267 one-letter texts over 2 GiB, each
// placed just behind what a loader reading on in ever larger pieces (4 KiB, doubling up to
// 8 MiB) would have read for the one before, so that such a loader would read and keep every
// hole. The table holds the texts, and little more is read.
TEST(LoadFaults, ASparseFileCostsItsTextsNotItsHoles) {
  TempDir dir;
  const std::int64_t size = std::int64_t{1} << 31;
  const std::int64_t start = 8 * (267 + 1);
  std::vector<std::int64_t> offsets = {start};
  for (std::int64_t readEnd = start + 4096; offsets.size() < 267;
       readEnd += std::min<std::int64_t>(readEnd - start, 8 << 20))
    offsets.push_back(std::min(readEnd + 511, size - 2));
  {
    std::string index;
    putLe32(index, 267);
    putLe32(index, 0);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      putLe32(index, static_cast<std::uint32_t>(i));
      putLe32(index, static_cast<std::uint32_t>(offsets[i]));
    }
    std::ofstream out(dir / "sparse.def", std::ios::binary);
    out << index;
    for (const std::int64_t at : offsets) {
      out.seekp(at);
      out.write("a", 2);
    }
  }
  fs::resize_file(dir / "sparse.def", static_cast<std::uintmax_t>(size));
  MemoryTable table;
  std::int32_t count = 0;
  NullProgress progress;
  fakesys::Script reads;
  ASSERT_EQ(errorOf([&] { loadDefFile(dir / "sparse.def", table, progress, &count); }), "");
  ASSERT_EQ(count, 267);
  for (int r = 1; r <= count; ++r) ASSERT_EQ(table.text(r), "a") << "entry " << r;
  EXPECT_LE(table.data().textBytes(), 64u << 10);
  EXPECT_LE(reads.bytesRead, 4u << 20);
}
