// deftool: the text form of a table, and the dump / build commands of the built program.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support.h"
#include "textformat.h"
#include "tools.h"

namespace fs = std::filesystem;
using namespace deffile;
using namespace testsupport;

namespace {

std::string line(const StringTable& table, int row) {
  std::string out;
  deftool::appendLine(out, table, row, nullptr, SIZE_MAX, [](std::string&) {});
  return out;
}

}  // namespace

TEST(TextFormat, EscapesOnlyWhatIsNotPlainPrintable) {
  EXPECT_EQ(deftool::escape("plain text ~!"), "plain text ~!");
  EXPECT_EQ(deftool::escape("a\\b\tc\rd\ne"), "a\\\\b\\tc\\rd\\ne");
  EXPECT_EQ(deftool::escape(std::string("\x01\x15\x1f\x7f\x80\xe9\xff", 7)),
            "\\x01\\x15\\x1f\\x7f\\x80\\xe9\\xff");
}

TEST(TextFormat, UnescapeUndoesEscapeForEveryByteButZero) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string escaped = deftool::escape(all);
  EXPECT_EQ(escaped.find('\t'), std::string::npos);
  EXPECT_EQ(escaped.find('\n'), std::string::npos);
  EXPECT_EQ(deftool::unescape(escaped), all);
  EXPECT_EQ(deftool::unescape("\\x4A\\x4a"), "JJ");  // either case is read
}

TEST(TextFormat, MalformedEscapesAndZeroBytesAreRefused) {
  for (const std::string& bad : std::vector<std::string>{"\\", "end\\", "\\q", "\\x4", "\\xg0",
                                                         "\\x00", std::string("a\0b", 3)}) {
    EXPECT_THROW(deftool::unescape(bad), EConvertError) << deftool::escape(bad);
  }
}

TEST(TextFormat, LinesCarryNumberIdOffsetAndText) {
  MemoryTable table;
  NullProgress progress;
  loadDefFile(fixture("filtered-bytes.def").string(), table, progress);
  EXPECT_EQ(line(table, 2), "0002\t2\t45\t\\x15A\n");
  EXPECT_EQ(line(table, 4), "0004\t4\t52\t\\xfe\\x7f\n");
}

TEST(TextFormat, ParseFillsIdsAndTextsAndIgnoresNumbersAndOffsets) {
  MemoryTable table;
  const std::int32_t n =
      deftool::parseLines("x\t-1\ty\ttab\\there\r\n\n0002\t7\t0\tsecond\tpart\n", table);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(table.rowCount(), 3);
  EXPECT_EQ(table.cell(kColNumber, 1), "0001");
  EXPECT_EQ(table.cell(kColId, 1), "-1");
  EXPECT_EQ(table.cell(kColText, 1), "tab\there");
  EXPECT_EQ(table.cell(kColText, 2), "second\tpart");
  EXPECT_EQ(table.cell(kColPos, 2), "");
}

TEST(TextFormat, ParseRefusesBadLines) {
  MemoryTable table;
  EXPECT_EQ(errorOf([&] { deftool::parseLines("0001\t1\tno text column\n", table); }),
            "'0001\t1\tno text column' is not a valid table line");
  EXPECT_EQ(errorOf([&] { deftool::parseLines("0001\tone\t0\ttext\n", table); }),
            "'one' is not a valid integer value");
  EXPECT_EQ(errorOf([&] { deftool::parseLines("0001\t1\t0\tbad\\q\n", table); }),
            "'bad\\q' is not a valid escaped text");
}

