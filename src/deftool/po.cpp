#include "po.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "deffile/bytefile.h"
#include "deffile/bytefilter.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "deffile/stringtable.h"
#include "deffile/utf8.h"
#include "keys.h"
#include "pages.h"
#include "pofile.h"

namespace deftool {

namespace {

// The export goes to the file in pieces of about this size.
constexpr std::size_t kChunk = 1 << 18;

struct LoadedTable {
  deffile::MemoryTable table;
  std::int32_t count = 0;
};

void load(const std::string& path, LoadedTable& into) {
  deffile::NullProgress progress;
  deffile::loadDefFile(path, into.table, progress, &into.count);
}

// The file's name without its folder and ".def", as a header value: well-formed UTF-8 with
// no control characters.
std::string projectName(const std::string& path) {
#ifdef _WIN32
  std::string name = path.substr(path.find_last_of("\\/:") + 1);
#else
  std::string name = path.substr(path.find_last_of('/') + 1);
#endif
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == ".def") name.resize(name.size() - 4);
  }
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t start = i;
    const char32_t c = deffile::decodeUtf8(name, i);
    if (c == deffile::kBadUtf8 || c < 0x20 || (c >= 0x7F && c < 0xA0))
      out += '?';
    else
      out.append(name, start, i - start);
  }
  return out;
}

// Now, or the time SOURCE_DATE_EPOCH gives for reproducible output, as PO headers write it.
std::string headerDate() {
  std::time_t t = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const long long v = std::strtoll(epoch, &end, 10);
    if (end != epoch && *end == '\0') t = static_cast<std::time_t>(v);
  }
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M+0000", &tm);
  return buf;
}

void appendHeader(std::string& out, const std::string& source, const ExportOptions& options,
                  const deffile::CodePage& codePage) {
  const std::string date = headerDate();
  out +=
      "# Texts of a definition file, for translation.\n"
      "# Each entry's context is its identifier; entries that share an identifier are told\n"
      "# apart as ID#2, ID#3, ... in entry order. Bring the translation back with\n"
      "# deftool import-po.\n"
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Project-Id-Version: ";
  appendPoString(out, projectName(source));
  out += "\\n\"\n\"Report-Msgid-Bugs-To: \\n\"\n\"POT-Creation-Date: " + date +
         "\\n\"\n\"PO-Revision-Date: " + date +
         "\\n\"\n\"Last-Translator: \\n\"\n\"Language-Team: \\n\"\n";
  if (!options.language.empty()) {
    out += "\"Language: ";
    appendPoString(out, options.language);
    out += "\\n\"\n";
  }
  out +=
      "\"MIME-Version: 1.0\\n\"\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\"Content-Transfer-Encoding: 8bit\\n\"\n"
      "\"X-Generator: deftool\\n\"\n\"";
  out += kCodePageField;
  out += ": " + codePage.name() + "\\n\"\n";
}

// The export's bytes on their way to the file: written in place into a buffer that goes to the
// file whenever it holds a chunk.
class ChunkWriter {
 public:
  // The buffer takes a large page, which one fault maps whole.
  explicit ChunkWriter(deffile::OutputFile& file) : file_(file) { grow(kLargePage); }
  ~ChunkWriter() = default;
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Room for n more bytes, to be written and then handed to commit().
  char* room(std::size_t n) {
    if (size_ + n > capacity_) {
      flush();
      if (n > capacity_) grow(n);
    }
    return buffer_.data() + size_;
  }
  void commit(const char* end) {
    size_ = static_cast<std::size_t>(end - buffer_.data());
    if (size_ >= kChunk) flush();
  }
  void put(std::string_view s) {
    char* p = room(s.size());
    std::memcpy(p, s.data(), s.size());
    commit(p + s.size());
  }
  void flush() {
    file_.write(buffer_.data(), size_);
    size_ = 0;
  }

 private:
  void grow(std::size_t n) {
    reserveInLargePages(buffer_, n);
    capacity_ = n;
  }
  deffile::OutputFile& file_;
  deffile::TextBuffer buffer_;
  std::size_t capacity_ = 0, size_ = 0;
};

