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
  out += deffile::hexDigit(b >> 4);
  out += deffile::hexDigit(b);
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
  const auto plain = [](unsigned char b) { return b >= 0x20 && b <= 0x7E && b != '\\'; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Plain bytes go over in runs.
    std::size_t run = i;
    while (run < bytes.size() && plain(static_cast<unsigned char>(bytes[run]))) ++run;
    out.append(bytes.data() + i, run - i);
    if (run == bytes.size()) break;
    appendByte(out, static_cast<unsigned char>(bytes[run]));
    i = run + 1;
  }
}

namespace {
[[noreturn]] void badEscape(std::string_view text) {
  // A 0 byte would end the message where it is printed: it is quoted as its escape.
  std::string quoted;
  for (char c : text) c == '\0' ? quoted += "\\x00" : quoted += c;
  throw deffile::EConvertError("'" + quoted + "' is not a valid escaped text");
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
    if (end < text.size() && text[end] == '\0') badEscape(text);  // a text ends at its first 0
    if (utf8) {
      deffile::Utf8Fault fault;
      if (!utf8->appendFromUtf8(out, text.substr(i, end - i), fault)) {
        fault.at += i;
        throw deffile::EConvertError("'" + std::string(text) + "': " + utf8->describeFault(fault));
      }
    } else {
      out.append(text, i, end - i);
    }
    if (end == text.size()) break;
    i = end + 1;
    if (i >= text.size()) badEscape(text);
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
        if (hi < 0 || lo < 0 || hi + lo == 0) badEscape(text);
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        badEscape(text);
    }
    ++i;
  }
  return out;
}

void appendLine(std::string& out, const deffile::StringTable& table, int row,
                const deffile::CodePage* utf8, std::size_t piece,
                const std::function<void(std::string&)>& flush) {
  out += table.cell(deffile::kColNumber, row);
  out += '\t';
  out += table.cell(deffile::kColId, row);
  out += '\t';
  out += table.cell(deffile::kColPos, row);
  out += '\t';
  std::string_view text = table.text(row);
  if (utf8) {
    // A character at a time: a pair is never cut.
    utf8->forEachCharacter(text, [&](char32_t c, std::string_view bytes) {
      appendCharacter(out, c, bytes);
      if (out.size() >= piece) flush(out);
    });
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

std::int32_t parseLines(std::string_view text, deffile::StringTable& table,
                        const deffile::CodePage* utf8) {
  // The most entries a file's 16-bit count can carry.
  constexpr std::size_t kMaxEntries = 65535;
  // The rows go into the table as they are read (no copy of every text on the way): it gets
  // room for as many as the lines, up to the most it can take.
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size() && lines <= kMaxEntries; ++lines) {
    const std::size_t nl = text.find('\n', at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  table.setRowCount(static_cast<int>(std::min(lines, kMaxEntries)) + 1);
  std::size_t rows = 0;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::string_view whole = line;
    std::string_view fields[4];
    for (int f = 0; f < 3; ++f) {
      auto tab = line.find('\t');
      if (tab == std::string_view::npos)
        throw deffile::EConvertError("'" + std::string(whole) + "' is not a valid table line");
      fields[f] = line.substr(0, tab);
      line.remove_prefix(tab + 1);
    }
    fields[3] = line;
    deffile::strToInt(fields[1]);
    if (rows == kMaxEntries) throw deffile::EConvertError("A table holds at most 65535 entries");
    const int r = static_cast<int>(++rows);
    table.setCell(deffile::kColNumber, r, deffile::entryNumber(r));
    table.setCell(deffile::kColId, r, fields[1]);
    table.setCell(deffile::kColText, r, unescape(fields[3], utf8));
  }
  table.setRowCount(static_cast<int>(rows) + 1);
  return static_cast<std::int32_t>(rows);
}

}  // namespace deftool
