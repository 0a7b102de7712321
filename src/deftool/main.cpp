// deftool: definition files as text, as PO files for translation, and checked.
//   deftool dump [--utf8] [--diff] FILE  one line per entry: number, id, offset, text (escaped)
//   deftool build [--utf8] TSV OUT       writes OUT from such lines, as the editor's Save as would
//   deftool export-po / import-po        the bridge to gettext PO files (po.h)
//   deftool check FILE                   what to know before editing a file (check.h)
// Each takes --code-page CP for the texts' code page; without it, the locale's. The commands
// are in commands.cpp; this only checks their syntax and dispatches.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "deffile/codepage.h"
#include "deffile/errors.h"
#include "deffile/localecodepage.h"
#include "deftool/cli.h"
#include "deftool/commands.h"
#include "deftool/output.h"

namespace {

// A command's options (every one takes --code-page), its operands as the usage names them, and
// what runs it.
struct Syntax {
  std::set<std::string> flags, valued;
  std::vector<std::string> operands;
  int (*run)(const deftool::Arguments&, const deftool::CodePages&);
};

std::string operandList(const std::vector<std::string>& operands) {
  std::string out;
  for (const std::string& o : operands) out += (out.empty() ? "" : " ") + o;
  return out;
}

int runCommand(const std::vector<std::string>& args) {
  using namespace deftool;
  if (args.empty()) return usageError("no command given");
  const std::string& command = args[0];
  if (args.size() == 1 && (command == "--help" || command == "-h")) {
    writeOutput(kUsage);
    flushOutput();
    return 0;
  }
  if (args.size() == 1 && command == "--version") {
    writeOutput(std::string(kVersion) + "\n");
    flushOutput();
    return 0;
  }
  static const std::map<std::string, Syntax> syntax = {
      {"dump", {{"--utf8", "--diff"}, {}, {"FILE.def"}, dumpCommand}},
      {"build", {{"--utf8"}, {}, {"TABLE.txt", "OUT.def"}, buildCommand}},
      {"export-po",
       {{},
        {"--translation", "--translation-source", "--language", "--translation-code-page"},
        {"SOURCE.def", "OUT.po"},
        exportPoCommand}},
      {"import-po",
       {{"--keep-going"},
        {"--source-code-page"},
        {"SOURCE.def", "IN.po", "OUT.def"},
        importPoCommand}},
      {"check", {{}, {}, {"FILE.def"}, checkFileCommand}},
  };
  const auto it = syntax.find(command);
  if (it == syntax.end())
    return usageError(command.rfind("-", 0) == 0
                          ? "'" + shownWord(command) + "' before a command: options follow it"
                          : "'" + shownWord(command) +
                                "' is no command (dump, build, export-po, import-po, check)");
  const Syntax& s = it->second;
  std::set<std::string> valued = s.valued;
  valued.insert("--code-page");
  Arguments a;
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (const std::string wrong = parseArguments(rest, s.flags, valued, a); !wrong.empty())
    return usageError(command + ": " + wrong);
  if (a.operands.size() != s.operands.size())
    return usageError(command + " takes " + operandList(s.operands) + ", but " +
                      (a.operands.empty() ? std::string("no file was")
                       : a.operands.size() == 1
                           ? std::string("1 file was")
                           : std::to_string(a.operands.size()) + " files were") +
                      " given");

  // The texts' code page: the one given, else the locale's.
  CodePages pages;
  pages.locale = deffile::environmentCodePage();
  if (a.has("--code-page")) {
    pages.given = deffile::codePageNumber(a.value("--code-page"));
    if (pages.given == 0) {
      writeMessage("deftool: '" + shownWord(a.value("--code-page")) +
                   "' is not a code page deftool knows: give one of " + deffile::kKnownCodePages +
                   ", as 1251, cp1251 or windows-1251");
      return 2;
    }
  }
  return s.run(a, pages);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = deftool::programArguments(argc, argv);
  deftool::binaryStandardStreams();
  try {
    return runCommand(args);
  } catch (const std::bad_alloc&) {
    // Every command is bounded by what its inputs hold; the system may still have less.
    deftool::writeMessage(deffile::displayText(deffile::EOutOfMemory().what()));
    return 1;
  } catch (const std::exception& e) {
    deftool::writeMessage(deffile::displayText(e.what()));
    return 1;
  }
}
