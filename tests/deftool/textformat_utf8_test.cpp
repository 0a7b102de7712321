// The readable text form: dump --utf8 and build --utf8, in the code page of the locale or the
// one --code-page names.
#include <gtest/gtest.h>

#include "deffile/codepage.h"
#include "support.h"
#include "textformat.h"
#include "tools.h"

using namespace deffile;
using namespace testsupport;

namespace {
const CodePage& western() {
  static const CodePage page(1252);
  return page;
}
const CodePage& japanese() {
  static const CodePage page(932);
  return page;
}
}  // namespace

TEST(TextFormatUtf8, EscapesOnlyBackslashControlsAndBytesWithoutACharacter) {
  EXPECT_EQ(deftool::escape("caf\xe9 \x80 \x9c \xff", &western()),
            "caf\xc3\xa9 \xe2\x82\xac \xc5\x93 \xc3\xbf");
  EXPECT_EQ(deftool::escape("a\\b\tc\rd\ne\x15\x7f", &western()), "a\\\\b\\tc\\rd\\ne\\x15\\x7f");
  // The bytes the code page leaves undefined have no character to show.
  EXPECT_EQ(deftool::escape("\x81\x8d\x8f\x90\x9d", &western()), "\\x81\\x8d\\x8f\\x90\\x9d");
  // A pair whose trail byte is a backslash is one character; a lead byte without its trail
  // byte, and each byte of a pair the code page writes otherwise, are none.
  EXPECT_EQ(deftool::escape("\x83\x5c\\", &japanese()), "\xe3\x82\xbd\\\\");
  EXPECT_EQ(deftool::escape("\x82 \x87\x90\x82", &japanese()), "\\x82 \\x87\\x90\\x82");
}

TEST(TextFormatUtf8, UnescapeUndoesEscapeForEveryByteButZero) {
  for (const CodePage* cp : {&western(), &japanese()}) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    // Every lead byte before every trail byte.
    for (int lead = 0x81; lead < 256; ++lead)
      for (int trail = 0x40; trail < 256; trail += 3) {
        all += static_cast<char>(lead);
        all += static_cast<char>(trail);
      }
    const std::string escaped = deftool::escape(all, cp);
    EXPECT_EQ(escaped.find('\t'), std::string::npos);
    EXPECT_EQ(escaped.find('\n'), std::string::npos);
    EXPECT_EQ(deftool::unescape(escaped, cp), all) << cp->name();
  }
  // \xHH is the byte of the code page, whatever the characters around it.
  EXPECT_EQ(deftool::unescape("\\xe9\xc3\xa9\\x80", &western()), "\xe9\xe9\x80");
  EXPECT_EQ(deftool::unescape("\\x83\\\\", &japanese()), "\x83\\");
}

TEST(TextFormatUtf8, RefusesWhatIsNotUtf8OrNotInTheCodePage) {
  EXPECT_EQ(errorOf([] { deftool::unescape("ab\xce\xa9", &western()); }),
            "'ab\xce\xa9': '\xce\xa9' (U+03A9) is not in windows-1252");
  // What is no UTF-8 is quoted as its bytes, so that the message is UTF-8.
  EXPECT_EQ(errorOf([] { deftool::unescape("caf\xe9", &western()); }),
            "'caf\\xe9': malformed UTF-8 at byte 3");
  EXPECT_EQ(errorOf([] { deftool::unescape("\\t\xe9", &western()); }),
            "'\\t\\xe9': malformed UTF-8 at byte 2");
  EXPECT_EQ(errorOf([] { deftool::unescape("\\q", &western()); }),
            "'\\q' is not a valid escaped text");
  EXPECT_EQ(errorOf([] { deftool::unescape("\xc3\xa9", &japanese()); }),
            "'\xc3\xa9': '\xc3\xa9' (U+00E9) is not in windows-932");
}

