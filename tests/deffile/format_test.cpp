#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "deffile/numbers.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace deffile;
using namespace testsupport;

TEST(DefFormat, TwoEntryExampleIsWrittenByteExactAndLoadsBack) {
  const TempDir scratch;
  const fs::path dir = scratch.path();
  MemoryTable table(3);
  table.setCell(kColId, 1, "1");
  table.setCell(kColText, 1, "Hi");
  table.setCell(kColId, 2, "2");
  table.setCell(kColText, 2, "EndOfFile!");
  NullProgress progress;
  const std::string path = (dir / "two.def").string();
  saveToFile(path, table, 2, progress);

  const std::string expected(
      "\x02\0\0\0\0\0\0\0"
      "\x01\0\0\0\x18\0\0\0"
      "\x02\0\0\0\x1B\0\0\0"
      "Hi\0EndOfFile!\0",
      38);
  EXPECT_EQ(readAll(path), expected);
  EXPECT_EQ(readAll(fixture("two-entries.def")), expected);

  MemoryTable back;
  std::int32_t count = -1;
  loadDefFile(path, back, progress, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(back.rowCount(), 3);
  EXPECT_EQ(back.cell(kColNumber, 0), "Str.No");
  EXPECT_EQ(back.cell(kColNumber, 2), "0002");
  EXPECT_EQ(back.cell(kColId, 1), "1");
  EXPECT_EQ(back.cell(kColPos, 2), "27");
  EXPECT_EQ(back.cell(kColText, 1), "Hi");
  EXPECT_EQ(back.cell(kColText, 2), "EndOfFile!");
}

namespace {

struct Loaded {
  MemoryTable table;
  std::int32_t count = -7;
  RecordingProgress progress;
};

void load(const std::string& path, Loaded& out) {
  loadDefFile(path, out.table, out.progress, &out.count);
}

std::vector<std::string> row(const StringTable& t, int r) {
  return {t.cell(0, r), t.cell(1, r), t.cell(2, r), t.cell(3, r)};
}

using Row = std::vector<std::string>;

}  // namespace

TEST(DefFormat, TitlesFillRowZeroOnLoad) {
  Loaded l;
  load(fixture("two-entries.def").string(), l);
  EXPECT_EQ(row(l.table, 0), (Row{"Str.No", "StringID", "StringPos", "String Text"}));
  EXPECT_EQ(row(l.table, 1), (Row{"0001", "1", "24", "Hi"}));
}

TEST(DefFormat, HeaderBytesTwoToSevenAreIgnored) {
  Loaded l;
  load(fixture("header-high-bytes.def").string(), l);
  EXPECT_EQ(l.count, 5);
  EXPECT_EQ(l.table.rowCount(), 6);
  EXPECT_EQ(row(l.table, 5), (Row{"0005", "5", "56", "e"}));
}

TEST(DefFormat, IdentifiersKeepTheirSignAndAreWrittenBackUnchanged) {
  TempDir dir;
  Loaded l;
  const std::string original = readAll(fixture("ids.def"));
  load(fixture("ids.def").string(), l);
  EXPECT_EQ(l.table.cell(kColId, 1), "-1");
  EXPECT_EQ(l.table.cell(kColId, 2), "-2147483648");
  EXPECT_EQ(l.table.cell(kColId, 3), "2147483647");
  saveToFile(dir / "out.def", l.table, l.count, l.progress);
  const std::string written = readAll(dir / "out.def");
  EXPECT_EQ(written.substr(8, 4), std::string("\xFF\xFF\xFF\xFF"));
  EXPECT_EQ(written, original);
}

TEST(DefFormat, ControlBytesAreDroppedOnLoadAndFFIsKept) {
  Loaded l;
  load(fixture("filtered-bytes.def").string(), l);
  EXPECT_EQ(l.table.cell(kColText, 1), "AB");  // 41 0D 0A 42
  EXPECT_EQ(l.table.cell(kColText, 2),
            "\x15"
            "A");  // 15 41: 0x15 is kept
  // 41 FF 42: 0xFF was dropped once, but it is a letter in most code pages (я in
  // windows-1251, ÿ in windows-1252): a load keeps it.
  EXPECT_EQ(l.table.cell(kColText, 3),
            "A\xFF"
            "B");
  EXPECT_EQ(l.table.cell(kColText, 4), "\xFE\x7F");  // 14 FE 7F
}

TEST(DefFormat, LineBreakIsWrittenAsItsBytesAndDroppedByTheNextLoad) {
  TempDir dir;
  MemoryTable table;
  fillTable(table, {{1, "one\r\ntwo"}, {2, "EndOfFile!"}});
  NullProgress progress;
  saveToFile(dir / "out.def", table, 2, progress);
  EXPECT_EQ(readAll(dir / "out.def"), encode({{1, "one\r\ntwo"}, {2, "EndOfFile!"}}));
  Loaded l;
  load(dir / "out.def", l);
  EXPECT_EQ(l.table.cell(kColText, 1), "onetwo");
}

TEST(DefFormat, SharedAndOutOfOrderTextsLoadAndAreWrittenOncePerEntry) {
  TempDir dir;
  Loaded l;
  load(fixture("shared-texts.def").string(), l);
  EXPECT_EQ(row(l.table, 1), (Row{"0001", "10", "40", "first"}));
  EXPECT_EQ(row(l.table, 2), (Row{"0002", "20", "32", "second"}));
  EXPECT_EQ(row(l.table, 3), (Row{"0003", "30", "40", "first"}));

  // The shared text becomes two cells: editing one leaves the other alone.
  l.table.setCell(kColText, 1, "changed");
  EXPECT_EQ(l.table.cell(kColText, 3), "first");
  l.table.setCell(kColText, 1, "first");

  saveToFile(dir / "out.def", l.table, l.count, l.progress);
  EXPECT_EQ(readAll(dir / "out.def"), encode({{10, "first"}, {20, "second"}, {30, "first"}}));
  // The table still shows the offsets of the file it came from.
  EXPECT_EQ(l.table.cell(kColPos, 1), "40");
}

// Texts taken over from another table are its bytes, not copies; they stay as they are whatever
// becomes of that table, an edit of one leaves the others alone, and a save writes them.
TEST(TableStorage, SharedTextsAreTheOtherTablesBytesAndStayWhatTheyWere) {
  TempDir dir;
  auto loadedTable = [](std::string_view texts,
                        std::vector<std::pair<std::uint32_t, std::uint32_t>> slices) {
    TableData t;
    t.setRowCount(1);
    t.textBuffer() += texts;
    for (const auto& [start, length] : slices) t.appendLoaded(0, 0, start, length);
    return t;
  };
  // "hello world", and "world" inside it; "other".
  TableData from =
      loadedTable(std::string_view("hello world\0other\0", 18), {{0, 11}, {6, 5}, {12, 5}});
  from.setCell(kColText, 3, "written");  // a text of its own
  TableData to;
  to.setRowCount(6);
  for (int r = 1; r <= 5; ++r) to.setCell(kColId, r, "0");
  for (int r = 1; r <= 3; ++r) to.shareText(r, from, r);
  to.shareText(4, from, 1);
  to.shareText(5, to, 2);  // within the table itself
  EXPECT_EQ(to.text(1).data(), from.text(1).data());
  EXPECT_EQ(to.text(4).data(), from.text(1).data());
  EXPECT_EQ(to.text(5).data(), from.text(2).data());
  EXPECT_NE(to.text(3).data(), from.text(3).data());
  const std::vector<std::string> texts = {"",        "hello world", "world",
                                          "written", "hello world", "world"};
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(to.text(r), texts[static_cast<std::size_t>(r)]) << r;

  // The other table loads something else: the texts taken are still there.
  from = loadedTable(std::string_view("zzz\0", 4), {{0, 3}, {0, 3}, {0, 3}});
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(to.text(r), texts[static_cast<std::size_t>(r)]) << r;
  to.setCell(kColText, 1, "changed");
  EXPECT_EQ(to.text(1), "changed");
  EXPECT_EQ(to.text(4), "hello world");

  // A save writes each as it is (none lies in the table's own buffer).
  MemoryTable table;
  table.adopt(std::move(to));
  NullProgress progress;
  saveToFile(dir / "out.def", table, 5, progress);
  EXPECT_EQ(
      readAll(dir / "out.def"),
      encode({{0, "changed"}, {0, "world"}, {0, "written"}, {0, "hello world"}, {0, "world"}}));
}

// A table that holds a few bytes of another's large buffer keeps only those once texts of a
// third come in; rows dropped let go of their buffer.
TEST(TableStorage, ABufferMostlyLetGoIsCutDownToWhatIsHeld) {
  TableData big;
  big.setRowCount(1);
  big.textBuffer() += std::string(1 << 20, 'b');
  big.textBuffer() += std::string_view("tail\0", 5);
  big.appendLoaded(0, 0, 1 << 20, 4);        // "tail"
  big.appendLoaded(0, 0, (1 << 20) + 2, 2);  // "il", the same run
  TableData small;
  small.setRowCount(1);
  small.textBuffer() += std::string_view("new\0", 4);
  small.appendLoaded(0, 0, 0, 3);

  TableData to;
  to.setRowCount(4);
  to.shareText(1, big, 1);
  to.shareText(2, big, 2);
  const char* const bigBytes = big.text(1).data() - (1 << 20);
  EXPECT_EQ(to.text(1).data(), big.text(1).data());
  to.shareText(3, small, 1);
  const auto inBig = [&](std::string_view t) {
    return t.data() >= bigBytes && t.data() < bigBytes + (1 << 20) + 5;
  };
  EXPECT_FALSE(inBig(to.text(1)));
  EXPECT_FALSE(inBig(to.text(2)));
  EXPECT_EQ(to.text(1), "tail");
  EXPECT_EQ(to.text(2), "il");
  EXPECT_EQ(to.text(2).data(), to.text(1).data() + 2);  // still one run
  EXPECT_EQ(to.text(3).data(), small.text(1).data());

  to.setRowCount(2);
  EXPECT_EQ(to.text(1), "tail");
  to.shareText(1, to, 1);
  EXPECT_EQ(to.text(1), "tail");
}

TEST(DefFormat, CountZeroLeavesTheTitleRowAlone) {
  Loaded l;
  fillTable(l.table, numberedEntries(3));
  load(fixture("count-zero.def").string(), l);
  EXPECT_EQ(l.count, 0);
  EXPECT_EQ(l.table.rowCount(), 1);
  EXPECT_EQ(row(l.table, 0), (Row{"Str.No", "StringID", "StringPos", "String Text"}));
  EXPECT_EQ(l.progress.statuses(), std::vector<std::string>{"File loaded"});
}

TEST(DefFormat, ZeroEntriesAreSavedAsEightZeroBytes) {
  TempDir dir;
  MemoryTable table;  // a blank table, as before the first load
  RecordingProgress progress;
  saveToFile(dir / "zero.def", table, 0, progress);
  EXPECT_EQ(readAll(dir / "zero.def"), std::string(8, '\0'));
  EXPECT_EQ(progress.statuses(), std::vector<std::string>{"File saved successfull"});
  EXPECT_FALSE(progress.panelVisible());
}

TEST(DefFormat, EmptyFileOnlyWritesTheTitles) {
  Loaded l;
  fillTable(l.table, numberedEntries(4));
  l.count = 4;
  const Snapshot before = snapshot(l.table, l.count, false);
  load(fixture("empty.def").string(), l);
  EXPECT_EQ(snapshot(l.table, l.count, false), before);
  EXPECT_EQ(row(l.table, 0), (Row{"Str.No", "StringID", "StringPos", "String Text"}));
  EXPECT_TRUE(l.progress.statuses().empty());
  EXPECT_FALSE(l.progress.panelVisible());
}

TEST(DefFormat, ManyEntriesAreNumberedWithAtLeastFourDigits) {
  TempDir dir;
  writeAll(dir / "big.def", encode(numberedEntries(12345)));
  Loaded l;
  load(dir / "big.def", l);
  EXPECT_EQ(l.count, 12345);
  EXPECT_EQ(l.table.rowCount(), 12346);
  EXPECT_EQ(l.table.cell(kColNumber, 12345), "12345");
  EXPECT_EQ(l.table.cell(kColNumber, 9), "0009");
  EXPECT_EQ(l.table.cell(kColNumber, 100), "0100");
  EXPECT_EQ(l.table.cell(kColText, 12345), "EndOfFile!");
  EXPECT_EQ(l.table.cell(kColId, 9), "1009");
}

TEST(DefFormat, ReloadReplacesEditedCellsAndExtraRows) {
  Loaded l;
  fillTable(l.table, numberedEntries(6));
  l.table.setCell(kColPos, 4, "stale");
  load(fixture("two-entries.def").string(), l);
  EXPECT_EQ(l.table.rowCount(), 3);
  l.table.setRowCount(7);
  for (int r = 3; r < 7; ++r) EXPECT_EQ(row(l.table, r), (Row{"", "", "", ""})) << r;
  EXPECT_EQ(row(l.table, 2), (Row{"0002", "2", "27", "EndOfFile!"}));
}

TEST(DefFormat, SaveWritesOnlyRowsUpToTheEntryCount) {
  TempDir dir;
  MemoryTable table;
  fillTable(table, numberedEntries(5));
  table.setCell(kColPos, 1, "999");  // the offset column is not read
  NullProgress progress;
  saveToFile(dir / "out.def", table, 3, progress);
  auto entries = numberedEntries(5);
  entries.resize(3);
  EXPECT_EQ(readAll(dir / "out.def"), encode(entries));
}

TEST(DefFormat, SaveKeepsTheModeOfTheFileItReplacesAndFollowsALink) {
  SKIP_ON_WINDOWS("modes, and symbolic links need a privilege there");
  TempDir dir;
  writeAll(dir / "real.def", "old");
  fs::permissions(dir / "real.def",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real.def", dir.path() / "link.def");
  MemoryTable table;
  fillTable(table, numberedEntries(2));
  NullProgress progress;
  saveToFile(dir / "link.def", table, 2, progress);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.def"));
  EXPECT_EQ(readAll(dir / "real.def"), encode(numberedEntries(2)));
  EXPECT_EQ(fs::status(dir.path() / "real.def").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.def", "real.def"}));
#ifndef _WIN32
  // Every mode a table may have comes back as it was, its set-group-ID and sticky bits too.
  for (const ::mode_t mode : {0600, 0604, 0660, 0664, 0666, 02664, 01644}) {
    ASSERT_EQ(::chmod((dir / "real.def").c_str(), mode), 0);
    struct ::stat before {};
    ASSERT_EQ(::stat((dir / "real.def").c_str(), &before), 0);
    saveToFile(dir / "link.def", table, 2, progress);
    struct ::stat after {};
    ASSERT_EQ(::stat((dir / "real.def").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << std::oct << mode;
  }
#endif
}

TEST(DefFormat, FileWithoutWritePermissionCanBeLoaded) {
  TempDir dir;
  fs::copy_file(fixture("two-entries.def"), dir.path() / "ro.def");
  fs::permissions(dir.path() / "ro.def",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string cellText;
  // As another user than the owner, so that only read permission is granted.
  EXPECT_EQ(errorAsNobody([&] {
              MemoryTable t;
              NullProgress p;
              loadDefFile(dir / "ro.def", t, p);
              if (t.cell(kColText, 2) != "EndOfFile!") throw Exception("wrong text");
            }),
            "");
}

TEST(StrToInt, LeadingZerosNeverMakeAValidNumberInvalid) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"00000000005", 5},
      {"000000000005", 5},
      {"0000000000000000000000000000005", 5},
      {"-000000000000000000001", -1},
      {"+0000000000002147483647", 2147483647},
      {"-00000000000002147483648", INT32_MIN},
      {"000000000000", 0},
      {"-0000000000000", 0},
      {"  0000000000042", 42},
  };
  for (const auto& c : cases) EXPECT_EQ(strToInt(c.text), c.value) << c.text;
  for (const char* bad : {"00000000002147483648", "-00000000002147483649", "0000000000x",
                          "00000000000000000000099999999999"})
    EXPECT_THROW(strToInt(bad), EConvertError) << bad;
}

TEST(StrToInt, AcceptsSignedDecimalAndRefusesTheRest) {
  EXPECT_EQ(strToInt("0"), 0);
  EXPECT_EQ(strToInt("-1"), -1);
  EXPECT_EQ(strToInt("+17"), 17);
  EXPECT_EQ(strToInt("2147483647"), 2147483647);
  EXPECT_EQ(strToInt("-2147483648"), INT32_MIN);
  for (const char* bad :
       {"", "-", "abc", "1.5", "12a", "2147483648", "-2147483649", "1 2", "99999999999999999999"}) {
    try {
      strToInt(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
    }
  }
}

TEST(Progress, PercentagesRoundHalvesToEven) {
  EXPECT_EQ(roundedPercent(100, 800, 100), 12);  // 12.5
  EXPECT_EQ(roundedPercent(300, 800, 100), 38);  // 37.5
  EXPECT_EQ(roundedPercent(500, 800, 100), 62);  // 62.5
  EXPECT_EQ(roundedPercent(700, 800, 100), 88);  // 87.5
  EXPECT_EQ(roundedPercent(1, 3, 100), 33);
  EXPECT_EQ(roundedPercent(2, 3, 100), 67);
  EXPECT_EQ(roundedPercent(100, 400, 50), 12);  // 12.5
}

TEST(ErrorText, FullStopIsAddedUnlessTheTextEndsInOneOrInAnEarlierByte) {
  EXPECT_EQ(displayText("File not found"), "File not found.");
  EXPECT_EQ(displayText("I/O error 22"), "I/O error 22.");
  EXPECT_EQ(displayText("Done."), "Done.");
  EXPECT_EQ(displayText("Wow!"), "Wow!");
  EXPECT_EQ(displayText("(see above)"), "(see above)");
  EXPECT_EQ(displayText("trailing "), "trailing ");
  EXPECT_EQ(displayText("'' is not a valid integer value"), "'' is not a valid integer value.");
  EXPECT_EQ(displayText("quoted'"), "quoted'");  // 0x27 comes before the full stop
  EXPECT_EQ(displayText("dash-"), "dash-");      // 0x2D too
  EXPECT_EQ(displayText("slash/"), "slash/.");   // 0x2F comes after it
}

TEST(KeptBytes, RunStopsAtTheFirstByteALoadDropsOnEveryLengthAndMix) {
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; ++round) {
    std::string in(next() % 80, '\0');
    const std::uint32_t dropEvery = 1 + next() % 40;
    for (char& c : in) {
      const std::uint32_t r = next() >> 8;
      // Mostly kept bytes, with dropped ones (0x00..0x14) and edge values mixed in (0xFF is
      // kept, as any byte from 0x15 on).
      static const unsigned char edges[] = {0x00, 0x01, 0x14, 0x15, 0x16, 0x7F, 0x80, 0xFE, 0xFF};
      c = static_cast<char>(r % dropEvery == 0 ? edges[r % 9] : 0x15 + (r >> 4) % 0xEB);
    }
    // From every starting point, so that each run of the string is measured.
    for (std::size_t from = 0; from <= in.size(); ++from) {
      std::size_t expected = from;
      while (expected < in.size() && static_cast<unsigned char>(in[expected]) > 0x14) ++expected;
      ASSERT_EQ(keptRun(std::string_view(in).substr(from)), expected - from)
          << "round " << round << " from " << from;
    }
  }
}

TEST(DefFormat, ManyOutOfOrderAndSharedOffsetsEachFindTheirText) {
  // 2000 texts stored in one order, 6000 entries pointing at them in another, most texts
  // shared by several entries.
  const int texts = 2000, entries = 6000;
  std::uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  std::vector<std::string> text(texts);
  for (int t = 0; t < texts; ++t)
    text[t] = "text " + std::to_string(t) + std::string(next() % 9, '~');
  const std::uint32_t area = 8u * (entries + 1);
  std::vector<std::uint32_t> at(texts);
  std::string body;
  for (int t = texts - 1; t >= 0; --t) {  // stored backwards
    at[t] = area + static_cast<std::uint32_t>(body.size());
    body += text[t];
    body += '\0';
  }
  std::string file;
  putLe32(file, entries);
  putLe32(file, 0);
  std::vector<int> which(entries);
  for (int e = 0; e < entries; ++e) {
    which[e] = e < 50 ? e : static_cast<int>((next() >> 8) % texts);
    putLe32(file, static_cast<std::uint32_t>(e));
    putLe32(file, at[which[e]]);
  }
  file += body;
  TempDir dir;
  writeAll(dir / "mixed.def", file);
  Loaded l;
  load(dir / "mixed.def", l);
  ASSERT_EQ(l.count, entries);
  for (int e = 0; e < entries; ++e) {
    ASSERT_EQ(l.table.text(e + 1), text[which[e]]) << "entry " << e + 1;
    ASSERT_EQ(l.table.cell(kColPos, e + 1), std::to_string(at[which[e]]));
  }
}

namespace {

// The format read entry by entry as its rules state it, independently of the loader: the
// rows, the error that stops the load ("" if none) and the statuses shown on the way.
struct Reading {
  std::vector<Row> rows;
  std::string error;
  std::vector<std::string> statuses;
};

Reading readByTheRules(const std::string& file) {
  Reading out;
  if (file.size() < 8) {
    out.error = "Read beyond end of file";
    return out;
  }
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
  const auto le32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 |
                                     static_cast<std::uint32_t>(byte(at + 3)) << 24);
  };
  const int count = byte(0) + 256 * byte(1);
  for (int i = 1; i <= count; ++i) {
    const std::size_t rec = 8 * static_cast<std::size_t>(i);
    if (rec + 8 > file.size()) {
      out.error = "Read beyond end of file";
      return out;
    }
    const std::int32_t pos = le32(rec + 4);
    if (pos < 0) {
      // The system refuses the seek: EINVAL, on Windows its own negative seek.
#ifdef _WIN32
      out.error = "I/O error 131";
#else
      out.error = "I/O error 22";
#endif
      return out;
    }
    std::string text;
    std::size_t at = static_cast<std::size_t>(pos);
    for (;; ++at) {
      if (at >= file.size()) {
        out.error = "Read beyond end of file";
        return out;
      }
      if (file[at] == '\0') break;
      if (byte(at) > 0x14) text += file[at];
    }
    out.rows.push_back({entryNumber(i), std::to_string(le32(rec)), std::to_string(pos), text});
    if (i % 100 == 0) out.statuses.push_back("Reading string : " + entryNumber(i));
  }
  out.statuses.push_back("File loaded");
  return out;
}

}  // namespace

// Random files whose texts overlap, share offsets, come in any order, lie far apart or run long,
// hold dropped bytes anywhere, and sometimes point outside the file or are cut short.
TEST(DefFormat, RandomFilesLoadAsTheRulesSay) {
  std::mt19937 rng(7);
  const auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(rng) < p; };
  const auto below = [&](std::size_t n) {
    return static_cast<std::size_t>(std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng));
  };
  TempDir dir;
  int failed = 0, loaded = 0;
  for (int round = 0; round < 300; ++round) {
    const std::size_t areas[] = {64, 3000, 20000, 120000};
    const std::size_t area = areas[below(4)];
    const double zeros[] = {0.2, 0.005, 0.0001, 0};
    const double zero = zeros[below(4)], drop = std::vector<double>{0, 0.05, 0.6}[below(3)];
    const int count = 1 + static_cast<int>(below(area > 20000 ? 60 : 320));

    // Bytes drawn from one 32-bit number each: its top bits pick the kind, its low ones the value.
    const auto threshold = [](double p) { return static_cast<std::uint32_t>(p * 4294967295.0); };
    const std::uint32_t zeroBelow = threshold(zero), dropBelow = zeroBelow + threshold(drop);
    std::string body(area, 'x');
    for (char& c : body) {
      const std::uint32_t r = static_cast<std::uint32_t>(rng());
      if (r < zeroBelow)
        c = '\0';
      else if (r < dropBelow)
        c = static_cast<char>(1 + r % 0x14);
      else  // 0xFF among them: a load keeps it
        c = static_cast<char>(0x15 + r % 0xEB);
    }
    // About a third of the files are spoilt somewhere: an offset beyond the end or negative, a
    // last text without its 0 byte, or the file cut short.
    const bool spoilt = chance(0.35);
    if (!spoilt || chance(0.5)) body.back() = '\0';
    const std::uint32_t start = 8u * (static_cast<std::uint32_t>(count) + 1);
    std::string file;
    putLe32(file, static_cast<std::uint32_t>(count) | (chance(0.2) ? 0x12340000u : 0));
    putLe32(file, static_cast<std::uint32_t>(rng()));
    std::uint32_t previous = start;
    for (int i = 0; i < count; ++i) {
      std::uint32_t pos;
      if (chance(0.3))
        pos = previous;  // shared
      else if (chance(0.4))
        pos = std::min(previous + static_cast<std::uint32_t>(below(chance(0.5) ? 8 : 2000)),
                       start + static_cast<std::uint32_t>(area) - 1);  // rising
      else
        pos = start + static_cast<std::uint32_t>(below(area));  // anywhere
      if (spoilt && chance(0.005)) pos = start + static_cast<std::uint32_t>(area + below(3));
      if (spoilt && chance(0.003)) pos = 0x80000000u + static_cast<std::uint32_t>(below(1000));
      if (chance(0.01)) pos = static_cast<std::uint32_t>(below(start));  // inside the index
      previous = pos;
      putLe32(file, static_cast<std::uint32_t>(rng()));
      putLe32(file, pos);
    }
    file += body;
    if (spoilt && chance(0.1)) file.resize(below(file.size()));

    const Reading expected = readByTheRules(file);
    writeAll(dir / "random.def", file);
    Loaded l;
    const std::string error = errorOf([&] { load(dir / "random.def", l); });
    ASSERT_EQ(error, expected.error) << "round " << round;
    ASSERT_EQ(l.progress.statuses(), expected.statuses) << "round " << round;
    if (!error.empty()) {
      ++failed;
      continue;
    }
    ++loaded;
    ASSERT_EQ(l.count, count);
    for (int r = 1; r <= count; ++r)
      ASSERT_EQ(row(l.table, r), expected.rows[static_cast<std::size_t>(r - 1)])
          << "round " << round << " entry " << r;
  }
  // Both kinds came up often enough to matter.
  EXPECT_GT(failed, 45);
  EXPECT_GT(loaded, 150);
}

