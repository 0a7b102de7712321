/*
 * Turns table rows into lines of printable text and reads such lines back. On the way out a row's
 * cells are joined by tabs and its text is escaped, piece by piece, into the caller's buffer,
 * which a callback empties as it fills. On the way in parseLines() cuts lines into fields, passes
 * the last one through unescape() and stores the result in the table. A null code page selects the
 * byte form throughout, otherwise the text is UTF-8. Errors travel as EConvertError, and
 * parseLines() puts the line's place in front of them.
 */
#include "textformat.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "deffile/ascii.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "deffile/numbers.h"

namespace deftool {

namespace {

void appendHexEscape(std::string& out, unsigned char b) {
  out += "\\x";
  deffile::appendHexByte(out, b);
}

// A byte as the byte form writes it: itself, \\, \t, \r, \n or \xHH (ASCII alike in the
// UTF-8 form).
void appendByte(std::string& out, unsigned char b) {
  switch (b) {
    case '\\':
      out += "\\\\";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\n':
      out += "\\n";
      break;
    default:
      if (b >= 0x20 && b < 0x7F)
        out += static_cast<char>(b);
      else
        appendHexEscape(out, b);
  }
}

// One character of the UTF-8 form: `piece` its bytes.
void appendCharacter(std::string& out, char32_t c, std::string_view piece) {
  if (deffile::isStandIn(c)) {
    appendHexEscape(out, static_cast<unsigned char>(piece[0]));
  } else if (c < 0x80 && piece.size() == 1) {
    appendByte(out, static_cast<unsigned char>(c));
  } else if (c < 0xA0) {  // the C1 controls
    // A character below 0x80 that took more than one byte lands here too; escaping each byte keeps
    // its original spelling through a round trip.
    for (char b : piece) appendHexEscape(out, static_cast<unsigned char>(b));
  } else {
    deffile::appendUtf8(out, c);
  }
}

}  // namespace

std::string escape(std::string_view bytes, const deffile::CodePage* utf8) {
  std::string out;
  out.reserve(bytes.size());
  appendEscaped(out, bytes, utf8);
  return out;
}

void appendEscaped(std::string& out, std::string_view bytes, const deffile::CodePage* utf8) {
  if (utf8) {
    utf8->forEachCharacter(
        bytes, [&](char32_t c, std::string_view piece) { appendCharacter(out, c, piece); });
    return;
  }
  // The backslash is printable but not plain: left single, it would be read back as the start of
  // an escape.
  const auto plain = [](unsigned char b) { return b >= 0x20 && b <= 0x7E && b != '\\'; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Plain bytes go over in runs.
    std::size_t run = i;
    while (run < bytes.size() && plain(static_cast<unsigned char>(bytes[run]))) ++run;
    // With the bytes a, b, tab, c: the run "ab" is copied, the tab goes out as \t, i becomes 3,
    // then "c" is copied and the loop ends.
    out.append(bytes.data() + i, run - i);
    if (run == bytes.size()) break;
    appendByte(out, static_cast<unsigned char>(bytes[run]));
    i = run + 1;
  }
}

std::string quotedForMessage(std::string_view text, bool utf8) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++characters) {
    // Tested before the next character is read, so a text of exactly 60 characters gets no
    // ellipsis. A malformed sequence counts as one, however many \xHH it becomes.
    if (characters == 60) {
      out += "\u2026";  // an ellipsis
      break;
    }
    const std::size_t at = i;
    const auto b = static_cast<unsigned char>(text[i]);
    // decodeUtf8() moves i past what it read. Without UTF-8 a byte from 0x80 up is not decoded, so
    // i is moved by hand; either way the bytes from `at` to i are the ones to quote.
    const char32_t c = utf8 || b < 0x80 ? deffile::decodeUtf8(text, i) : (++i, deffile::kBadUtf8);
    if (c == deffile::kBadUtf8 || (c < 0x20 && c != '\t') || c == 0x7F || (c >= 0x80 && c < 0xA0))
      for (std::size_t k = at; k < i; ++k)
        appendHexEscape(out, static_cast<unsigned char>(text[k]));
    else
      out.append(text, at, i - at);
  }
  return out;
}

namespace {
[[noreturn]] void badEscape(std::string_view text, const deffile::CodePage* utf8) {
  throw deffile::EConvertError("'" + quotedForMessage(text, utf8 != nullptr) +
                               "' is not a valid escaped text");
}
}  // namespace

std::string unescape(std::string_view text, const deffile::CodePage* utf8) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // A run up to the next escape: the code page's characters in UTF-8, or bytes.
    std::size_t end = i;
    while (end < text.size() && text[end] != '\\' && text[end] != '\0') ++end;
    if (end < text.size() && text[end] == '\0')
      badEscape(text, utf8);  // a text ends at its first 0
    if (utf8) {
      deffile::Utf8Fault fault;
      if (!utf8->appendFromUtf8(out, text.substr(i, end - i), fault)) {
        // The fault's place counts from the start of the run; adding i makes it a place in the
        // whole text. A fault at 2 in a run starting at 5 is at 7.
        fault.at += i;
        throw deffile::EConvertError("'" + quotedForMessage(text, true) +
                                     "': " + utf8->describeFault(fault));
      }
    } else {
      out.append(text, i, end - i);
    }
    if (end == text.size()) break;
    i = end + 1;
    // A backslash as the last character has nothing to escape.
    if (i >= text.size()) badEscape(text, utf8);
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 'x': {
        int hi = i + 1 < text.size() ? deffile::hexDigitValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? deffile::hexDigitValue(text[i + 2]) : -1;
        // A digit missing or not hexadecimal gives -1. The sum is 0 just for \x00, refused because
        // a text ends at its first 0. For \x41 the byte is 4 * 16 + 1 = 65.
        if (hi < 0 || lo < 0 || hi + lo == 0) badEscape(text, utf8);
        out += static_cast<char>(hi * 16 + lo);
        // Steps over the two digits; the increment after the switch steps over the x.
        i += 2;
        break;
      }
      default:
        badEscape(text, utf8);
    }
    ++i;
  }
  return out;
}

