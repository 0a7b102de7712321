// gettext PO files: reading their messages, and writing the strings of one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "deffile/bytefile.h"
#include "deffile/codepage.h"
#include "deffile/errors.h"
#include "deffile/tabledata.h"

namespace deftool {

// A line of a PO file: files of more than 2^31 lines are read too.
using PoLine = std::int64_t;

// A fault in a PO file, with its place: "NAME:LINE: message".
class PoError : public deffile::Exception {
 public:
  PoError(const std::string& name, PoLine line, const std::string& message)
      : Exception(name + ":" + std::to_string(line) + ": " + message),
        line_(line),
        message_(message) {}
  PoLine line() const { return line_; }
  // The message without its place.
  const std::string& message() const { return message_; }

 private:
  PoLine line_;
  std::string message_;
};

// The words of a message's "#:" lines (file:line references, or anything a tool put there),
// read from the lines themselves when asked: a message costs no memory per word.
class PoReferences {
 public:
  PoReferences() = default;
  // The comment lines from the first "#:" line to the last, as they are in the file.
  explicit PoReferences(std::string_view lines) : lines_(lines) {}

  bool empty() const { return lines_.empty(); }
  // Calls f(word) for each word in turn, until it returns true; true when one did.
  template <typename F>
  bool findIf(F&& f) const;
  std::vector<std::string_view> words() const {
    std::vector<std::string_view> out;
    findIf([&](std::string_view w) {
      out.push_back(w);
      return false;
    });
    return out;
  }
  std::string_view lines() const { return lines_; }