TEST(DefFormat, SaveThroughADanglingLinkCreatesTheFileItNamesAndKeepsTheLink) {
  SKIP_ON_WINDOWS("symbolic links need a privilege there");
  struct Case {
    const char* name;
    // Makes the links; returns the path to save to and the file that must come out.
    std::function<std::pair<std::string, std::string>(const TempDir&)> make;
  } cases[] = {
      {"relative, same folder",
       [](const TempDir& d) {
         fs::create_symlink("real.def", d.path() / "link.def");
         return std::pair(d / "link.def", d / "real.def");
       }},
      {"absolute, other folder",
       [](const TempDir& d) {
         fs::create_directory(d.path() / "other");
         fs::create_symlink(d.path() / "other" / "real.def", d.path() / "link.def");
         return std::pair(d / "link.def", d / "other/real.def");
       }},
      {"a chain, each link relative to its own folder",
       [](const TempDir& d) {
         fs::create_directory(d.path() / "a");
         fs::create_directory(d.path() / "b");
         fs::create_symlink("a/first.def", d.path() / "link.def");
         fs::create_symlink("../b/real.def", d.path() / "a" / "first.def");
         return std::pair(d / "link.def", d / "b/real.def");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto [path, real] = c.make(dir);
    std::vector<std::pair<std::string, std::string>> links;
    for (auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.is_symlink())
        links.emplace_back(e.path().string(), fs::read_symlink(e.path()).string());
    MemoryTable table;
    fillTable(table, numberedEntries(2));
    NullProgress progress;
    saveToFile(path, table, 2, progress);
    EXPECT_EQ(readAll(real), encode(numberedEntries(2)));
    std::size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file() && !e.is_symlink()) ++files;
    EXPECT_EQ(files, 1u);  // no temporary file left anywhere
    for (const auto& [link, to] : links) {
      EXPECT_TRUE(fs::is_symlink(link)) << link;
      EXPECT_EQ(fs::read_symlink(link), to) << link;
    }
  }
}

#ifndef _WIN32
// Linux's extended attributes and POSIX access lists; windows_files_test.cpp has Windows' own.
namespace {

// An access control list in the system's stored form: the owner may read and write, the user
// "nobody" may read, the owning group and others nothing.
std::string accessList() {
  std::string acl;
  putLe32(acl, 2);  // version
  const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    acl += static_cast<char>(tag & 0xFF);
    acl += static_cast<char>(tag >> 8);
    acl += static_cast<char>(perm & 0xFF);
    acl += static_cast<char>(perm >> 8);
    putLe32(acl, id);
  };
  entry(0x01, 6, 0xFFFFFFFF);  // owner
  entry(0x02, 4, 65534);       // nobody
  entry(0x04, 0, 0xFFFFFFFF);  // owning group
  entry(0x10, 4, 0xFFFFFFFF);  // mask
  entry(0x20, 0, 0xFFFFFFFF);  // others
  return acl;
}

std::string attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  return n < 0 ? std::string("<none>") : value.substr(0, static_cast<std::size_t>(n));
}

}  // namespace

TEST(DefFormat, SaveKeepsTheExtendedAttributesAndAccessListOfTheFileItReplaces) {
  TempDir dir;
  const std::string target = dir / "target.def";
  writeAll(target, "old");
  const std::string acl = accessList();
  if (::setxattr(target.c_str(), "user.karvo.note", "kept", 4, 0) != 0 ||
      ::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the scratch folder's file system keeps no extended attributes or lists";
  const std::string storedAcl = attribute(target, "system.posix_acl_access");
  struct stat before {};
  ::stat(target.c_str(), &before);

  MemoryTable table;
  fillTable(table, numberedEntries(2));
  NullProgress progress;
  saveToFile(target, table, 2, progress);
  EXPECT_EQ(readAll(target), encode(numberedEntries(2)));
  EXPECT_EQ(attribute(target, "user.karvo.note"), "kept");
  EXPECT_EQ(attribute(target, "system.posix_acl_access"), storedAcl);
  struct stat after {};
  ::stat(target.c_str(), &after);
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
  // Through the list alone, "nobody" may read the new file as it could the old one.
  EXPECT_EQ(errorAsNobody([&] {
              MemoryTable t;
              NullProgress p;
              loadDefFile(target, t, p);
            }),
            "");
}
#endif
