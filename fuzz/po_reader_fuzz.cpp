// Reads any bytes as a PO file. The reader either raises one of the program's own errors or
// hands over messages whose strings are UTF-8 without 0 bytes; those messages, written back as
// deftool writes PO strings, must read back the same. Read without its string checks, it must
// hand over the same messages. And importing the bytes into a small table must do what a plain
// reading of the import's rules says: the same texts, or an error where the rules refuse.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cformat.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "deffile/normalize.h"
#include "fuzz_support.h"
#include "po.h"
#include "pofile.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

struct Message {
  bool hasContext;
  std::string context, id, str;
  std::vector<std::string> references;
  bool fuzzy;
  deftool::PoFormatFlag format;
  bool operator==(const Message&) const = default;
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "PO reader: %s\n", what);
  std::abort();
}

void checkString(std::string_view s) {
  if (deffile::findBadUtf8(s) != std::string_view::npos) fail("a string that is not UTF-8");
  if (s.find('\0') != std::string_view::npos) fail("a string with a 0 byte");
}

// What the header says of the code pages, and whether messages came before it.
struct Header {
  std::string codePage, translationCodePage, language;
  bool afterMessages = false;
  bool operator==(const Header&) const = default;
};

// The messages of `text`, read as it is or, with a window, from the file `path` that holds it;
// `header`, when given, receives what its header says.
std::vector<Message> read(std::string_view text, bool checkStrings = true,
                          const fs::path* path = nullptr, std::size_t window = 0,
                          Header* header = nullptr) {
  std::vector<Message> out;
  const auto onHeader = [&](std::string_view h, deftool::PoLine) {
    if (!header) return;
    header->codePage = std::string(deftool::poHeaderField(h, deftool::kCodePageField));
    header->translationCodePage =
        std::string(deftool::poHeaderField(h, deftool::kTranslationCodePageField));
    header->language = std::string(deftool::poHeaderField(h, "Language"));
    header->afterMessages = !out.empty();
  };
  std::size_t lastEnd = 0;
  const auto onMessage = [&](const deftool::PoMessage& m) {
    if (checkStrings) {
      checkString(m.id);
      checkString(m.str);
    }
    checkString(m.context);
    if (m.line < 1 || m.idLine < m.line || m.strLine < m.idLine) fail("lines");
    if (m.end <= lastEnd || m.end > text.size()) fail("end");
    lastEnd = m.end;
    if (!m.hasContext && !m.context.empty()) fail("a context without msgctxt");
    const std::vector<std::string_view> references = m.references.words();
    out.push_back({m.hasContext, std::string(m.context), std::string(m.id), std::string(m.str),
                   std::vector<std::string>(references.begin(), references.end()), m.fuzzy,
                   m.format});
  };
  if (path)
    deftool::readPoFile(*path, onMessage, checkStrings, window, onHeader);
  else
    deftool::readPo(text, "fuzz.po", onMessage, checkStrings, onHeader);
  return out;
}

void appendString(std::string& out, const char* keyword, std::string_view value) {
  out += keyword;
  out += " \"";
  deftool::appendPoString(out, value);
  out += "\"\n";
}

using fuzzsupport::scratch;
using fuzzsupport::writeFile;

// The table imported into: identifiers used twice, an end marker, texts with what a PO file
// must escape, and one that windows-1258 reads as a letter and a combining mark.
struct Entry {
  std::int32_t id;
  std::string text;
};
const std::vector<Entry> kTable = {{1, "a"},          {2, ""},  {2, "b\"\\"}, {-3, "\xe9"},
                                   {1, "EndOfFile!"}, {2, "c"}, {4, "e\xec"}};

const fs::path& tablePath() {
  static const fs::path path = [] {
    std::string b;
    const auto le32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
    };
    le32(static_cast<std::uint32_t>(kTable.size()));
    le32(0);
    std::uint32_t pos = 8u * (static_cast<std::uint32_t>(kTable.size()) + 1);
    for (const Entry& e : kTable) {
      le32(static_cast<std::uint32_t>(e.id));
      le32(pos);
      pos += static_cast<std::uint32_t>(e.text.size()) + 1;
    }
    for (const Entry& e : kTable) b += e.text + '\0';
    const fs::path p = scratch() / "table.def";
    writeFile(p, b);
    return p;
  }();
  return path;
}