TEST(DefTool, DumpThenBuildGivesBackTheSameBytes) {
  TempDir dir;
  // Texts of every kept byte (0xFF too: it is a letter in most code pages, and a load keeps
  // it), backslashes and the end marker; ids of both signs.
  std::vector<Entry> entries;
  std::string kept;
  for (int b = 0x15; b <= 0xFF; ++b) kept += static_cast<char>(b);
  entries.push_back({-1, kept});
  entries.push_back({0, ""});
  entries.push_back({2147483647, "back\\slash \\x41 \\n"});
  for (int i = 0; i < 300; ++i) entries.push_back({i * 7 - 1000, "entry " + std::to_string(i)});
  entries.push_back({-2147483647 - 1, "EndOfFile!"});
  const std::string original = encode(entries);
  writeAll(dir / "in.def", original);

  const Ran dump = run(dir, deftoolCommand("dump " + quoted(dir / "in.def")));
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_EQ(dump.err, "");
  EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), static_cast<long>(entries.size()));
  EXPECT_EQ(dump.out.substr(0, dump.out.find('\n')), "0001\t-1\t2440\t" + deftool::escape(kept));
  writeAll(dir / "dump.tsv", dump.out);

  const Ran build =
      run(dir, deftoolCommand("build " + quoted(dir / "dump.tsv") + " " + quoted(dir / "out.def")));
  ASSERT_EQ(build.exitCode, 0) << build.err;
  EXPECT_EQ(build.out + build.err, "");
  EXPECT_EQ(readAll(dir / "out.def"), original);
}

