// The readable text form: dump --utf8 and build --utf8.
#include <gtest/gtest.h>

#include "support.h"
#include "textformat.h"
#include "tools.h"

using namespace deffile;
using namespace testsupport;

TEST(TextFormatUtf8, EscapesOnlyBackslashAndControls) {
  // With true, a byte goes through the code page to its character and out as UTF-8. 0x80 is the
  // euro sign, U+20AC, and takes three bytes; 0xe9 is U+00E9 and takes two.
  EXPECT_EQ(deftool::escape("caf\xe9 \x80 \x9c \xff", true),
            "caf\xc3\xa9 \xe2\x82\xac \xc5\x93 \xc3\xbf");
  EXPECT_EQ(deftool::escape("a\\b\tc\rd\ne\x15\x7f", true), "a\\\\b\\tc\\rd\\ne\\x15\\x7f");
  // The bytes the code page leaves undefined stand for controls: escaped too.
  EXPECT_EQ(deftool::escape("\x81\x8d\x8f\x90\x9d", true), "\\x81\\x8d\\x8f\\x90\\x9d");
}

TEST(TextFormatUtf8, UnescapeUndoesEscapeForEveryByteButZero) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string escaped = deftool::escape(all, true);
  // A raw tab or line feed would be read back as the end of a column or of a line.
  EXPECT_EQ(escaped.find('\t'), std::string::npos);
  EXPECT_EQ(escaped.find('\n'), std::string::npos);
  EXPECT_EQ(deftool::unescape(escaped, true), all);
  // \xHH is the byte of the code page, whatever the characters around it.
  EXPECT_EQ(deftool::unescape("\\xe9\xc3\xa9\\x80", true), "\xe9\xe9\x80");
}

TEST(TextFormatUtf8, RefusesWhatIsNotUtf8OrNotInTheCodePage) {
  // Good UTF-8 is not enough: the character must also have a byte in the code page to become.
  EXPECT_EQ(errorOf([] { deftool::unescape("ab\xce\xa9", true); }),
            "'ab\xce\xa9': '\xce\xa9' (U+03A9) is not in the code page");
  // 0xe9 opens a three-byte sequence that the text's end cuts off. Bytes are counted from 0, so it
  // is byte 3.
  EXPECT_EQ(errorOf([] { deftool::unescape("caf\xe9", true); }),
            "'caf\xe9': malformed UTF-8 at byte 3");
  EXPECT_EQ(errorOf([] { deftool::unescape("\\q", true); }), "'\\q' is not a valid escaped text");
}

TEST(TextFormatUtf8, DumpThenBuildGivesBackTheSameBytes) {
  TempDir dir;
  std::string kept;
  // Lower bytes such as CR and LF are left out because a load drops them, and the file could not
  // come back the same.
  for (int b = 0x15; b <= 0xFE; ++b) kept += static_cast<char>(b);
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
  // The backslash is doubled, or build would read \x41 as the letter A. The literal is split
  // because the "a" of "ais" would count as another hex digit.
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
  EXPECT_EQ(bad.err, "'\xce\xa9': '\xce\xa9' (U+03A9) is not in the code page.\n");
  // The bad character must stop build before it leaves an output file.
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.def"));
  // Status 2 is for a wrong command line, here no file and then a value given to --utf8; bad data
  // gives 1.
  EXPECT_EQ(run(dir, deftoolCommand("dump --utf8")).exitCode, 2);
  EXPECT_EQ(run(dir, deftoolCommand("dump --utf8=yes in.def")).exitCode, 2);
}
