// deftool: definition files as text.
//   deftool dump FILE      one line per entry: number, id, offset, text (tab-separated, escaped)
//   deftool build TSV OUT  writes OUT from such lines, as the editor's Save as would
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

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
  std::string out;
  for (int r = 1; r <= count; ++r) out += deftool::formatLine(table, r);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int build(const std::string& tsvPath, const std::string& outPath) {
  std::ifstream in(tsvPath, std::ios::binary);
  if (!in) throw deffile::EInOutError(deffile::inOutCodeFromErrno(errno, tsvPath));
  std::stringstream ss;
  ss << in.rdbuf();
  deffile::MemoryTable table;
  const std::int32_t count = deftool::parseLines(ss.str(), table);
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