TEST(DefTool, DumpOfAnEmptyFilePrintsNothing) {
  TempDir dir;
  const Ran r = run(dir, deftoolCommand("dump " + quoted(fixture("empty.def").string())));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// Each error names the file it is about, as the command line named it, and a bad line of a
// table's text its line; what it quotes is shown in whole characters, whatever the file holds.
TEST(DefTool, FailuresNameTheirFileAndLineAndEndWithAFullStop) {
  TempDir dir;
  const std::string five = fixture("five-bytes.def").string(),
                    negative = fixture("negative-offset.def").string();
  writeAll(dir / "good.tsv", "0001\t1\t0\tHi\n");
  writeAll(dir / "bad.tsv", "0001\t1\t0\tfine\n\n0003\t7x0\t0\ttext\n");
  writeAll(dir / "tabs.tsv", "0001\t1\ttext\n");
  writeAll(dir / "escape.tsv", "0001\t1\t0\tbad \\q\n");
  // A program, not a text: bytes of every kind, a 0 byte among them.
  writeAll(dir / "binary.tsv", std::string("\x7f"
                                           "ELF\x02\x01\t\xff\xfe\x80",
                                           10) +
                                   std::string(1, '\0'));
  writeAll(dir / "latin.tsv", "0001\t1\t0\tcaf\xe9 \\q\n");
  writeAll(dir / "out.def", "kept");
  struct Case {
    std::string args, err;
  } cases[] = {
      {"dump missing.def", "missing.def: File not found.\n"},
      {"dump " + quoted(five), five + ": Read beyond end of file.\n"},
#ifdef _WIN32
      {"dump " + quoted(negative), negative + ": I/O error 131.\n"},
#else
      {"dump " + quoted(negative), negative + ": I/O error 22.\n"},
#endif
      {"build missing.tsv out.def", "missing.tsv: File not found.\n"},
      {"build . out.def", ".: File access denied.\n"},
      {"build good.tsv no/such/folder/out.def", "no/such/folder/out.def: Invalid filename.\n"},
      {"build bad.tsv out.def", "bad.tsv:3: '7x0' is not a valid integer value.\n"},
      {"build tabs.tsv out.def", "tabs.tsv:1: '0001\t1\ttext' is not a valid table line.\n"},
      {"build escape.tsv out.def", "escape.tsv:1: 'bad \\q' is not a valid escaped text.\n"},
      {"build binary.tsv out.def",
       "binary.tsv:1: a 0 byte, which no text file holds (is it a table written by deftool "
       "dump?)\n"},
      // Bytes of a code page are shown as such, not as characters they would not be.
      {"build latin.tsv out.def", "latin.tsv:1: 'caf\\xe9 \\q' is not a valid escaped text.\n"},
      {"check missing.def", "missing.def: File not found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Ran r = run(dir, deftoolCommand(c.args));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(readAll(dir / "out.def"), "kept");
  }
}

#ifndef _WIN32  // no pipes in Windows' file system
// A pipe, named or made by the shell, is read as standard input is: to its end, once its writer
// writes. What is no file and no pipe is still refused at once.
TEST(DefTool, PipesAreReadAsStandardInputIs) {
  TempDir dir;
  writeAll(dir / "in.def", encode({{1, "Hi"}, {2, "EndOfFile!"}}));
  const std::string want = run(dir, deftoolCommand("dump in.def")).out;
  ASSERT_EQ(want, "0001\t1\t24\tHi\n0002\t2\t27\tEndOfFile!\n");
  ASSERT_EQ(::mkfifo((dir / "pipe.def").c_str(), 0666), 0);
  // Each within a time limit (status 124 past it): a reader waiting for ever fails.
  const std::string d = "timeout 10 env " + deftoolCommand("");
  for (const std::string& command :
       {"{ cat in.def >pipe.def & } && " + d + "dump pipe.def",
        "/bin/bash -c \"" + d + "dump <(cat in.def)\"", "cat in.def | " + d + "dump -",
        d + "dump - <in.def", d + "dump /dev/stdin <in.def",
        "cat in.def | " + d + "dump /dev/stdin"}) {
    SCOPED_TRACE(command);
    const Ran r = run(dir, command);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, want);
  }
  const Ran device = run(dir, d + "dump /dev/zero");
  EXPECT_EQ(device.exitCode, 1);
  EXPECT_EQ(device.err, "/dev/zero: File access denied.\n");
}
#endif

// "-" is standard input where a command reads a file and standard output where it writes one:
// each command gives what it gives with files.
TEST(DefTool, AHyphenIsStandardInputOrOutput) {
  TempDir dir;
  writeAll(dir / "in.def", encode({{1, "Hello"}, {2, "Caf\xe9"}, {1, "dup"}, {3, "EndOfFile!"}}));
  writeAll(dir / "in.tsv", "0001\t1\t0\tHello\n0002\t2\t0\tCaf\\xe9\n");
  writeAll(dir / "in.po", "msgctxt \"1\"\nmsgid \"Hello\"\nmsgstr \"Bonjour\"\n");
  const std::string epoch =
#ifdef _WIN32
      "set SOURCE_DATE_EPOCH=0&& ";
#else
      "SOURCE_DATE_EPOCH=0 ";
#endif
  const struct Case {
    std::string withFiles, output;  // the command with files, and the file it writes
    std::string withHyphen, input;  // the command with "-", and what it reads there
  } cases[] = {
      {"dump in.def", "", "dump -", "in.def"},
      {"dump --utf8 --diff in.def", "", "dump --diff --utf8 -", "in.def"},
      {"check in.def", "", "check -", "in.def"},
      {"build in.tsv out.def", "out.def", "build - out.def", "in.tsv"},
      {"build in.tsv out.def", "out.def", "build in.tsv -", ""},
      {"import-po in.def in.po out.def", "out.def", "import-po in.def - out.def", "in.po"},
      {"import-po in.def in.po out.def", "out.def", "import-po - in.po out.def", "in.def"},
      {"import-po in.def in.po out.def", "out.def", "import-po in.def in.po -", ""},
      {epoch + deftoolCommand("export-po in.def out.po"), "out.po",
       epoch + deftoolCommand("export-po in.def -"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withHyphen);
    const auto command = [](const std::string& args) {
      return args.find("deftool") != std::string::npos ? args : deftoolCommand(args);
    };
    const Ran files = run(dir, command(c.withFiles));
    const std::string wrote = c.output.empty() ? files.out : readAll(dir / c.output);
    if (!c.output.empty()) fs::remove(dir / c.output);
    const Ran hyphen = run(dir, command(c.withHyphen), c.input);
    EXPECT_EQ(hyphen.exitCode, files.exitCode) << hyphen.err;
    EXPECT_EQ(hyphen.err, files.err);
    EXPECT_EQ(c.withHyphen.back() == '-' || c.output.empty() ? hyphen.out : readAll(dir / c.output),
              wrote);
    EXPECT_FALSE(wrote.empty());
    if (!c.output.empty()) fs::remove(dir / c.output);
#ifndef _WIN32
    // And what it reads through a pipe: on standard input, and named as the shell names one.
    if (c.input.empty()) continue;
    // The word "-" that reads: the first (a writing one comes last).
    std::string named = c.withHyphen + " ";
    named.replace(named.find(" - "), 3, " <(cat " + c.input + ") ");
    for (const std::string& piped : {"cat " + c.input + " | " + command(c.withHyphen),
                                     "/bin/bash -c \"" + command(named) + "\""}) {
      SCOPED_TRACE(piped);
      const Ran r = run(dir, piped);
      EXPECT_EQ(r.exitCode, files.exitCode) << r.err;
      EXPECT_EQ(c.output.empty() ? r.out : readAll(dir / c.output), wrote);
      if (!c.output.empty()) fs::remove(dir / c.output);
    }
#endif
  }
  // A file's errors name it; standard input's, "<stdin>".
  writeAll(dir / "bad.po", "msgid \"x\"\nmsgstr \"y\n");
  const Ran bad = run(dir, deftoolCommand("import-po in.def - out.def"), "bad.po");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "<stdin>:2: end-of-line within string.\n");
  const Ran empty = run(dir, deftoolCommand("dump -"));
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out + empty.err, "");
}

