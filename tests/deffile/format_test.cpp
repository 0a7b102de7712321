#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace deffile;
using namespace testsupport;

TEST(DefFormat, TwoEntryExampleIsWrittenByteExactAndLoadsBack) {
  const fs::path dir = fs::temp_directory_path() / ("karvo-format-" + std::to_string(::getpid()));
  fs::create_directories(dir);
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
  fs::remove_all(dir);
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

TEST(DefFormat, ControlBytesAndFFAreDroppedOnLoad) {
  Loaded l;
  load(fixture("filtered-bytes.def").string(), l);
  EXPECT_EQ(l.table.cell(kColText, 1), "AB");  // 41 0D 0A 42
  EXPECT_EQ(l.table.cell(kColText, 2),
            "\x15"
            "A");                                    // 15 41: 0x15 is kept
  EXPECT_EQ(l.table.cell(kColText, 3), "AB");        // 41 FF 42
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

TEST(KeptBytes, MatchesAByteByByteFilterOnEveryLengthAndMix) {
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; ++round) {
    std::string in(next() % 80, '\0');
    const std::uint32_t dropEvery = 1 + next() % 40;
    for (char& c : in) {
      const std::uint32_t r = next() >> 8;
      // Mostly kept bytes, with dropped ones (0x01..0x14, 0xFF) and edge values mixed in.
      static const unsigned char edges[] = {0x01, 0x14, 0x15, 0x16, 0x7F, 0x80, 0xFE, 0xFF};
      c = static_cast<char>(r % dropEvery == 0 ? edges[r % 8] : 0x15 + (r >> 4) % 0xEA);
    }
    std::string expected = "prefix";
    for (char c : in) {
      const auto b = static_cast<unsigned char>(c);
      if (b > 0x14 && b < 0xFF) expected += c;
    }
    std::string out = "prefix";
    appendKeptBytes(out, in);
    ASSERT_EQ(out, expected) << "round " << round;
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
