// deftool: definition files as text, as PO files for translation, and checked.
//   deftool dump [--utf8] FILE      one line per entry: number, id, offset, text (escaped)
//   deftool build [--utf8] TSV OUT  writes OUT from such lines, as the editor's Save as would
//   deftool export-po / import-po   the bridge to gettext PO files (po.h)
//   deftool check FILE              what to know before editing a file (check.h)
// Each takes --code-page CP for the texts' code page; without it, the locale's.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bounds.h"
#include "check.h"
#include "cli.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "deffile/localecodepage.h"
#include "po.h"
#include "readfile.h"
#include "textformat.h"

namespace {

int usage() {
  std::cerr << deftool::kUsage;
  return 2;
}

// Standard output, refusing to pass `limit` bytes in all.
class BoundedOutput {
 public:
  explicit BoundedOutput(std::uint64_t limit) : limit_(limit) {}

  void write(std::string& bytes) {
    if (written_ + bytes.size() > limit_)
      deftool::refuseOutput("Dump stopped", "its output", limit_, "the file holds");
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
      deffile::raiseFromErrno(errno);
    written_ += bytes.size();
    bytes.clear();
  }

 private:
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
};

int dump(const std::string& path, const deffile::CodePage* utf8) {
  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = 0;
  deffile::loadDefFile(path, table, progress, &count);
  // Texts shared by many entries are printed once per entry, so a small file could print
  // without end (see bounds.h).
  BoundedOutput out(deftool::outputLimit(deftool::tableData(path, count, table.data())));
  constexpr std::size_t kPiece = 1 << 16;
  std::string pending;
  pending.reserve(2 * kPiece);
  const auto flush = [&](std::string& bytes) { out.write(bytes); };
  for (int r = 1; r <= count; ++r) deftool::appendLine(pending, table, r, utf8, kPiece, flush);
  out.write(pending);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) deffile::raiseFromErrno(errno);
  return 0;
}

int build(const std::string& tsvPath, const std::string& outPath, const deffile::CodePage* utf8) {
  const std::string text = deftool::readTextFile(tsvPath);
  deffile::MemoryTable table;
  const std::int32_t count = deftool::parseLines(text, table, utf8);
  deffile::NullProgress progress;
  deffile::saveToFile(outPath, table, count, progress);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = deftool::programArguments(argc, argv);
  deftool::binaryStandardStreams();
  try {
    const std::string command = args.empty() ? std::string() : args[0];
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    if (args.size() == 1 && (command == "--help" || command == "-h")) {
      std::cout << deftool::kUsage;
      return 0;
    }
    // Each command's options (every one takes --code-page) and number of operands.
    struct Syntax {
      std::set<std::string> flags, valued;
      std::size_t operands;
    };
    const std::map<std::string, Syntax> syntax = {
        {"dump", {{"--utf8"}, {}, 1}},
        {"build", {{"--utf8"}, {}, 2}},
        {"export-po", {{}, {"--translation", "--translation-source", "--language"}, 2}},
        {"import-po", {{}, {}, 3}},
        {"check", {{}, {}, 1}},
    };
    const auto it = syntax.find(command);
    deftool::Arguments a;
    if (it == syntax.end()) return usage();
    std::set<std::string> valued = it->second.valued;
    valued.insert("--code-page");
    if (!deftool::parseArguments(rest, it->second.flags, valued, a) ||
        a.operands.size() != it->second.operands)
      return usage();

    // The texts' code page: the one given, else the locale's.
    int given = 0;
    if (a.has("--code-page")) {
      given = deffile::codePageNumber(a.value("--code-page"));
      if (given == 0) {
        std::cerr << "deftool: '" << a.value("--code-page")
                  << "' is not a code page deftool knows: give one of " << deffile::kKnownCodePages
                  << ", as 1251, cp1251 or windows-1251\n";
        return 2;
      }
    }
    const int chosen = given != 0 ? given : deffile::environmentCodePage();
    const auto codePage = [&] { return deffile::CodePage(chosen); };

    if (command == "dump" || command == "build") {
      std::optional<deffile::CodePage> utf8;
      if (a.has("--utf8")) utf8.emplace(chosen);
      const deffile::CodePage* page = utf8 ? &*utf8 : nullptr;
      return command == "dump" ? dump(a.operands[0], page)
                               : build(a.operands[0], a.operands[1], page);
    }
    if (command == "export-po") return deftool::exportPoCommand(a, codePage());
    if (command == "import-po")
      return deftool::importPoCommand(a, {given, deffile::environmentCodePage()});
    return deftool::checkCommand(a.operands[0], codePage());
  } catch (const std::bad_alloc&) {
    // Every command is bounded by what its inputs hold; the system may still have less.
    std::cerr << deffile::displayText(deffile::EOutOfMemory().what()) << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cerr << deffile::displayText(e.what()) << '\n';
    return 1;
  }
}
