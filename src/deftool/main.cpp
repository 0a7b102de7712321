// deftool: definition files as text.
//   deftool dump FILE      one line per entry: number, id, offset, text (tab-separated, escaped)
//   deftool build TSV OUT  writes OUT from such lines, as the editor's Save as would
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "deffile/bytefile.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "textformat.h"

namespace {

int usage() {
  std::cerr << "usage: deftool dump FILE\n       deftool build TSV OUT\n";
  return 2;
}

int dump(const std::string& path) {
  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = 0;
  deffile::loadDefFile(path, table, progress, &count);
  // Line by line: texts shared by many entries are written out once per entry.
  for (int r = 1; r <= count; ++r) {
    const std::string line = deftool::formatLine(table, r);
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) break;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) deffile::raiseFromErrno(errno);
  return 0;
}

std::string readFile(const std::string& path) {
  deffile::ByteFile in;
  in.openRead(path);
  std::string text;
  while (!in.eof()) text.push_back(static_cast<char>(in.readByte()));
  in.close();
  return text;
}

int build(const std::string& tsvPath, const std::string& outPath) {
  const std::string text = readFile(tsvPath);
  deffile::MemoryTable table;
  const std::int32_t count = deftool::parseLines(text, table);
  deffile::NullProgress progress;
  deffile::saveToFile(outPath, table, count, progress);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "dump") return dump(args[1]);
    if (args.size() == 3 && args[0] == "build") return build(args[1], args[2]);
    return usage();
  } catch (const std::exception& e) {
    std::cerr << deffile::displayText(e.what()) << '\n';
    return 1;
  }
}
