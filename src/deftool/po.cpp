#include "po.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <vector>

#include "deffile/bytefile.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "deffile/stringtable.h"
#include "keys.h"
#include "pofile.h"
#include "readfile.h"

namespace deftool {

namespace {

constexpr std::string_view kEndMarker = "EndOfFile!";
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
  std::string name = path.substr(path.find_last_of('/') + 1);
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

void appendHeader(std::string& out, const std::string& source, const ExportOptions& options) {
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
      "\"X-Generator: deftool\\n\"\n";
}

// The export's bytes on their way to the file: written in place into a buffer that goes to the
// file whenever it holds a chunk.
class ChunkWriter {
 public:
  explicit ChunkWriter(deffile::OutputFile& file) : file_(file) { grow(2 * kChunk); }
  ~ChunkWriter() = default;
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Room for n more bytes, to be written and then handed to commit().
  char* room(std::size_t n) {
    if (size_ + n > capacity_) {
      flush();
      if (n > capacity_) grow(n);
    }
    return buffer_.get() + size_;
  }
  void commit(const char* end) {
    size_ = static_cast<std::size_t>(end - buffer_.get());
    if (size_ >= kChunk) flush();
  }
  void put(std::string_view s) {
    char* p = room(s.size());
    std::memcpy(p, s.data(), s.size());
    commit(p + s.size());
  }
  void flush() {
    file_.write(buffer_.get(), size_);
    size_ = 0;
  }

 private:
  void grow(std::size_t n) {
    buffer_ = std::make_unique_for_overwrite<char[]>(n);
    capacity_ = n;
  }
  deffile::OutputFile& file_;
  std::unique_ptr<char[]> buffer_;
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

[[noreturn]] void refuseTranslation(const std::string& poFile, int line, std::string_view key,
                                    const std::string& what) {
  throw PoError(poFile, line, "the translation of " + std::string(key) + " holds " + what);
}

}  // namespace

void exportPo(const std::string& source, const std::string& out, const ExportOptions& options) {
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
    std::string header;
    appendHeader(header, source, options);
    po.put(header);
    for (int r = 1; r <= src.count; ++r) {
      const std::string_view text = src.table.text(r);
      if (text == kEndMarker) continue;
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
      p = writePoText(p, text);
      p = put(p, "\"\nmsgstr \"");
      p = writePoText(p, translation);
      po.commit(put(p, "\"\n"));
    }
    po.flush();
  });
}

