// deftool check: what a user should know about a file before editing it.
#include "check.h"

#include <gtest/gtest.h>

#include "deftool/cli.h"
#include "support.h"
#include "tools.h"

using namespace testsupport;

namespace {

using Findings = std::vector<std::string>;

const deffile::CodePage& codePage(int number) {
  // Both tables are built once, at the first call, and live until the program ends, so the
  // returned reference stays valid. A number other than 932 gets windows-1252.
  static const deffile::CodePage western(1252), japanese(932);
  return number == 932 ? japanese : western;
}

Findings checkBytes(const TempDir& dir, const std::string& bytes, int page = 1252) {
  // Each call replaces t.def, so one folder serves a whole series of cases.
  writeAll(dir / "t.def", bytes);
  return deftool::checkFile(dir / "t.def", codePage(page));
}

// `entries` laid out as the editor writes them, then changed by `patch`.
std::string patched(const std::vector<Entry>& entries,
                    const std::function<void(std::string&)>& patch) {
  std::string b = encode(entries);
  // The patch sees the finished bytes: an 8-byte header that starts with the count, 8 bytes an
  // entry for identifier and offset, then the texts. Setting byte 2 to 1 adds 65536 to the count,
  // so 2 becomes 65538, whose low 16 bits are still 2.
  patch(b);
  return b;
}

void setLe32(std::string& b, std::size_t at, std::uint32_t v) {
  // Lowest byte first, over the four bytes already there: the string does not grow, so at + 3 must
  // lie inside it.
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

}  // namespace

TEST(Check, ACleanFileHasNoFindings) {
  TempDir dir;
  EXPECT_EQ(checkBytes(dir, encode(numberedEntries(300))), Findings{});
  // A negative identifier, an empty text and the byte 0x15, which a load keeps, are nothing to
  // report.
  EXPECT_EQ(checkBytes(dir, encode({{-1, ""}, {-1 + 2, "\x15\xfe"}, {7, "EndOfFile!"}})),
            Findings{});
}

TEST(Check, FindsWhatTheEditorWouldHideOrChange) {
  TempDir dir;
  struct Case {
    std::string name, bytes;
    // Compared as a whole list, so the order of the findings counts as well as their wording.
    Findings findings;
  } cases[] = {
      {"empty", "", {"the file is empty: the editor loads nothing from it"}},
      {"no entries",
       readAll(fixture("count-zero.def")),
       {"no end marker: no entry holds the text \"EndOfFile!\""}},
      {"header count past 16 bits",
       patched({{1, "a"}, {2, "EndOfFile!"}}, [](std::string& b) { b[2] = 1; }),
       {"the header counts 65538 entries, more than the 65535 the editor can hold: it reads 2 of "
        "them"}},
      {"end marker not last",
       encode({{1, "EndOfFile!"}, {2, "x"}, {3, "EndOfFile!"}}),
       {"the end marker \"EndOfFile!\" is entry 0001, not the last entry (0003)"}},
      {"identifiers used more than once",
       encode({{5, "a"}, {6, "b"}, {5, "c"}, {6, "d"}, {5, "EndOfFile!"}}),
       {"identifier 5 is used by 3 entries: 0001, 0003, 0005",
        "identifier 6 is used by 2 entries: 0002, 0004"}},
      {"many uses",
       [] {
         std::vector<Entry> e = numberedEntries(12);
         // Only the identifiers change, so the last entry is still the end marker and the repeated
         // identifier is the one finding. The list names ten entries and counts the other two.
         for (Entry& x : e) x.id = 9;
         return encode(e);
       }(),
       {"identifier 9 is used by 12 entries: 0001, 0002, 0003, 0004, 0005, 0006, 0007, 0008, "
        "0009, 0010 and 2 more"}},
      {"dropped bytes",
       encode({{1, "A\r\nB"},
               {2,
                "\x15"
                "A"},
               {3, "A\xff"},
               {4, "EndOfFile!"}}),
       // 0xFF is kept: it is a letter in most code pages (я in windows-1251, ÿ in windows-1252),
       // so entry 0003 loses nothing.
       {"entry 0001 (identifier 1) holds 2 bytes that a load drops, so a save from the editor "
        "loses them"}},
      {"bytes that are no character",
       encode({{1, "a\x81"}, {2, "b"}, {3, "\x90\x9d"}, {4, "EndOfFile!"}}),
       {"2 entries hold bytes that are no character of windows-1252 (0001, 0003): the editor "
        "keeps them but can only show them as stand-ins; is the table in another code page?"}},
      // Texts at 40, 32 and 40 again; a stray byte at 39 between them.
      {"shared, out of order, unused",
       readAll(fixture("shared-texts.def")),
       {"no end marker: no entry holds the text \"EndOfFile!\"",
        "1 entry shares its text with an earlier entry (first: entry 0003 with entry 0001); a "
        "save writes each text apart: 51 bytes against 46 now",
        "texts lie out of entry order: 1 entry's text starts before the text of the entry above "
        "(first: entry 0002); a save puts them in order",
        "1 byte of the text area belongs to no entry (first at offset 39); a save drops them"}},
      // Entry 2 points into the middle of entry 1's text, and entry 3 into the header.
      {"overlapping texts",
       patched({{1, "Hello world"}, {2, "x"}, {3, "EndOfFile!"}},
               [](std::string& b) {
                 // Three entries put the first text at 8 * (3 + 1) = 32. Entry 2's index record is
                 // at 16 and its offset field at 20; 32 + 6 is the "w" of "world".
                 setLe32(b, 20, 32 + 6);
                 // Entry 3's offset field is at 28. Offset 4 is the header's second half, a 0
                 // byte, so its text is empty and the end marker is lost. A save would take 32 +
                 // 12 + 6 + 1 = 51 bytes; the old texts of entries 2 and 3, 2 + 11 bytes from 44
                 // on, belong to no entry.
                 setLe32(b, 28, 4);
               }),
       {"no end marker: no entry holds the text \"EndOfFile!\"",
        "1 entry shares its text with an earlier entry (first: entry 0002 with entry 0001); a "
        "save writes each text apart: 51 bytes against 57 now",
        "texts lie out of entry order: 1 entry's text starts before the text of the entry above "
        "(first: entry 0003); a save puts them in order",
        "1 entry's text starts inside the header or index (first: entry 0003, at offset 4)",
        "13 bytes of the text area belong to no entry (first at offset 44); a save drops them"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checkBytes(dir, c.bytes), c.findings);
  }
}

// A Japanese table checked in its own code page, and a Western one checked as if it were
// Japanese: its accented letters are lead bytes without their trail bytes.
TEST(Check, BytesThatAreNoCharacterOfTheCodePage) {
  TempDir dir;
  // The trail byte 0x5c is a backslash when it stands alone, so the check has to read these texts
  // in pairs.
  const std::string japanese =
      encode({{1, "\x93\xc7\x82\xdd"}, {2, "\x83\x5c"}, {3, "EndOfFile!"}});
  EXPECT_EQ(checkBytes(dir, japanese, 932), Findings{});
  EXPECT_EQ(
      checkBytes(dir, encode({{1, "caf\xe9"}, {2, "\x82\xa0 \x87\x90"}, {3, "EndOfFile!"}}), 932),
      Findings{"2 entries hold bytes that are no character of windows-932 (0001, 0002): the "
               "editor keeps them but can only show them as stand-ins; is the table in "
               "another code page?"});
  writeAll(dir / "ja.def", japanese);
  writeAll(dir / "fr.def", encode({{1, "caf\xe9"}, {2, "EndOfFile!"}}));
  // The option has to win over the C locale, in which deftoolCommand runs the program and whose
  // code page is windows-1252.
  EXPECT_EQ(run(dir, deftoolCommand("check --code-page 932 ja.def")).exitCode, 0);
  // Without this locale on the system the rest is left out, and the test still passes on what came
  // before.
  if (!runsIn("ja_JP.UTF-8")) return;
  // No option here: the code page has to come from the locale.
  EXPECT_EQ(run(dir, deftoolCommand("check ja.def", "ja_JP.UTF-8")).exitCode, 0);
  const Ran r = run(dir, deftoolCommand("check fr.def", "ja_JP.UTF-8"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            "1 entry holds bytes that are no character of windows-932 (0001): the editor keeps "
            "them but can only show them as stand-ins; is the table in another code page?\n");
}

TEST(Check, EntriesInsideOneLongTextEachHaveTheirOwnFindings) {
  TempDir dir;
  // n entries at rising offsets inside one text of n bytes, a dropped byte at its end.
  const std::uint32_t n = 3000;
  // Built by hand because encode lays each text out apart, and here the entries must share one.
  std::string b;
  putLe32(b, n);
  putLe32(b, 0);
  const std::uint32_t start = 8u * (n + 1);
  for (std::uint32_t i = 0; i < n; ++i) {
    putLe32(b, i);
    // Entry i starts i bytes into the text, so the offsets rise and nothing is reported as out of
    // order.
    putLe32(b, start + i);
  }
  b.append(n, 'x');
  // The one byte a load drops. It lies behind the last entry's start, so it is part of every
  // entry's text.
  b += "\x01";
  b += '\0';
  const Findings f = checkBytes(dir, b);
  // One finding for the missing end marker, n for the dropped byte, one an entry, and one for the
  // shared text.
  ASSERT_EQ(f.size(), n + 2);
  EXPECT_EQ(f[0], "no end marker: no entry holds the text \"EndOfFile!\"");
  EXPECT_EQ(f[1],
            "entry 0001 (identifier 0) holds 1 byte that a load drops, so a save from the "
            "editor loses it");
  // The missing end marker is f[0], so the entry numbered k has its finding at f[k]. The last
  // entry holds a single "x" before the dropped byte.
  EXPECT_EQ(f[n],
            "entry 3000 (identifier 2999) holds 1 byte that a load drops, so a save from "
            "the editor loses it");
  // Entry i (from 0) keeps n - i bytes and its 0 byte.
  const std::uint64_t saved = start + std::uint64_t{n} * (n + 1) / 2 + n;
  // The index ends at 24008; the kept bytes are 3000 + 2999 + ... + 1 = 4501500, and 3000 zero
  // bytes end the texts: 4528508 in all, against 27010 in the file. The first entry is the one
  // shared with, so 2999 are counted.
  EXPECT_EQ(f[n + 1],
            "2999 entries share their text with an earlier entry (first: entry 0002 "
            "with entry 0001); a save writes each text apart: " +
                std::to_string(saved) + " bytes against " + std::to_string(b.size()) + " now");
}

TEST(Check, TheCommandPrintsFindingsAndExitsWithOneIfAny) {
  TempDir dir;
  writeAll(dir / "clean.def", encode(numberedEntries(3)));
  // The second entry is the end marker, so the repeated identifier is the only finding.
  writeAll(dir / "twice.def", encode({{4, "a"}, {4, "EndOfFile!"}}));
  struct Case {
    std::string args;
    // 0 is no finding, 1 is findings on standard output or a file that could not be read, told on
    // standard error, and 2 is a wrong command line.
    int exitCode;
    std::string out, err;
  } cases[] = {
      {"check clean.def", 0, "", ""},
      {"check twice.def", 1, "identifier 4 is used by 2 entries: 0001, 0002\n", ""},
      {"check " + quoted(fixture("five-bytes.def").string()), 1, "",
       fixture("five-bytes.def").string() + ": Read beyond end of file.\n"},
      {"check missing.def", 1, "", "missing.def: File not found.\n"},
      {"check", 2, "",
       "deftool: check takes FILE.def, but no file was given\nTry 'deftool --help' for more "
       "information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The command runs inside the folder, so the files can be named without a path, and the
    // messages repeat the names as given.
    const Ran r = run(dir, deftoolCommand(c.args));
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// A sparse file is checked from what it holds, not its apparent size: a table followed by a
// hole up to 64 GiB (past what memory could take) has its hole found as unused bytes.
TEST(Check, ASparseFileIsCheckedFromItsData) {
  TempDir dir;
  const std::string table = encode(numberedEntries(3));
  writeAll(dir / "sparse.def", table);
  // Widened before the shift, as 64 << 30 does not fit in an int.
  const std::uint64_t size = std::uint64_t{64} << 30;
  std::error_code ec;
  // Growing the file fills it with zero bytes that need no space where the file system supports
  // holes.
  fs::resize_file(dir / "sparse.def", size, ec);
  if (ec) GTEST_SKIP() << "this file system holds no sparse file of 64 GiB: " << ec.message();
  // checkFile is called directly, since checkBytes would need the whole content in memory.
  const Findings f = deftool::checkFile(dir / "sparse.def", codePage(1252));
  ASSERT_EQ(f.size(), 1u);
  // The finding opens with the number of unused bytes. Everything behind the table must be
  // counted, so the text up to the first blank is the full size less the table's.
  EXPECT_EQ(f[0].substr(0, f[0].find(' ')), std::to_string(size - table.size())) << f[0];
}