#ifndef _WIN32
// git shows a table's changes through deftool, one driver a code page, as the README sets them
// up: a text made longer is one changed line, whatever comes behind it, in its own characters.
TEST(DefTool, GitDiffsTablesLineByLineInTheirOwnCodePages) {
  TempDir dir;
  std::vector<Entry> english, russian;
  for (int i = 1; i <= 425; ++i) {
    english.push_back({1000 + i, "Text number " + std::to_string(i) + " \x96 Caf\xe9"});
    russian.push_back({1000 + i, "\xd2\xe5\xea\xf1\xf2 " + std::to_string(i)});  // "Текст"
  }
  english.push_back({9999, "EndOfFile!"});
  russian.push_back({9999, "EndOfFile!"});
  writeAll(dir / "strings.def", encode(english));
  writeAll(dir / "strings.ru.def", encode(russian));
  writeAll(dir / ".gitattributes", "*.def diff=def\n*.ru.def diff=def-1251\n");
  const std::string deftool = builtPath("KARVO_DEFTOOL", DEFTOOL_PATH);
  const std::string git = "git -c user.name=Test -c user.email=test@example.org ";
  const Ran setup = run(dir, "git init -q . && git config diff.def.textconv " +
                                 quoted(deftool + " dump --utf8 --diff") +
                                 " && git config diff.def-1251.textconv " +
                                 quoted(deftool + " dump --utf8 --diff --code-page 1251") +
                                 " && git add -A && " + git + "commit -q -m tables");
  if (setup.exitCode != 0 && run(dir, "git --version").exitCode != 0)
    GTEST_SKIP() << "git is not installed";
  ASSERT_EQ(setup.exitCode, 0) << setup.err;
  english[9].text += "!";
  russian[9].text += "\xff";  // я
  writeAll(dir / "strings.def", encode(english));
  writeAll(dir / "strings.ru.def", encode(russian));
  const Ran diff = run(dir, "LC_ALL=C git diff --no-color -U0 | grep '^[-+][^-+]'");
  EXPECT_EQ(diff.out,
            "-1010\tText number 10 \xe2\x80\x93 Caf\xc3\xa9\n"
            "+1010\tText number 10 \xe2\x80\x93 Caf\xc3\xa9!\n"
            "-1010\t\xd0\xa2\xd0\xb5\xd0\xba\xd1\x81\xd1\x82 10\n"
            "+1010\t\xd0\xa2\xd0\xb5\xd0\xba\xd1\x81\xd1\x82 10\xd1\x8f\n");
}
#endif