ImportCounts importPo(const std::string& source, const std::string& poFile,
                      const std::string& out) {
  LoadedTable src;
  load(source, src);
  const EntryKeys keys(src.table, src.count);
  std::string po = readWholeFile(poFile);

  // The translations are kept in the PO file's own buffer, over the text the reader has passed
  // (no translation takes more bytes than its msgstr there), so that an import takes little
  // memory beyond the file's.
  enum State : unsigned char { kNone, kUntranslated, kTranslated, kKept };
  struct Found {
    State state = kNone;
    int line = 0;                       // of the PO entry, for a second one of the same key
    std::uint32_t start = 0, size = 0;  // the translation in `po`
  };
  std::vector<Found> found(static_cast<std::size_t>(src.count) + 1);
  std::size_t used = 0;  // bytes of `po` holding translations
  std::string converted;
  ImportCounts counts;

  // The reader leaves msgid and msgstr to be checked here: found equal to a source text or
  // converted, a string is well-formed UTF-8; any other is checked on its own.
  const auto checkBoth = [&](const PoMessage& m) {
    checkPoUtf8(m.id, poFile, m.idLine, "msgid");
    checkPoUtf8(m.str, poFile, m.strLine, "msgstr");
  };
  readPo(
      po, poFile,
      [&](const PoMessage& m) {
        int row = 0;
        std::string_view key;
        if (m.hasContext) {
          key = m.context;
          row = keys.find(key);
        } else {
          // A tool that lost the context may have kept the key as a reference.
          for (std::string_view ref : m.references)
            if ((row = keys.find(ref)) != 0) {
              key = ref;
              break;
            }
        }
        if (row == 0 || src.table.text(row) == kEndMarker) {
          checkBoth(m);
          ++counts.notInTable;
          return;
        }
        Found& f = found[static_cast<std::size_t>(row)];
        if (f.state != kNone)
          throw PoError(poFile, m.line,
                        "a second entry for " + std::string(key) + " (the first is at line " +
                            std::to_string(f.line) + ")");
        f.line = m.line;
        if (m.str.empty() || m.fuzzy || !deffile::sameAsUtf8(src.table.text(row), m.id)) {
          checkBoth(m);
          f.state = m.str.empty() ? kUntranslated : kKept;
          return;
        }
        if (converted.size() < m.str.size()) converted.resize(m.str.size());
        char* end = converted.data();
        deffile::Utf8Fault fault;
        if (!deffile::writeFromUtf8(end, m.str, fault)) {
          checkPoUtf8(m.str, poFile, m.strLine, "msgstr");
          refuseTranslation(
              poFile, m.strLine, key,
              deffile::describeCharacter(fault.character) + ", which the code page lacks");
        }
        const std::string_view bytes(converted.data(),
                                     static_cast<std::size_t>(end - converted.data()));
        const std::size_t kept = deffile::keptRun(bytes);
        if (kept < bytes.size()) {
          const auto b = static_cast<unsigned char>(bytes[kept]);
          char hex[8];
          std::snprintf(hex, sizeof hex, "0x%02X", b);
          refuseTranslation(poFile, m.strLine, key,
                            deffile::describeCharacter(deffile::toUnicode(b)) +
                                ", which becomes byte " + hex +
                                ", a byte that a load of the table drops");
        }
        std::memcpy(po.data() + used, bytes.data(), bytes.size());
        f = {kTranslated, m.line, static_cast<std::uint32_t>(used),
             static_cast<std::uint32_t>(bytes.size())};
        used += bytes.size();
      },
      false);

  // The new table's texts in entry order, each with its 0 byte as a load leaves them, so that the
  // save writes them in one run.
  std::size_t textBytes = 0;
  for (int r = 1; r <= src.count; ++r) {
    const Found& f = found[static_cast<std::size_t>(r)];
    textBytes += (f.state == kTranslated ? f.size : src.table.text(r).size()) + 1;
    if (f.state == kTranslated)
      ++counts.translated;
    else if (f.state == kKept)
      ++counts.fuzzyOrOutdated;
    else if (src.table.text(r) != kEndMarker)
      ++counts.untranslated;
  }
  if (textBytes > UINT32_MAX) throw deffile::EOutOfMemory();  // past what a table holds
  deffile::TableData fresh;
  fresh.setRowCount(1);
  for (int c = 0; c < deffile::kColumnCount; ++c) fresh.setCell(c, 0, deffile::kColumnTitles[c]);
  fresh.reserveRows(src.count + 1);
  deffile::TextBuffer& buffer = fresh.textBuffer();
  buffer.resize(textBytes);
  std::size_t at = 0;
  for (int r = 1; r <= src.count; ++r) {
    const Found& f = found[static_cast<std::size_t>(r)];
    const std::string_view text =
        f.state == kTranslated ? std::string_view(po.data() + f.start, f.size) : src.table.text(r);
    if (!text.empty()) std::memcpy(buffer.data() + at, text.data(), text.size());
    fresh.appendLoaded(keys.id(r), src.table.data().loadedPos(r), static_cast<std::uint32_t>(at),
                       static_cast<std::uint32_t>(text.size()));
    at += text.size();
    buffer[at++] = '\0';
  }
  buffer.resize(at);
  deffile::MemoryTable result;
  result.adopt(std::move(fresh));
  deffile::NullProgress progress;
  deffile::saveToFile(out, result, src.count, progress);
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

int exportPoCommand(const Arguments& args) {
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
  exportPo(args.operands[0], args.operands[1], options);
  return 0;
}

int importPoCommand(const Arguments& args) {
  const ImportCounts counts = importPo(args.operands[0], args.operands[1], args.operands[2]);
  std::cerr << summary(counts) << '\n';
  return 0;
}

}  // namespace deftool