std::string composed(std::string_view utf8) {
  static deffile::Composer composer;
  return std::string(composer.composed(utf8));
}

// Each code page built once.
const deffile::CodePage& codePage(int number) {
  static std::map<int, deffile::CodePage> pages;
  return pages.try_emplace(number, number).first->second;
}

// The text `utf8` in the code page `cp`, composed where that converts, else as it is.
std::optional<std::string> converted(const deffile::CodePage& cp, const std::string& utf8) {
  std::string bytes;
  deffile::Utf8Fault fault;
  if (cp.appendFromUtf8(bytes, composed(utf8), fault)) return bytes;
  bytes.clear();
  if (cp.appendFromUtf8(bytes, utf8, fault)) return bytes;
  return std::nullopt;
}

// The import's rules, read plainly: the texts it gives, or nothing where it must refuse. The
// source's code page is the one the header names, else the locale's (windows-1252 here); the
// table's, the one it names for the translation, else the one of its language, else the
// source's. A header that names one that is none, or other ones than the entries before it
// were read in, is refused. A msgid names its source composed or not; an entry whose context
// names no row is matched by its first reference that does; a translation goes in composed
// where the code page takes that, else as it is; one flagged c-format (or flagged neither way)
// whose msgid has directives (percent signs before words being the text's own) must take the
// arguments its msgid takes. Every other row keeps its source text, carried into the table's
// code page.
std::optional<std::vector<std::string>> expectedImport(const std::vector<Message>& messages,
                                                       const Header& header) {
  const auto named = [](const std::string& field, int otherwise) {
    return field.empty() ? otherwise : deffile::codePageNumber(field);
  };
  const int sourceNumber = named(header.codePage, 1252);
  const int language = deftool::languageCodePage(header.language);
  const int targetNumber =
      named(header.translationCodePage, language != 0 ? language : sourceNumber);
  if (sourceNumber == 0 || targetNumber == 0) return std::nullopt;
  if (header.afterMessages && (sourceNumber != 1252 || targetNumber != 1252)) return std::nullopt;
  const deffile::CodePage& source = codePage(sourceNumber);
  const deffile::CodePage& cp = codePage(targetNumber);
  std::map<std::string, std::size_t> keys;
  std::map<std::int32_t, int> uses;
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    const int n = ++uses[kTable[i].id];
    keys[std::to_string(kTable[i].id) + (n > 1 ? "#" + std::to_string(n) : "")] = i;
  }
  std::vector<std::string> texts;
  for (const Entry& e : kTable) texts.push_back(e.text);
  std::vector<bool> seen(kTable.size()), translated(kTable.size());
  for (const Message& m : messages) {
    std::optional<std::size_t> row;
    if (m.hasContext && keys.count(m.context)) row = keys[m.context];
    if (!row)
      for (const std::string& r : m.references)
        if (keys.count(r)) {
          row = keys[r];
          break;
        }
    if (!row || kTable[*row].text == "EndOfFile!") continue;
    if (seen[*row]) return std::nullopt;
    seen[*row] = true;
    const std::string utf8 = source.toUtf8(kTable[*row].text);
    if (m.str.empty() || m.fuzzy || (m.id != utf8 && composed(m.id) != composed(utf8))) continue;
    if (m.format != deftool::PoFormatFlag::kNoCFormat) {
      const deftool::CFormat f = deftool::readCFormat(m.id);
      if (f.valid && f.directives && !deftool::compareCFormat(m.id, f, m.str).empty())
        return std::nullopt;
    }
    const std::optional<std::string> bytes = converted(cp, m.str);
    if (!bytes) return std::nullopt;
    for (char c : *bytes)
      if (static_cast<unsigned char>(c) < 0x15) return std::nullopt;
    texts[*row] = *bytes;
    translated[*row] = true;
  }
  // The source texts of the rest, where the code pages differ: a byte that is no character, or
  // a character the table's code page lacks, is refused.
  if (sourceNumber != targetNumber)
    for (std::size_t i = 0; i < kTable.size(); ++i) {
      if (translated[i]) continue;
      const std::string utf8 = source.toUtf8(kTable[i].text);
      for (std::size_t at = 0; at < utf8.size();)
        if (deffile::isStandIn(deffile::decodeUtf8(utf8, at))) return std::nullopt;
      const std::optional<std::string> bytes = converted(cp, utf8);
      if (!bytes) return std::nullopt;
      texts[i] = *bytes;
    }
  return texts;
}

