#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "deffile/deffile.h"
#include "deffile/errors.h"

namespace fs = std::filesystem;
using namespace deffile;

namespace {
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
}  // namespace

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
