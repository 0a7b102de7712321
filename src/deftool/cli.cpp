/*
 * Holds the command line's fixed texts and splits a command's words into options and operands.
 * parseArguments is given the option names a command accepts, as flags and as options with a
 * value, fills an Arguments, and returns an error text, empty on success. Unknown options are
 * quoted in that text through shownWord, which keeps them short and valid UTF-8.
 */
#include "deftool/cli.h"

#include "deffile/utf8.h"

#ifndef KARVO_VERSION
// Has to be a string literal, since kVersion joins it to the literal before it.
#define KARVO_VERSION "unknown"
#endif

namespace deftool {

const char* const kUsage =
    "usage: deftool dump [--utf8] [--diff] FILE.def\n"
    "       deftool build [--utf8] TABLE.txt OUT.def\n"
    "       deftool export-po SOURCE.def OUT.po [--translation TARGET.def\n"
    "                         [--translation-source OLDSOURCE.def]] [--language CODE]\n"
    "                         [--translation-code-page CP]\n"
    "       deftool import-po SOURCE.def IN.po OUT.def [--source-code-page CP] [--keep-going]\n"
    "       deftool check FILE.def\n"
    "       deftool --help | --version\n"
    "Every command takes --code-page CP (1251, cp1251, windows-1251, ...) for the code page of\n"
#ifdef _WIN32
    "the table's texts; without it, the one Windows has chosen for programs' texts.\n"
#else
    "the table's texts; without it, the one of the locale's language (LC_ALL, LC_CTYPE, LANG).\n"
#endif
    "import-po reads the source in the code page its PO file records, else --source-code-page's,\n"
    "else that one; it writes the table in --code-page's, else the one the PO file records for\n"
    "the translation or its Language gives (ru: 1251, ja: 932, ...), else the source's.\n"
    "A file named - is standard input, or standard output where a command writes a file.\n"
    "\n"
    "In a PO file, an entry's context (msgctxt) is its identifier in decimal. When entries\n"
    "share an identifier, the first keeps it and the later ones, in entry order, get \"#2\",\n"
    "\"#3\", ... behind it (1004, 1004#2, 1004#3).\n";

const char* const kVersion = "deftool (Karvo Editor) " KARVO_VERSION;

// The length is tested before each character is added, so none is cut: 79 bytes and a four-byte
// character give 83.
std::string shownWord(const std::string& word) {
  std::string out;
  for (std::size_t i = 0; i < word.size() && out.size() < 80;) {
    const std::size_t at = i;
    const char32_t c = deffile::decodeUtf8(word, i);
    if (c == deffile::kBadUtf8 || c < 0x20 || c == 0x7F)
      out += '?';
    else
      out.append(word, at, i - at);
  }
  return out;
}

std::string parseArguments(const std::vector<std::string>& args, const std::set<std::string>& flags,
                           const std::set<std::string>& valued, Arguments& out) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty word are operands, as is every word after "--".
    if (optionsEnded || a.size() < 2 || a.compare(0, 2, "--") != 0) {
      if (!optionsEnded && a.size() > 1 && a[0] == '-')
        return "unknown option '" + shownWord(a) + "'";
      out.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // Only the first '=' splits: "--code-page=1251" gives "--code-page" and "1251". Without one,
    // the whole word is the name.
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    std::string value;
    if (flags.count(name)) {
      if (eq != std::string::npos) return name + " takes no value";
    } else if (valued.count(name)) {
      if (eq != std::string::npos)
        value = a.substr(eq + 1);
      else if (i + 1 < args.size())
        value = args[++i];
      else
        return name + " needs a value";
    } else {
      return "unknown option '" + shownWord(name) + "'";
    }
    // Flags are stored with an empty value, so a repeated flag is refused too.
    if (!out.options.emplace(name, value).second) return name + " given twice";
  }
  return {};
}

}  // namespace deftool