// Read from a file through a window that moves at nearly every line, the text must give the
// same messages, or the same error.
void checkWindow(std::string_view text, const std::optional<std::vector<Message>>& messages,
                 const std::string& error, std::size_t window) {
  const fs::path in = scratch() / "window.po";
  writeFile(in, text);
  try {
    if (read(text, true, &in, window) != messages) fail("a window changes the messages");
  } catch (const deffile::Exception& e) {
    if (messages) fail("a window makes an error");
    // The same error, but for the file's name.
    const std::string_view got = e.what();
    if (got.substr(0, in.string().size()) != in.string() ||
        got.substr(in.string().size()) != std::string_view(error).substr(7))
      fail("a window changes the error");
  }
}

void checkImport(std::string_view text, const std::optional<std::vector<Message>>& messages,
                 const Header& header) {
  const fs::path in = scratch() / "in.po", out = scratch() / "out.def";
  writeFile(in, text);
  fs::remove(out);
  const std::optional<std::vector<std::string>> expected =
      messages ? expectedImport(*messages, header) : std::nullopt;
  // Read whole, and read in pieces of a few entries on three threads: the same table, or the
  // same faults told in the same order and the same error.
  std::vector<std::string> faults[2];
  std::string errors[2];
  bool refused[2] = {false, false};
  std::string written;
  for (int pieces = 0; pieces < 2; ++pieces) {
    deftool::ImportOptions options;
    options.onFault = [&](const std::string& line) { faults[pieces].push_back(line); };
    if (pieces) {
      options.pieceBytes = 1 + text.size() % 64;
      options.threads = 3;
    }
    fs::remove(out);
    try {
      deftool::importPo(tablePath(), in, out, options);
    } catch (const deffile::Exception& e) {
      refused[pieces] = true;
      errors[pieces] = e.what();
      if (fs::exists(out)) fail("a refused import wrote its file");
      continue;
    }
    if (pieces == 0)
      written = fuzzsupport::readFile(out);
    else if (fuzzsupport::readFile(out) != written)
      fail("read in pieces, the import wrote another table");
  }
  if (refused[0] != refused[1] || errors[0] != errors[1] || faults[0] != faults[1])
    fail("read in pieces, the import told other faults");
  if (refused[0]) {
    if (expected) fail("import refused what the rules take");
    return;
  }
  if (!expected) fail("import took what the rules refuse");
  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = 0;
  deffile::loadDefFile(out, table, progress, &count);
  if (count != static_cast<std::int32_t>(kTable.size())) fail("import count");
  for (int r = 1; r <= count; ++r) {
    const std::size_t i = static_cast<std::size_t>(r - 1);
    if (table.cell(deffile::kColId, r) != std::to_string(kTable[i].id)) fail("import id");
    if (table.text(r) != (*expected)[i]) fail("import text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<std::vector<Message>> messages;
  std::string error;
  Header header;
  try {
    messages = read(text, true, nullptr, 0, &header);
  } catch (const deffile::Exception& e) {
    error = e.what();
  }
  checkWindow(text, messages, error, 1 + size % 7);
  checkImport(text, messages, header);
  if (!messages) return 0;

  std::vector<Message> unchecked;
  try {
    unchecked = read(text, false);
  } catch (const deffile::Exception&) {
    fail("read without string checks refused what it reads with them");
  }
  if (unchecked != *messages) fail("messages differ without string checks");

  std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  for (const Message& m : *messages) {
    po += "\n";
    if (!m.references.empty()) {
      po += "#:";
      for (const std::string& r : m.references) po += " " + r;
      po += "\n";
    }
    if (m.fuzzy) po += "#, fuzzy\n";
    if (m.format != deftool::PoFormatFlag::kNone)
      po += m.format == deftool::PoFormatFlag::kCFormat ? "#, c-format\n" : "#, no-c-format\n";
    if (m.hasContext) appendString(po, "msgctxt", m.context);
    appendString(po, "msgid", m.id);
    appendString(po, "msgstr", m.str);
  }
  std::vector<Message> back;
  try {
    back = read(po);
  } catch (const deffile::Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    fail("what it wrote can't be read");
  }
  if (back != *messages) fail("messages changed on the way back");
  return 0;
}