 private:
  std::string_view lines_;
};

// What a message's flags say of it as a C format string: "c-format", "no-c-format" or nothing.
enum class PoFormatFlag : unsigned char { kNone, kCFormat, kNoCFormat };

// One message of a PO file. The views stay valid only while the reader's callback runs.
struct PoMessage {
  bool hasContext = false;
  std::string_view context;  // msgctxt
  std::string_view id;       // msgid
  std::string_view str;      // msgstr
  PoReferences references;
  bool fuzzy = false;  // "#, fuzzy"
  PoFormatFlag format = PoFormatFlag::kNone;
  PoLine line = 0;     // where its first keyword is
  PoLine idLine = 0;   // where its msgid is
  PoLine strLine = 0;  // where its msgstr is
  // The offset in the text (or the file) just behind its msgstr. Reading a text, the reader
  // never looks at the text before it again: from the callback on, the caller may use those
  // bytes for its own ends.
  std::size_t end = 0;
};

// Reads the messages of a PO file in file order and hands each to `onMessage`, strings unescaped
// (every escape gettext reads, octal and hex included) and checked to be UTF-8. The header (the
// first entry with no context and an empty msgid) is checked for its charset and handed to
// `onHeader` where given (its msgstr and line), not to `onMessage`; obsolete entries ("#~") are
// skipped. Raises PoError, `name` being the file's name, for anything that is not PO, a string
// that is not UTF-8 or holds a 0 byte, a plural entry (msgid_plural) and a charset other than
// UTF-8 (a file whose header says "charset=CHARSET", xgettext's placeholder, is read as long as
// its strings are ASCII, as msgfmt reads it). With `checkStrings` false, msgid and msgstr are
// left to the caller to check (with checkPoUtf8, or by finding them equal to well-formed UTF-8),
// which saves a pass over them when it reads them anyway.
using PoHeaderHandler = std::function<void(std::string_view header, PoLine line)>;
void readPo(std::string_view text, const std::string& name,
            const std::function<void(const PoMessage&)>& onMessage, bool checkStrings = true,
            const PoHeaderHandler& onHeader = {});

// A piece of a PO file that starts where an entry starts (see nextPoEntry()), read as readPo()
// reads the whole: its lines counted from 1, its messages' `end` offsets from `base` (a byte
// order mark is looked for at 0 only). `headerSeen` and `asciiOnly` are what the pieces before
// it left: whether the header was among them, and whether it said charset=CHARSET (strings of
// ASCII alone). Returns the same for the pieces up to its end, and its lines (line ends + 1).
struct PoPiece {
  std::string_view text;
  std::size_t base = 0;
  bool headerSeen = false;
  bool asciiOnly = false;
};
struct PoPieceEnd {
  PoLine lines = 1;
  bool headerSeen = false;
  bool asciiOnly = false;
};
PoPieceEnd readPoPiece(const PoPiece& piece, const std::string& name,
                       const std::function<void(const PoMessage&)>& onMessage, bool checkStrings,
                       const PoHeaderHandler& onHeader = {});
// The same for bytes [begin, end) of `file` (`piece.text` unused), read through a small window
// in `window`, which a caller reading many pieces keeps.
PoPieceEnd readPoPiece(deffile::InputFile& file, std::uint64_t begin, std::uint64_t end,
                       const PoPiece& piece, const std::string& name,
                       const std::function<void(const PoMessage&)>& onMessage, bool checkStrings,
                       deffile::TextBuffer& window, const PoHeaderHandler& onHeader = {});
// Where the first entry of `text` that starts at or behind `from` starts, at the start of a
// line, or npos: a line that starts a comment, a msgctxt or a msgid, after a line of msgstr and
// its strings alone and lines of strings or blanks. A PO file read in pieces cut there reads as
// it reads whole (a fault of the entry before shows as it would).
std::size_t nextPoEntry(std::string_view text, std::size_t from);

// The same for the file at `path` (its name in errors), read through a window of about
// `window` bytes that moves along it: however large the file, the reader touches little memory,
// and that stays in the processor's caches. A line longer than the window widens it. Reading
// errors raise as the program's byte files raise them.
constexpr std::size_t kPoWindow = 1 << 18;
void readPoFile(const std::string& path, const std::function<void(const PoMessage&)>& onMessage,
                bool checkStrings = true, std::size_t window = kPoWindow,
                const PoHeaderHandler& onHeader = {});
// The value of the header field `name` (in any case), blanks around it taken off; empty when the
// header has none.
std::string_view poHeaderField(std::string_view header, std::string_view name);
// Raises the reader's error ("NAME:LINE: 'msgid' is not valid UTF-8 (...)") for a string that
// is not UTF-8.
void checkPoUtf8(std::string_view value, const std::string& name, PoLine line, const char* keyword);
// What is wrong with a string that is not UTF-8, as that error says it ("malformed UTF-8 at
// byte 3"); empty for one that is.
std::string poUtf8Fault(std::string_view value);

// Writes the texts of a table inside PO strings: the code page's characters in UTF-8, with
// backslash, double quote and the controls PO has escapes for escaped.
class PoTextWriter {
 public:
  explicit PoTextWriter(const deffile::CodePage& codePage);
  // Writes the inside of a PO string holding `bytes` at `out`, which has room for
  // poTextBound(bytes.size()) bytes; returns the end of what it wrote.
  char* write(char* out, std::string_view bytes) const;
  void append(std::string& out, std::string_view bytes) const;
  // The bytes a character, as CodePage::characterAt() gives it, takes inside a PO string.
  static std::size_t size(const deffile::CodePage::Character& c);

  // What a byte of a single-byte code page becomes.
  struct Form {
    char bytes[4];
    unsigned char size;
  };

 private:
  const deffile::CodePage& codePage_;
  std::array<Form, 256> forms_{};
  mutable std::string utf8_;  // a text of a double-byte code page on its way
};

// Room for a PO string's inside: a stand-in takes four bytes of UTF-8, an escape two.
constexpr std::size_t poTextBound(std::size_t size) {
  return 4 * size + 16;
}
// Appends the inside of a PO string holding a text already in UTF-8.
void appendPoString(std::string& out, std::string_view utf8);
// Writes it at `out`, which has room for poTextBound(utf8.size()) bytes; returns the end.
char* writePoString(char* out, std::string_view utf8);

template <typename F>
bool PoReferences::findIf(F&& f) const {
  std::string_view rest = lines_;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    if (line.size() < 2 || line[0] != '#' || line[1] != ':') continue;
    line.remove_prefix(2);
    while (!line.empty()) {
      std::size_t i = 0;
      while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) ++i;
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ' && !(line[j] >= '\t' && line[j] <= '\r')) ++j;
      if (j > i && f(line.substr(i, j - i))) return true;
      line.remove_prefix(j);
    }
  }
  return false;
}

}  // namespace deftool
