#include "po.h"

#include <cstdio>
#include <cstdlib>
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
constexpr std::size_t kChunk = 1 << 20;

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

  deffile::replaceFile(out, [&](deffile::ByteFile& file) {
    std::string po;
    po.reserve(kChunk + kChunk / 4);
    appendHeader(po, source, options);
    for (int r = 1; r <= src.count; ++r) {
      const std::string_view text = src.table.text(r);
      if (text == kEndMarker) continue;
      po += "\n#. entry ";
      po += deffile::entryNumber(r);
      po += '\n';
      if (keys.occurrence(r) > 1 || keys.uses(r) > 1) {
        po += "#. identifier " + std::to_string(keys.id(r)) + " is used by " +
              std::to_string(keys.uses(r)) + " entries: this is number " +
              std::to_string(keys.occurrence(r)) + "\n";
      }
      po += "#: ";
      keys.appendKey(po, r);
      po += "\nmsgctxt \"";
      keys.appendKey(po, r);
      po += "\"\nmsgid \"";
      appendPoText(po, text);
      po += "\"\nmsgstr \"";
      if (targetKeys) {
        // A text the translation still has in the source language is left to translate.
        const int t = targetKeys->find(keys.id(r), keys.occurrence(r));
        if (t != 0 && target.table.text(t) != text) appendPoText(po, target.table.text(t));
      }
      po += "\"\n";
      if (po.size() >= kChunk) {
        file.write(po.data(), po.size());
        po.clear();
      }
    }
    file.write(po.data(), po.size());
  });
}

ImportCounts importPo(const std::string& source, const std::string& poFile,
                      const std::string& out) {
  LoadedTable src;
  load(source, src);
  const EntryKeys keys(src.table, src.count);
  const std::string po = readWholeFile(poFile);

  enum State : unsigned char { kNone, kUntranslated, kTranslated, kKept };
  struct Found {
    State state = kNone;
    int line = 0;                       // of the PO entry, for a second one of the same key
    std::uint32_t start = 0, size = 0;  // the translation in `translations`
  };
  std::vector<Found> found(static_cast<std::size_t>(src.count) + 1);
  std::string translations;
  std::string sourceUtf8;
  ImportCounts counts;

  readPo(po, poFile, [&](const PoMessage& m) {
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
      ++counts.notInTable;
      return;
    }
    Found& f = found[static_cast<std::size_t>(row)];
    if (f.state != kNone)
      throw PoError(poFile, m.line,
                    "a second entry for " + std::string(key) + " (the first is at line " +
                        std::to_string(f.line) + ")");
    f.line = m.line;
    if (m.str.empty()) {
      f.state = kUntranslated;
      return;
    }
    sourceUtf8.clear();
    deffile::appendUtf8(sourceUtf8, src.table.text(row));
    if (m.fuzzy || m.id != sourceUtf8) {
      f.state = kKept;
      return;
    }
    const std::size_t start = translations.size();
    deffile::Utf8Fault fault;
    if (!deffile::appendFromUtf8(translations, m.str, fault))
      throw PoError(poFile, m.strLine,
                    "the translation of " + std::string(key) + " holds " +
                        deffile::describeCharacter(fault.character) +
                        ", which the code page lacks");
    const std::string_view bytes = std::string_view(translations).substr(start);
    const std::size_t kept = deffile::keptRun(bytes);
    if (kept < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[kept]);
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", b);
      throw PoError(poFile, m.strLine,
                    "the translation of " + std::string(key) + " holds " +
                        deffile::describeCharacter(deffile::toUnicode(b)) +
                        ", which becomes byte " + hex + ", a byte that a load of the table drops");
    }
    f = {kTranslated, m.line, static_cast<std::uint32_t>(start),
         static_cast<std::uint32_t>(bytes.size())};
  });

  for (int r = 1; r <= src.count; ++r) {
    const Found& f = found[static_cast<std::size_t>(r)];
    if (f.state == kTranslated) {
      ++counts.translated;
      src.table.setCell(deffile::kColText, r,
                        std::string_view(translations).substr(f.start, f.size));
    } else if (f.state == kKept) {
      ++counts.fuzzyOrOutdated;
    } else if (src.table.text(r) != kEndMarker) {
      ++counts.untranslated;
    }
  }
  deffile::NullProgress progress;
  deffile::saveToFile(out, src.table, src.count, progress);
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
