// deftool: definition files as text, as PO files for translation, and checked.
//   deftool dump [--utf8] FILE      one line per entry: number, id, offset, text (escaped)
//   deftool build [--utf8] TSV OUT  writes OUT from such lines, as the editor's Save as would
//   deftool export-po / import-po   the bridge to gettext PO files (po.h)
//   deftool check FILE              what to know before editing a file (check.h)
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "check.h"
#include "cli.h"
#include "deffile/bytefile.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "po.h"
#include "textformat.h"

namespace {

int usage() {
  std::cerr << deftool::kUsage;
  return 2;
}

int dump(const std::string& path, bool utf8) {
  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = 0;
  deffile::loadDefFile(path, table, progress, &count);
  // Line by line: texts shared by many entries are written out once per entry.
  for (int r = 1; r <= count; ++r) {
    const std::string line = deftool::formatLine(table, r, utf8);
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

int build(const std::string& tsvPath, const std::string& outPath, bool utf8) {
  const std::string text = readFile(tsvPath);
  deffile::MemoryTable table;
  const std::int32_t count = deftool::parseLines(text, table, utf8);
  deffile::NullProgress progress;
  deffile::saveToFile(outPath, table, count, progress);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    const std::string command = args.empty() ? std::string() : args[0];
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    deftool::Arguments a;
    const auto parsed = [&](const std::set<std::string>& flags, const std::set<std::string>& valued,
                            std::size_t operands) {
      return deftool::parseArguments(rest, flags, valued, a) && a.operands.size() == operands;
    };
    if (command == "dump" && parsed({"--utf8"}, {}, 1)) return dump(a.operands[0], a.has("--utf8"));
    if (command == "build" && parsed({"--utf8"}, {}, 2))
      return build(a.operands[0], a.operands[1], a.has("--utf8"));
    if (command == "export-po" && parsed({}, {"--translation", "--language"}, 2))
      return deftool::exportPoCommand(a);
    if (command == "import-po" && parsed({}, {}, 3)) return deftool::importPoCommand(a);
    if (command == "check" && parsed({}, {}, 1)) return deftool::checkCommand(a.operands[0]);
    if (args.size() == 1 && (command == "--help" || command == "-h")) {
      std::cout << deftool::kUsage;
      return 0;
    }
    return usage();
  } catch (const std::exception& e) {
    std::cerr << deffile::displayText(e.what()) << '\n';
    return 1;
  }
}