TEST(TextFormatUtf8, DumpThenBuildGivesBackTheSameBytes) {
  TempDir dir;
  std::string kept;
  for (int b = 0x15; b <= 0xFF; ++b) kept += static_cast<char>(b);
  const std::string original = encode({{-1, kept},
                                       {0, ""},
                                       {7,
                                        "Fran\xe7"
                                        "ais \x80 \\x41"},
                                       {8, "EndOfFile!"}});
  writeAll(dir / "in.def", original);

  const Ran dump = run(dir, deftoolCommand("dump in.def --utf8"));
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_EQ(dump.err, "");
  EXPECT_NE(dump.out.find("0003\t7\t"), std::string::npos);
  EXPECT_NE(dump.out.find("Fran\xc3\xa7"
                          "ais \xe2\x82\xac \\\\x41\n"),
            std::string::npos);
  writeAll(dir / "dump.txt", dump.out);

  const Ran build = run(dir, deftoolCommand("build --utf8 dump.txt out.def"));
  ASSERT_EQ(build.exitCode, 0) << build.err;
  EXPECT_EQ(build.out + build.err, "");
  EXPECT_EQ(readAll(dir / "out.def"), original);

  // Read as bytes, the same lines give other texts: the two forms are not mixed up.
  ASSERT_EQ(run(dir, deftoolCommand("build dump.txt bytes.def")).exitCode, 0);
  EXPECT_NE(readAll(dir / "bytes.def"), original);

  writeAll(dir / "bad.txt", "0001\t1\t0\t\xce\xa9\n");
  const Ran bad = run(dir, deftoolCommand("build --utf8 bad.txt bad.def"));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "bad.txt:1: '\xce\xa9': '\xce\xa9' (U+03A9) is not in windows-1252.\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.def"));
  EXPECT_EQ(run(dir, deftoolCommand("dump --utf8")).exitCode, 2);
  EXPECT_EQ(run(dir, deftoolCommand("dump --utf8=yes in.def")).exitCode, 2);
}

// A Russian table (windows-1251) and a Japanese one (windows-932) read as their translators
// read them: in the code page of their locale, or of --code-page wherever it stands.
TEST(TextFormatUtf8, TheLocaleOrCodePageOptionGivesTheCodePage) {
  TempDir dir;
  // "Загрузить", and "я" (0xFF, which a load keeps).
  writeAll(dir / "ru.def", encode({{1, "\xc7\xe0\xe3\xf0\xf3\xe7\xe8\xf2\xfc"}, {2, "\xff"}}));
  // "読み込み", "ソ" (its trail byte a backslash), and a lead byte alone at the end.
  writeAll(dir / "ja.def", encode({{1, "\x93\xc7\x82\xdd\x8d\x9e\x82\xdd"}, {2, "\x83\x5c\x82"}}));
  const std::string russian = "0001\t1\t24\tЗагрузить\n0002\t2\t34\tя\n";
  const std::string japanese = "0001\t1\t24\t読み込み\n0002\t2\t33\tソ\\x82\n";
  struct Case {
    std::string command, locale, out;
  } cases[] = {
      {"dump --utf8 ru.def", "ru_RU.UTF-8", russian},
      {"dump --utf8 ja.def", "ja_JP.UTF-8", japanese},
      {"dump --utf8 ru.def --code-page 1251", "C", russian},
      {"dump --code-page=cp1251 --utf8 ru.def", "ja_JP.UTF-8", russian},
      {"dump --utf8 --code-page Windows-932 ja.def", "ru_RU.UTF-8", japanese},
      // Western, as the C locale's code page reads it.
      {"dump --utf8 ru.def", "C", "0001\t1\t24\tÇàãðóçèòü\n0002\t2\t34\tÿ\n"},
  };
  for (const Case& c : cases) {
    if (!runsIn(c.locale)) continue;
    const Ran r = run(dir, deftoolCommand(c.command, c.locale));
    EXPECT_EQ(r.exitCode, 0) << c.command << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.command << " in " << c.locale;
  }
#ifndef _WIN32
  // LC_ALL before LC_CTYPE before LANG, the first that is set and not empty.
  const std::string deftool = deftoolCommand("dump --utf8 ja.def", "");
  EXPECT_EQ(run(dir, "LC_CTYPE=ja_JP.UTF-8 LANG=ru_RU.UTF-8 " + deftool).out, japanese);
  EXPECT_EQ(run(dir, "LC_CTYPE= LANG=ja_JP.UTF-8 " + deftool).out, japanese);
#endif

  // Each comes back from its dump in its own code page.
  for (const auto& [name, locale] : {std::pair{"ru", "ru_RU.UTF-8"}, {"ja", "ja_JP.UTF-8"}}) {
    if (!runsIn(locale)) continue;
    const std::string table = std::string(name) + ".def";
    const Ran dump = run(dir, deftoolCommand("dump --utf8 " + table, locale));
    writeAll(dir / "dump.txt", dump.out);
    ASSERT_EQ(run(dir, deftoolCommand("build --utf8 dump.txt out.def", locale)).exitCode, 0);
    EXPECT_EQ(readAll(dir / "out.def"), readAll(dir / table)) << name;
  }
  // A Cyrillic letter has no byte in windows-1252.
  writeAll(dir / "dump.txt", russian);
  const Ran western = run(dir, deftoolCommand("build --utf8 dump.txt out.def"));
  EXPECT_EQ(western.exitCode, 1);
  EXPECT_EQ(western.err, "dump.txt:1: 'Загрузить': '\xd0\x97' (U+0417) is not in windows-1252.\n");
}