TEST(DefTool, DumpStopsAtItsBoundWhenSharedTextsWouldPrintWithoutEnd) {
  TempDir dir;
  const std::string file = sharedTextTable();
  writeAll(dir / "shared.def", file);
  const std::uint64_t bound = 64 * file.size() + (64u << 20);

#ifdef _WIN32
  // Kept whole (about 100 MB): Windows' command interpreter has nothing to count it with.
  const Ran r = run(dir, deftoolCommand("dump " + quoted(dir / "shared.def")));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Dump stopped: its output would pass " + std::to_string(bound) +
                       " bytes (64 times what the file holds and 64 MiB more)\n");
  const std::uint64_t printed = r.out.size();
#else
  // The output is counted rather than kept.
  ASSERT_EQ(run(dir, "{ " + deftoolCommand("dump shared.def") + " 2>err; echo $? >status; } | " +
                         "wc -c >count")
                .exitCode,
            0);
  EXPECT_EQ(readAll(dir / "status"), "1\n");
  EXPECT_EQ(readAll(dir / "err"), "Dump stopped: its output would pass " + std::to_string(bound) +
                                      " bytes (64 times what the file holds and 64 MiB more)\n");
  const std::uint64_t printed = std::stoull(readAll(dir / "count"));
#endif
  EXPECT_LE(printed, bound);
  EXPECT_GT(printed, bound - (1u << 20));  // it stopped at the bound, not before
}

TEST(DefTool, BuildTakesAtMostTheEntriesAFileCanCarry) {
  TempDir dir;
  for (const int lines : {65535, 65536}) {
    SCOPED_TRACE(lines);
    std::string tsv;
    for (int i = 1; i <= lines; ++i) tsv += "0\t" + std::to_string(i) + "\t0\tt\n";
    writeAll(dir / "in.tsv", tsv);
    const Ran r =
        run(dir, deftoolCommand("build " + quoted(dir / "in.tsv") + " " + quoted(dir / "out.def")));
    if (lines == 65535) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      MemoryTable table;
      std::int32_t count = 0;
      NullProgress progress;
      loadDefFile(dir / "out.def", table, progress, &count);
      EXPECT_EQ(count, 65535);
      EXPECT_EQ(table.cell(kColId, 65535), "65535");
      fs::remove(dir / "out.def");
    } else {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.err, dir / "in.tsv" + ":65536: A table holds at most 65535 entries.\n");
      EXPECT_FALSE(fs::exists(dir / "out.def"));
    }
  }
}

// A text file holds no 0 byte: build reads up to the first (as where a sparse file's hole
// starts, here past what memory could take) and refuses the line it is in.
TEST(DefTool, BuildReadsASparseFileOnlyUpToItsHole) {
  TempDir dir;
  writeAll(dir / "in.tsv", "0001\t1\t0\tHi\n0002\t2\t0\tEndOfFile!");
  std::error_code ec;
  fs::resize_file(dir / "in.tsv", std::uint64_t{64} << 30, ec);
  if (ec) GTEST_SKIP() << "this file system holds no sparse file of 64 GiB: " << ec.message();
  const Ran r =
      run(dir, deftoolCommand("build " + quoted(dir / "in.tsv") + " " + quoted(dir / "out.def")));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, dir / "in.tsv" +
                       ":2: a 0 byte, which no text file holds (is it a table written by deftool "
                       "dump?)\n");
  EXPECT_FALSE(fs::exists(dir / "out.def"));
}