char* put(char* out, std::string_view s) {
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

// The entry number as the table shows it: at least four digits.
char* putEntryNumber(char* out, int row) {
  char digits[12];
  const auto n =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, row).ptr - digits);
  for (std::size_t i = n; i < 4; ++i) *out++ = '0';
  return put(out, std::string_view(digits, n));
}

// A loaded table whose rows are open to change: an import points them at their new texts and
// hands it the buffer that holds them, without a copy of the rows.
class ImportTable : public deffile::StringTable {
 public:
  deffile::TableData rows;

  const deffile::TableData& data() const override { return rows; }
  void setCell(int col, int row, std::string_view value) override { rows.setCell(col, row, value); }
  void setRowCount(int count) override { rows.setRowCount(count); }
  void adopt(deffile::TableData&& fresh) override { rows.swap(fresh); }
};

// Raises the error for the PO entry at `line`, the second for the key of `row`, naming the line of
// the first: found by reading the file again up to it, so that no import keeps a line per entry.
template <typename RowOf>
[[noreturn]] void refuseSecondEntry(const std::string& poFile, int row, std::string_view key,
                                    int line, const RowOf& rowOf) {
  struct Reached {};
  int first = 0;
  try {
    readPoFile(
        poFile,
        [&](const PoMessage& m) {
          std::string_view k;
          if (rowOf(m, k) != row) return;
          if (first != 0) throw Reached();
          first = m.line;
        },
        false);
  } catch (const Reached&) {
  }
  throw PoError(poFile, line,
                "a second entry for " + std::string(key) + " (the first is at line " +
                    std::to_string(first) + ")");
}

[[noreturn]] void refuseTranslation(const std::string& poFile, int line, std::string_view key,
                                    const std::string& what) {
  throw PoError(poFile, line, "the translation of " + std::string(key) + " holds " + what);
}

}  // namespace

void exportPo(const std::string& source, const std::string& out, const ExportOptions& options,
              const deffile::CodePage& codePage) {
  LoadedTable src;
  load(source, src);
  const EntryKeys keys(src.table, src.count);
  LoadedTable target;
  std::unique_ptr<EntryKeys> targetKeys;
  if (!options.translation.empty()) {
    load(options.translation, target);
    targetKeys = std::make_unique<EntryKeys>(target.table, target.count);
  }

  deffile::replaceFile(out, [&](deffile::OutputFile& file) {
    ChunkWriter po(file);
    const PoTextWriter poText(codePage);
    std::string header;
    appendHeader(header, source, options, codePage);
    po.put(header);
    for (int r = 1; r <= src.count; ++r) {
      const std::string_view text = src.table.text(r);
      if (text == deffile::kEndMarker) continue;
      // A text the translation still has in the source language is left to translate.
      std::string_view translation;
      if (targetKeys) {
        const int t = targetKeys->find(keys.id(r), keys.occurrence(r));
        if (t != 0 && target.table.text(t) != text) translation = target.table.text(t);
      }
      if (keys.uses(r) > 1) {
        po.put("\n#. entry " + deffile::entryNumber(r) + "\n#. identifier " +
               std::to_string(keys.id(r)) + " is used by " + std::to_string(keys.uses(r)) +
               " entries: this is number " + std::to_string(keys.occurrence(r)));
      } else {
        char* p = po.room(32);
        p = put(p, "\n#. entry ");
        po.commit(putEntryNumber(p, r));
      }
      char* p = po.room(128 + poTextBound(text.size()) + poTextBound(translation.size()));
      p = put(p, "\n#: ");
      p = keys.writeKey(p, r);
      p = put(p, "\nmsgctxt \"");
      p = keys.writeKey(p, r);
      p = put(p, "\"\nmsgid \"");
      p = poText.write(p, text);
      p = put(p, "\"\nmsgstr \"");
      p = poText.write(p, translation);
      po.commit(put(p, "\"\n"));
    }
    po.flush();
  });
}