// A letter the code page has no byte for goes in as the converter writes it: in windows-1258 a
// Vietnamese letter as its base and a combining mark (Ã: A and U+0303, 0xDE), whatever the
// letters around it, never as the base alone; a letter the page has as its own byte.
TEST(TextFormatUtf8, ALetterThePageLacksGoesInAsItsBaseAndItsMark) {
  TempDir dir;
  const struct Case {
    int codePage;
    std::string utf8, bytes;
  } cases[] = {
      {1258, "Ã Ñ Õ ã", "A\xde \xd1 O\xde a\xde"},
      {1258, "ÃÕã",
       "A\xdeO\xde"
       "a\xde"},
      // Behind a run of ASCII long enough to be taken sixteen bytes at a time.
      {1258, "The quick brown fox: Ã Ñ Õ ã", "The quick brown fox: A\xde \xd1 O\xde a\xde"},
      {1258, "Tiếng Việt", "Ti\xea\xecng Vi\xea\xf2t"},  // ế: ê and U+0301, ệ: ê and U+0323
      {1258, "ấ á à", "\xe2\xec \xe1 \xe0"},
      {932, "¥100 〜",
       "\x5c"
       "100 \x81\x60"},
  };
#ifdef _WIN32
  // Windows' converter writes no look-alike ("best fit" is off): there windows-932 refuses "¥".
  const int codePages[] = {1258};
#else
  const int codePages[] = {1258, 932};
#endif
  for (const int codePage : codePages) {
    std::string lines;
    std::vector<const Case*> rows;
    for (const Case& c : cases)
      if (c.codePage == codePage) {
        rows.push_back(&c);
        const int row = static_cast<int>(rows.size());
        lines += entryNumber(row) + "\t" + std::to_string(row) + "\t0\t" + c.utf8 + "\n";
      }
    writeAll(dir / "in.txt", lines);
    const std::string command =
        "build --utf8 --code-page " + std::to_string(codePage) + " in.txt out.def";
    const Ran r = run(dir, deftoolCommand(command));
    ASSERT_EQ(r.exitCode, 0) << command << ": " << r.err;
    MemoryTable table;
    NullProgress progress;
    loadDefFile(dir / "out.def", table, progress);
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(table.cell(kColText, static_cast<int>(i) + 1), rows[i]->bytes)
          << "windows-" << codePage << ": " << rows[i]->utf8;
  }
}

TEST(TextFormatUtf8, AnUnknownCodePageIsRefusedByName) {
  TempDir dir;
  // An empty word on the command line
#ifdef _WIN32
  const std::string emptyWord = "\"\"";
#else
  const std::string emptyWord = "''";
#endif
  writeAll(dir / "in.def", encode({{1, "a"}}));
  for (const std::string& args : std::vector<std::string>{
           "dump --code-page koi8-r in.def", "dump in.def --code-page=65001 --utf8",
           // A code page is named by its number as Windows writes it, never with a zero before.
           "dump --code-page 0932 in.def", "dump --code-page windows-0874 in.def",
           "check --code-page cp01251 in.def", "build --code-page utf-8 in.txt out.def",
           "check --code-page 1249 in.def", "export-po in.def out.po --code-page cp1259",
           "import-po in.def in.po out.def --code-page " + emptyWord}) {
    const Ran r = run(dir, deftoolCommand(args));
    EXPECT_EQ(r.exitCode, 2) << args;
    const std::string name = args.substr(args.find("--code-page") + 12);
    const std::string shown =
        name.substr(0, name.find(' ')) == emptyWord ? "" : name.substr(0, name.find(' '));
    EXPECT_EQ(r.err, "deftool: '" + shown +
                         "' is not a code page deftool knows: give one of 874, 1250 to 1258, 932, "
                         "936, 949 and 950, as 1251, cp1251 or windows-1251\n")
        << args;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.def"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out.po"));
  // Given twice, or with no name, it is wrong usage.
  EXPECT_EQ(run(dir, deftoolCommand("dump --code-page 1251 --code-page 1252 in.def")).exitCode, 2);
  EXPECT_EQ(run(dir, deftoolCommand("dump in.def --code-page")).exitCode, 2);
}
