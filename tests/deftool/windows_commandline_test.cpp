// Windows: deftool's command line in UTF-16, its output as bytes and the error texts of
// Windows' own codes.
#include <gtest/gtest.h>
#include <windows.h>

#include "support.h"
#include "tools.h"

namespace fs = std::filesystem;
using namespace testsupport;

// deftool takes its words from the UTF-16 command line (a name in any script survives), writes
// its output as bytes (lines end in LF alone) and shows the error texts of Windows' codes, each
// naming its file as it was typed.
TEST(WindowsDefTool, NamesInAnyScriptBinaryOutputAndErrorTexts) {
  TempDir dir;
  const std::string base = dir.path().string();
  const std::vector<Entry> entries = {{1, "one"}, {2, "two\x1a"}, {3, "EndOfFile!"}};
  const std::string name = "Текст 読み込み.def";
  writeAll(fromUtf8(base + "\\" + name), encode(entries));

  const Ran dump = run(dir, deftoolCommand("dump " + quoted(base + "\\" + name)));
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_EQ(dump.out, "0001\t1\t32\tone\n0002\t2\t36\ttwo\\x1a\n0003\t3\t41\tEndOfFile!\n");
  writeAll(dir / "dump.tsv", dump.out);
  const Ran build = run(dir, deftoolCommand("build dump.tsv " + quoted("Копия " + name)));
  ASSERT_EQ(build.exitCode, 0) << build.err;
  EXPECT_EQ(readAll(fromUtf8(base + "\\Копия " + name)), encode(entries));

  writeAll(dir / "ro.def", "old");
  ASSERT_TRUE(
      ::SetFileAttributesW((dir.path() / "ro.def").wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  const struct {
    std::string args, err;
  } failures[] = {
      {"dump missing.def", "missing.def: File not found.\n"},
      {"dump no-such-folder\\x.def", "no-such-folder\\x.def: Invalid filename.\n"},
      {"build dump.tsv no-such-folder\\x.def", "no-such-folder\\x.def: Invalid filename.\n"},
      {"build dump.tsv ro.def", "ro.def: File access denied.\n"},
      {"dump " + quoted(base), base + ": File access denied.\n"},
      // A name in any script, as typed.
      {"dump " + quoted("Нет " + name), "Нет " + name + ": File not found.\n"},
  };
  for (const auto& f : failures) {
    const Ran r = run(dir, deftoolCommand(f.args));
    EXPECT_EQ(r.exitCode, 1) << f.args;
    EXPECT_EQ(r.out, "") << f.args;
    EXPECT_EQ(r.err, f.err) << f.args;
  }
  EXPECT_EQ(readAll(dir / "ro.def"), "old");
  ::SetFileAttributesW((dir.path() / "ro.def").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}