namespace {
// The text of a line, escaped, handed to `flush` a piece at a time; then its line end.
void appendText(std::string& out, std::string_view text, const deffile::CodePage* utf8,
                std::size_t piece, const std::function<void(std::string&)>& flush) {
  if (utf8) {
    // A character at a time: a pair is never cut.
    utf8->forEachCharacter(text, [&](char32_t c, std::string_view bytes) {
      appendCharacter(out, c, bytes);
      if (out.size() >= piece) flush(out);
    });
    // Leaves nothing for the byte loop below, while the line end is still shared by both forms.
    text = {};
  }
  while (!text.empty()) {
    // At most four bytes per byte of text.
    const std::size_t take = std::min(text.size(), std::max<std::size_t>(piece / 4, 1));
    appendEscaped(out, text.substr(0, take), utf8);
    text.remove_prefix(take);
    if (out.size() >= piece) flush(out);
  }
  out += '\n';
  if (out.size() >= piece) flush(out);
}
}  // namespace

void appendLine(std::string& out, const deffile::StringTable& table, int row,
                const deffile::CodePage* utf8, std::size_t piece,
                const std::function<void(std::string&)>& flush) {
  // The cells go out as they are; the size of `out` is first checked while the text is appended.
  out += table.cell(deffile::kColNumber, row);
  out += '\t';
  out += table.cell(deffile::kColId, row);
  out += '\t';
  out += table.cell(deffile::kColPos, row);
  out += '\t';
  appendText(out, table.text(row), utf8, piece, flush);
}

void appendDiffLine(std::string& out, const deffile::StringTable& table, int row,
                    const deffile::CodePage* utf8, std::size_t piece,
                    const std::function<void(std::string&)>& flush) {
  out += table.cell(deffile::kColId, row);
  out += '\t';
  appendText(out, table.text(row), utf8, piece, flush);
}

std::int32_t parseLines(std::string_view text, deffile::StringTable& table,
                        const deffile::CodePage* utf8, const std::string& name) {
  // The most entries a file's 16-bit count can carry.
  constexpr std::size_t kMaxEntries = 65535;
  // The rows go into the table as they are read (no copy of every text on the way): it gets
  // room for as many as the lines, up to the most it can take.
  std::size_t lines = 0;
  // Counting stops one past the limit, so a huge input is not scanned twice to its end.
  for (std::size_t at = 0; at < text.size() && lines <= kMaxEntries; ++lines) {
    const std::size_t nl = text.find('\n', at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  // One more for row 0, as entries start at row 1. Blank lines are counted here as well, so this
  // can be too many until the last setRowCount().
  table.setRowCount(static_cast<int>(std::min(lines, kMaxEntries)) + 1);
  std::size_t rows = 0;
  std::size_t number = 0;  // of the line
  // A fault of the line, led by its place.
  const auto fault = [&](const std::string& message) {
    throw deffile::EConvertError(
        name.empty() ? message : name + ":" + std::to_string(number) + ": " + message);
  };
  while (!text.empty()) {
    // Blank lines count too, so the number in a message matches what an editor shows.
    ++number;
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // Accepts CR LF line ends. A CR belonging to the text is written as \r, so it is not lost
    // here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.find('\0') != std::string_view::npos)
      fault("a 0 byte, which no text file holds (is it a table written by deftool dump?)");
    const std::string_view whole = line;
    std::string_view fields[4];
    for (int f = 0; f < 3; ++f) {
      auto tab = line.find('\t');
      if (tab == std::string_view::npos)
        fault("'" + quotedForMessage(whole, utf8 != nullptr) + "' is not a valid table line");
      fields[f] = line.substr(0, tab);
      line.remove_prefix(tab + 1);
    }
    // Everything after the third tab, further tabs included.
    fields[3] = line;
    try {
      // Called just for its check: the id is stored as it was spelled, not as the number.
      deffile::strToInt(fields[1]);
    } catch (const deffile::EConvertError&) {
      fault("'" + quotedForMessage(fields[1], utf8 != nullptr) + "' is not a valid integer value");
    }
    // Tested before the row is counted: entry 65535 still goes in, the next one raises. Rows
    // stored before a fault stay in the table.
    if (rows == kMaxEntries) fault("A table holds at most 65535 entries");
    const int r = static_cast<int>(++rows);
    table.setCell(deffile::kColNumber, r, deffile::entryNumber(r));
    table.setCell(deffile::kColId, r, fields[1]);
    try {
      table.setCell(deffile::kColText, r, unescape(fields[3], utf8));
    } catch (const deffile::EConvertError& e) {
      fault(e.what());
    }
  }
  table.setRowCount(static_cast<int>(rows) + 1);
  return static_cast<std::int32_t>(rows);
}

}  // namespace deftool
