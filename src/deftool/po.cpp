#include "po.h"

#include <algorithm>
#include <array>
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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bounds.h"
#include "cformat.h"
#include "composed.h"
#include "deffile/ascii.h"
#include "deffile/bytefile.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "deffile/localecodepage.h"
#include "deffile/normalize.h"
#include "deffile/stringtable.h"
#include "deffile/utf8.h"
#include "files.h"
#include "keys.h"
#include "pages.h"
#include "pofile.h"
#include "textmeasure.h"

namespace deftool {

namespace {

// The export goes to the file in pieces of about this size.
constexpr std::size_t kChunk = 1 << 18;

struct LoadedTable {
  deffile::MemoryTable table;
  std::int32_t count = 0;
};

void load(const std::string& path, LoadedTable& into, const ExportOptions& options) {
  deffile::NullProgress progress;
  onFile(options.nameOf ? options.nameOf(path) : path,
         [&] { deffile::loadDefFile(path, into.table, progress, &into.count); });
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
    if (deffile::lowerAscii(std::string_view(name).substr(name.size() - 4)) == ".def")
      name.resize(name.size() - 4);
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
                  const deffile::CodePage& codePage, const deffile::CodePage* translationPage) {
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
  if (translationPage) {
    out += "\"";
    out += kTranslationCodePageField;
    out += ": " + translationPage->name() + "\\n\"\n";
  }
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

}  // namespace

namespace {

// What one entry of an export holds beside its key.
struct EntryTexts {
  std::string_view msgid, msgstr;
  bool cFormat = false;  // the msgid holds printf directives
  // The translation was made for another source text: `previous`, where the source the
  // translation was made from has the entry.
  bool fuzzy = false, hasPrevious = false;
  std::string_view previous;
};

// The most an entry takes beside its texts.
constexpr std::size_t kEntryFrame = 512;

// Which table a text of an entry comes from.
enum class From { kSource, kTranslation };

// Writes entry `r` at `out`, which has room for entryRoom() bytes, its texts through
// putText(out, bytes, from) (which returns the end of what it wrote); returns the end.
template <typename PutText>
char* putEntry(char* p, int r, const EntryKeys& keys, const EntryTexts& e, PutText&& putText) {
  p = put(p, "\n#. entry ");
  p = putEntryNumber(p, r);
  if (keys.uses(r) > 1) {
    p = put(p, "\n#. identifier ");
    p = std::to_chars(p, p + 12, keys.id(r)).ptr;
    p = put(p, " is used by ");
    p = std::to_chars(p, p + 12, keys.uses(r)).ptr;
    p = put(p, " entries: this is number ");
    p = std::to_chars(p, p + 12, keys.occurrence(r)).ptr;
  }
  p = put(p, "\n#: ");
  p = keys.writeKey(p, r);
  // c-format as xgettext flags it, so that msgfmt --check and the PO editors check the
  // placeholders; fuzzy, with the source text the translation was made for, as msgmerge
  // --previous writes it.
  if (e.fuzzy || e.cFormat)
    p = put(p, e.fuzzy && e.cFormat ? "\n#, fuzzy, c-format"
               : e.fuzzy            ? "\n#, fuzzy"
                                    : "\n#, c-format");
  if (e.hasPrevious) {
    p = put(p, "\n#| msgid \"");
    p = putText(p, e.previous, From::kSource);
    p = put(p, "\"");
  }
  p = put(p, "\nmsgctxt \"");
  p = keys.writeKey(p, r);
  p = put(p, "\"\nmsgid \"");
  p = putText(p, e.msgid, From::kSource);
  p = put(p, "\"\nmsgstr \"");
  p = putText(p, e.msgstr, From::kTranslation);
  return put(p, "\"\n");
}

// The room putEntry() needs, its texts written as PO strings.
std::size_t entryRoom(const EntryTexts& e) {
  return kEntryFrame + poTextBound(e.msgid.size()) + poTextBound(e.msgstr.size()) +
         poTextBound(e.previous.size());
}

// The bytes an entry takes but for its texts: what it writes with empty ones.
std::uint64_t entryFrame(int r, const EntryKeys& keys, const EntryTexts& e) {
  char frame[kEntryFrame];
  return static_cast<std::uint64_t>(
      putEntry(frame, r, keys, e, [](char* p, std::string_view, From) { return p; }) - frame);
}

}  // namespace

void exportPo(const std::string& source, const std::string& out, const ExportOptions& options,
              const deffile::CodePage& codePage) {
  LoadedTable src;
  load(source, src, options);
  const EntryKeys keys(src.table, src.count);
  std::uint64_t data = tableData(source, src.count, src.table.data());
  // The translation's code page: the one given, else its language's, else the source's.
  const int translationNumber = options.translationCodePage != 0 ? options.translationCodePage
                                : languageCodePage(options.language) != 0
                                    ? languageCodePage(options.language)
                                    : codePage.number();
  const deffile::CodePage translationPage =
      translationNumber == codePage.number() ? codePage : deffile::CodePage(translationNumber);
  const bool samePage = translationNumber == codePage.number();
  LoadedTable target;
  std::unique_ptr<EntryKeys> targetKeys;
  if (!options.translation.empty()) {
    load(options.translation, target, options);
    targetKeys = std::make_unique<EntryKeys>(target.table, target.count);
    data += tableData(options.translation, target.count, target.table.data());
  }
  LoadedTable old;
  std::unique_ptr<EntryKeys> oldKeys;
  if (!options.translationSource.empty()) {
    load(options.translationSource, old, options);
    oldKeys = std::make_unique<EntryKeys>(old.table, old.count);
    data += tableData(options.translationSource, old.count, old.table.data());
  }

  // What each entry holds, and the rows of the translation its msgstr comes from.
  // With the source the translation was made from: the row there (-1 where it lacks the
  // entry) of each translated entry whose source text has changed since.
  std::vector<int> translationRow(static_cast<std::size_t>(src.count) + 1, 0),
      previousRow(oldKeys ? translationRow.size() : 0, 0);
  // Whether a text is a format string is left out (`format` false) where the texts are only
  // counted: looking at a text is bounded by what the export writes, and not before it is known
  // to stay within its limit.
  const auto textsOf = [&](int r, bool format = true) {
    EntryTexts e;
    e.msgid = src.table.text(r);
    e.cFormat = format && e.msgid.find('%') != std::string_view::npos && isCFormat(e.msgid);
    if (const int t = translationRow[static_cast<std::size_t>(r)]; t != 0)
      e.msgstr = target.table.text(t);
    if (const int o = oldKeys ? previousRow[static_cast<std::size_t>(r)] : 0; o != 0) {
      e.fuzzy = true;
      e.hasPrevious = o > 0;
      if (o > 0) e.previous = old.table.text(o);
    }
    return e;
  };
  // Texts of two code pages are the same where their characters are, composed.
  deffile::Composer composer, otherComposer;
  // (Only where there are translations.)
  const bool translating = !options.translation.empty();
  const bool composeTranslations =
      translating && !NotInertCharacters(translationPage, composer).none();
  const bool composeSources =
      translating &&
      (samePage ? composeTranslations : !NotInertCharacters(codePage, composer).none());
  std::string utf8, otherUtf8;
  const auto same = [&](std::string_view translation, std::string_view text) {
    if (samePage) return translation == text;
    if (deffile::asciiRun(translation.data(), translation.size()) == translation.size() &&
        deffile::asciiRun(text.data(), text.size()) == text.size())
      return translation == text;
    utf8.clear();
    translationPage.appendUtf8(utf8, translation);
    if (codePage.sameAsUtf8(text, utf8)) return true;
    if (!composeTranslations && !composeSources) return false;
    otherUtf8.clear();
    codePage.appendUtf8(otherUtf8, text);
    return composer.composed(utf8) == otherComposer.composed(otherUtf8);
  };
  std::string header;
  appendHeader(header, options.nameOf ? options.nameOf(source) : source, options, codePage,
               !options.translation.empty() || options.translationCodePage != 0 ? &translationPage
                                                                                : nullptr);
  // A PO string takes at least a byte and at most poTextBound() bytes for a byte of its text:
  // where the bound alone doesn't settle whether the file stays within its limit, the texts are
  // measured.
  const std::uint64_t limit = outputLimit(data);
  std::uint64_t least = header.size(), most = header.size();
  bool lessThanLeast = true;
  for (int r = 1; r <= src.count; ++r) {
    const std::string_view text = src.table.text(r);
    if (text == deffile::kEndMarker) continue;
    // A text the translation still has in the source language is left to translate. Comparing
    // costs no more than the msgid's bytes, which the bound counts.
    if (targetKeys && lessThanLeast) {
      const int t = targetKeys->find(keys.id(r), keys.occurrence(r));
      if (t != 0 && !same(target.table.text(t), text))
        translationRow[static_cast<std::size_t>(r)] = t;
      if (oldKeys && translationRow[static_cast<std::size_t>(r)] != 0) {
        const int o = oldKeys->find(keys.id(r), keys.occurrence(r));
        if (o == 0 || old.table.text(o) != text)
          previousRow[static_cast<std::size_t>(r)] = o == 0 ? -1 : o;
      }
    }
    const EntryTexts e = textsOf(r, false);
    least += text.size() + e.msgstr.size() + e.previous.size();
    most += entryRoom(e);
    lessThanLeast = least <= limit;
  }
  if (!lessThanLeast) refuseOutput("Export refused", "the PO file", limit, "the tables hold");
  if (most > limit) {
    const PoTextWriter poText(codePage);
    const auto size = [&](const deffile::CodePage::Character& c) { return poText.size(c); };
    const std::vector<std::uint64_t> sources =
        measureTexts(src.table.data(), src.count, &codePage, size);
    std::vector<std::uint64_t> translations;
    if (targetKeys)
      translations = measureTexts(target.table.data(), target.count, &translationPage, size);
    std::vector<std::uint64_t> previous;
    if (oldKeys) previous = measureTexts(old.table.data(), old.count, &codePage, size);
    std::uint64_t exact = header.size();
    for (int r = 1; r <= src.count; ++r) {
      if (src.table.text(r) == deffile::kEndMarker) continue;
      const int t = translationRow[static_cast<std::size_t>(r)];
      const int o = oldKeys ? previousRow[static_cast<std::size_t>(r)] : 0;
      exact += entryFrame(r, keys, textsOf(r)) + sources[static_cast<std::size_t>(r)] +
               (t != 0 ? translations[static_cast<std::size_t>(t)] : 0) +
               (o > 0 ? previous[static_cast<std::size_t>(o)] : 0);
    }
    if (exact > limit) refuseOutput("Export refused", "the PO file", limit, "the tables hold");
  }

  onFile(options.nameOf ? options.nameOf(out) : out, [&] {
    deffile::replaceFile(out, [&](deffile::OutputFile& file) {
      ChunkWriter po(file);
      const PoTextWriter poText(codePage), translationText(translationPage);
      po.put(header);
      // A translation goes out composed: windows-1258 holds its letters as a base and a tone
      // mark, and the PO editors and msgmerge compare texts as they are.
      const auto putText = [&](char* p, std::string_view bytes, From from) {
        if (from == From::kSource) return poText.write(p, bytes);
        if (!composeTranslations) return translationText.write(p, bytes);
        utf8.clear();
        translationPage.appendUtf8(utf8, bytes);
        return writePoString(p, composer.composed(utf8));
      };
      for (int r = 1; r <= src.count; ++r) {
        if (src.table.text(r) == deffile::kEndMarker) continue;
        const EntryTexts e = textsOf(r);
        po.commit(putEntry(po.room(entryRoom(e)), r, keys, e, putText));
      }
      po.flush();
    });
  });
}

bool isLanguageCode(std::string_view language) {
  if (language.empty() ||
      !((language[0] >= 'a' && language[0] <= 'z') || (language[0] >= 'A' && language[0] <= 'Z')))
    return false;
  return language.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
             "0123456789_@.-") == std::string_view::npos;
}

int languageCodePage(std::string_view language) {
  if (!isLanguageCode(language)) return 0;
  // As a locale names it: "pt-BR" (BCP 47, as some tools write it) is pt_BR; Chinese in
  // traditional or simplified characters may be told by its script ("zh-Hant", "zh_Hans").
  std::string locale(language);
  std::replace(locale.begin(), locale.end(), '-', '_');
  const std::string lower = deffile::lowerAscii(locale);
  if (lower.rfind("zh_hant", 0) == 0) return deffile::localeCodePage("zh_TW");
  if (lower.rfind("zh_hans", 0) == 0) return deffile::localeCodePage("zh_CN");
  return deffile::localeCodePage(locale);
}

}  // namespace deftool