ImportCounts importPo(const std::string& source, const std::string& poFile, const std::string& out,
                      const ImportCodePage& which) {
  ImportTable src;
  std::int32_t count = 0;
  deffile::NullProgress progress;
  deffile::loadDefFile(source, src, progress, &count);
  const EntryKeys keys(src, count);
  deffile::TableData& rows = src.rows;

  // The new texts, each with the 0 byte a load leaves behind it, in the order of the PO entries
  // and then of the rows no entry named: a PO file in table order gives the rows' texts back to
  // back, for the save to write straight from the buffer. Each row is pointed at its new text as
  // it is placed (its offset then means nothing in the loaded texts, which it is no longer read
  // from); the buffer takes the loaded texts' place at the end. Its room, made at once (growing
  // later would move it and split its large pages), is the most it can take: the loaded texts of
  // every row, and every msgstr of the file as it is written there.
  std::size_t room = 0;
  struct stat st {};
  if (::stat(poFile.c_str(), &st) == 0 && st.st_size > 0)
    room = static_cast<std::size_t>(st.st_size);
  for (int r = 1; r <= count; ++r) room += rows.text(r).size() + 1;
  deffile::TextBuffer texts;
  try {
    reserveInLargePages(texts, std::min<std::size_t>(room, std::size_t{UINT32_MAX}));
  } catch (const std::bad_alloc&) {
    // Only a head start: without it the buffer grows as the texts come.
  }
  // Room for `size` bytes and a 0 byte behind the texts placed so far; returns where.
  const auto place = [&](std::size_t size) {
    const std::size_t at = texts.size();
    if (size >= UINT32_MAX - at) throw deffile::EOutOfMemory();  // past what a table holds
    texts.resize(at + size + 1);
    return at;
  };
  const auto keep = [&](int row) {
    const std::string_view text = rows.text(row);
    const std::size_t at = place(text.size());
    if (!text.empty()) std::memcpy(texts.data() + at, text.data(), text.size());
    texts[at + text.size()] = '\0';
    rows.setLoadedText(row, static_cast<std::uint32_t>(at),
                       static_cast<std::uint32_t>(text.size()));
  };

  enum State : unsigned char { kNone, kUntranslated, kTranslated, kKept };
  std::vector<State> states(static_cast<std::size_t>(count) + 1, kNone);
  ImportCounts counts;

  // The row a PO entry is for, or 0; `key` receives the key that named it.
  const auto rowOf = [&](const PoMessage& m, std::string_view& key) {
    if (m.hasContext) {
      key = m.context;
      return keys.find(key);
    }
    // A tool that lost the context may have kept the key as a reference.
    for (std::string_view ref : m.references)
      if (const int row = keys.find(ref); row != 0) {
        key = ref;
        return row;
      }
    return 0;
  };
  // The code page is the one given, else the one the header names; failing both, the locale's,
  // settled by the first entry.
  std::optional<deffile::CodePage> codePage;
  if (which.given != 0) codePage.emplace(which.given);
  const auto onHeader = [&](std::string_view header, int line) {
    const std::string_view field = poHeaderField(header, kCodePageField);
    if (which.given != 0 || field.empty()) return;
    const int number = deffile::codePageNumber(field);
    if (number == 0)
      throw PoError(poFile, line,
                    "the header's code page '" + std::string(field) + "' is none of " +
                        deffile::kKnownCodePages);
    if (codePage && codePage->number() != number)
      throw PoError(poFile, line,
                    "the header names " + deffile::codePageName(number) +
                        ", but the entries before it were read as " + codePage->name() +
                        ": the header must come first");
    if (!codePage) codePage.emplace(number);
  };
  const auto page = [&]() -> const deffile::CodePage& {
    if (!codePage) codePage.emplace(which.locale);
    return *codePage;
  };

  // The reader leaves msgid and msgstr to be checked here: found equal to a source text or
  // converted, a string is well-formed UTF-8; any other is checked on its own.
  const auto checkBoth = [&](const PoMessage& m) {
    checkPoUtf8(m.id, poFile, m.idLine, "msgid");
    checkPoUtf8(m.str, poFile, m.strLine, "msgstr");
  };
  readPoFile(
      poFile,
      [&](const PoMessage& m) {
        const deffile::CodePage& cp = page();
        std::string_view key;
        const int row = rowOf(m, key);
        // A row an entry was found for is never an end marker, and its text is no longer read.
        if (row != 0 && states[static_cast<std::size_t>(row)] != kNone)
          refuseSecondEntry(poFile, row, key, m.line, rowOf);
        if (row == 0 || rows.text(row) == deffile::kEndMarker) {
          checkBoth(m);
          ++counts.notInTable;
          return;
        }
        State& state = states[static_cast<std::size_t>(row)];
        if (m.str.empty() || m.fuzzy || !cp.sameAsUtf8(rows.text(row), m.id)) {
          checkBoth(m);
          state = m.str.empty() ? kUntranslated : kKept;
          keep(row);
          return;
        }
        const std::size_t at = place(m.str.size());
        char* end = texts.data() + at;
        deffile::Utf8Fault fault;
        if (!cp.writeFromUtf8(end, m.str, fault)) {
          checkPoUtf8(m.str, poFile, m.strLine, "msgstr");
          refuseTranslation(
              poFile, m.strLine, key,
              deffile::describeCharacter(fault.character) + ", which " + cp.name() + " lacks");
        }
        const std::string_view bytes(texts.data() + at,
                                     static_cast<std::size_t>(end - (texts.data() + at)));
        const std::size_t kept = deffile::keptRun(bytes);
        if (kept < bytes.size()) {
          const auto b = static_cast<unsigned char>(bytes[kept]);
          char hex[8];
          std::snprintf(hex, sizeof hex, "0x%02X", b);
          refuseTranslation(poFile, m.strLine, key,
                            deffile::describeCharacter(b) + ", which becomes byte " + hex +
                                ", a byte that a load of the table drops");
        }
        *end = '\0';
        texts.resize(at + bytes.size() + 1);
        rows.setLoadedText(row, static_cast<std::uint32_t>(at),
                           static_cast<std::uint32_t>(bytes.size()));
        state = kTranslated;
      },
      false, kPoWindow, onHeader);

  for (int r = 1; r <= count; ++r) {
    switch (states[static_cast<std::size_t>(r)]) {
      case kTranslated:
        ++counts.translated;
        break;
      case kKept:
        ++counts.fuzzyOrOutdated;
        break;
      case kUntranslated:
        ++counts.untranslated;
        break;
      case kNone:
        if (rows.text(r) != deffile::kEndMarker) ++counts.untranslated;
        keep(r);
        break;
    }
  }
  rows.textBuffer().swap(texts);
  deffile::saveToFile(out, src, count, progress);
  return counts;
}

