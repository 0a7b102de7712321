/*
 * Holds the usage text and sorts a command's words into operands and options. The parser goes
 * through the words once and fills `out` as it goes, so after a false return `out` may hold part
 * of them.
 */
#include "cli.h"

namespace deftool {

// The header's extern declaration gives this const pointer external linkage, so the include above
// must stay.
const char* const kUsage =
    "usage: deftool dump [--utf8] FILE.def\n"
    "       deftool build [--utf8] TABLE.txt OUT.def\n"
    "       deftool export-po SOURCE.def OUT.po [--translation TARGET.def\n"
    "                         [--translation-source OLDSOURCE.def]] [--language CODE]\n"
    "       deftool import-po SOURCE.def IN.po OUT.def\n"
    "       deftool check FILE.def\n"
    "Every command takes --code-page CP (1251, cp1251, windows-1251, ...) for the code page of\n"
#ifdef _WIN32
    "the table's texts; without it, the one Windows has chosen for programs' texts.\n"
    "import-po takes the one its PO file records before the system's.\n"
#else
    "the table's texts; without it, the one of the locale's language (LC_ALL, LC_CTYPE, LANG).\n"
    "import-po takes the one its PO file records before the locale's.\n"
#endif
    "\n"
    "In a PO file, an entry's context (msgctxt) is its identifier in decimal. When entries\n"
    "share an identifier, the first keeps it and the later ones, in entry order, get \"#2\",\n"
    "\"#3\", ... behind it (1004, 1004#2, 1004#3).\n";

bool parseArguments(const std::vector<std::string>& args, const std::set<std::string>& flags,
                    const std::set<std::string>& valued, Arguments& out) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" or a word like "-x" is an operand, since options start with two dashes.
    if (optionsEnded || a.size() < 2 || a.compare(0, 2, "--") != 0) {
      out.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // Only the first '=' splits: "--name=a=b" has the value "a=b".
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    std::string value;
    if (flags.count(name)) {
      if (eq != std::string::npos) return false;
    } else if (valued.count(name)) {
      // The next word is the value even if it starts with "--"; the increment keeps it from being
      // read again.
      if (eq != std::string::npos)
        value = a.substr(eq + 1);
      else if (i + 1 < args.size())
        value = args[++i];
      else
        return false;
    } else {
      return false;
    }
    // emplace keeps the first value and reports a repeated name.
    if (!out.options.emplace(name, value).second) return false;
  }
  return true;
}

}  // namespace deftool