std::string summary(const ImportCounts& counts) {
  return std::to_string(counts.translated) + " translated, " +
         std::to_string(counts.fuzzyOrOutdated) + " fuzzy or outdated (source kept), " +
         std::to_string(counts.untranslated) + " untranslated, " +
         std::to_string(counts.notInTable) + " not in the table";
}

}  // namespace deftool

namespace deftool {

int exportPoCommand(const Arguments& args, const deffile::CodePage& codePage) {
  ExportOptions options;
  options.translation = args.value("--translation");
  options.language = args.value("--language");
  if (args.has("--translation") && options.translation.empty()) {
    std::cerr << "deftool: --translation needs a file\n" << kUsage;
    return 2;
  }
  // Language codes as gettext writes them: fr, pt_BR, sr@latin, ...
  const bool languageOk =
      !options.language.empty() && options.language.find_first_not_of(
                                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "0123456789_@.-") == std::string::npos;
  if (args.has("--language") && !languageOk) {
    std::cerr << "deftool: '" << options.language << "' is not a language code\n" << kUsage;
    return 2;
  }
  exportPo(args.operands[0], args.operands[1], options, codePage);
  return 0;
}

int importPoCommand(const Arguments& args, const ImportCodePage& codePage) {
  const ImportCounts counts =
      importPo(args.operands[0], args.operands[1], args.operands[2], codePage);
  std::cerr << summary(counts) << '\n';
  return 0;
}

}  // namespace deftool
