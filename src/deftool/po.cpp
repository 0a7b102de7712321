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
#include "deffile/bytefile.h"
#include "deffile/bytefilter.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "deffile/normalize.h"
#include "deffile/stringtable.h"
#include "deffile/utf8.h"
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

// What an import cannot take, gathered over the whole PO file so that one run names it all (the
// first kNamed faults, with a count of the rest): translations the table can't hold, strings
// that are not UTF-8, and second entries for one key.
class ImportFaults {
 public:
  explicit ImportFaults(const std::string& poFile) : poFile_(poFile) {}

  bool empty() const { return count_ == 0; }
  // A translation the table can't take: "the translation of KEY " + what.
  void add(PoLine line, std::string_view key, const std::string& what) {
    addMessage(line, "the translation of " + std::string(key) + " " + what);
  }
  // A fault of the entry at `line`, told whole.
  void addMessage(PoLine line, std::string message) {
    if (count_++ < kNamed) named_.push_back({line, std::move(message), 0});
  }
  // The entry at `line` is a second one for `key`, the key of `row`: the line of the first is
  // told by nameFirstEntries(), so that no import keeps a line per entry.
  void addSecondEntry(PoLine line, std::string_view key, int row) {
    if (count_++ < kNamed) named_.push_back({line, "a second entry for " + std::string(key), row});
  }
  // The rows named by second entries, in order, each once.
  std::vector<int> rowsNamedTwice() const {
    std::vector<int> rows;
    for (const Fault& f : named_)
      if (f.row != 0) rows.push_back(f.row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
  }
  // The line of the first entry for each of rowsNamedTwice(), in the same order.
  void nameFirstEntries(const std::vector<int>& rows, const std::vector<PoLine>& lines) {
    for (Fault& f : named_) {
      if (f.row == 0) continue;
      const auto at = std::lower_bound(rows.begin(), rows.end(), f.row) - rows.begin();
      f.message +=
          " (the first is at line " + std::to_string(lines[static_cast<std::size_t>(at)]) + ")";
      f.row = 0;
    }
  }
  // Raises one error naming them, if there are any.
  void raise() const {
    if (count_ == 0) return;
    // One a line, each ended as the program ends the last one.
    std::string message;
    for (std::size_t i = 0; i < named_.size(); ++i) {
      const std::string one = PoError(poFile_, named_[i].line, named_[i].message).what();
      message += i + 1 < named_.size() ? deffile::displayText(one) + "\n" : one;
    }
    if (count_ > kNamed)
      message = deffile::displayText(message) + "\nand " + std::to_string(count_ - kNamed) +
                " more like these";
    throw deffile::Exception(message);
  }

 private:
  struct Fault {
    PoLine line;
    std::string message;
    int row;  // a second entry's row, until the first entry's line is known
  };
  static constexpr std::uint64_t kNamed = 20;
  const std::string& poFile_;
  std::vector<Fault> named_;
  std::uint64_t count_ = 0;
};

}  // namespace

namespace {

// `text` with each %XX (two hexadecimal digits) as the byte it stands for, into `out`; false
// when a '%' starts no such escape.
bool percentDecoded(std::string_view text, std::string& out) {
  const auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = hex(text[i + 1]), low = hex(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return true;
}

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

// Writes entry `r` at `out`, which has room for entryRoom() bytes, its texts through
// putText(out, bytes) (which returns the end of what it wrote); returns the end.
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
    p = putText(p, e.previous);
    p = put(p, "\"");
  }
  p = put(p, "\nmsgctxt \"");
  p = keys.writeKey(p, r);
  p = put(p, "\"\nmsgid \"");
  p = putText(p, e.msgid);
  p = put(p, "\"\nmsgstr \"");
  p = putText(p, e.msgstr);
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
      putEntry(frame, r, keys, e, [](char* p, std::string_view) { return p; }) - frame);
}

}  // namespace

void exportPo(const std::string& source, const std::string& out, const ExportOptions& options,
              const deffile::CodePage& codePage) {
  LoadedTable src;
  load(source, src);
  const EntryKeys keys(src.table, src.count);
  std::uint64_t data = tableData(source, src.count, src.table.data());
  LoadedTable target;
  std::unique_ptr<EntryKeys> targetKeys;
  if (!options.translation.empty()) {
    load(options.translation, target);
    targetKeys = std::make_unique<EntryKeys>(target.table, target.count);
    data += tableData(options.translation, target.count, target.table.data());
  }
  LoadedTable old;
  std::unique_ptr<EntryKeys> oldKeys;
  if (!options.translationSource.empty()) {
    load(options.translationSource, old);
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
  std::string header;
  appendHeader(header, source, options, codePage);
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
      if (t != 0 && target.table.text(t) != text) translationRow[static_cast<std::size_t>(r)] = t;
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
    if (targetKeys) translations = measureTexts(target.table.data(), target.count, &codePage, size);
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

  deffile::replaceFile(out, [&](deffile::OutputFile& file) {
    ChunkWriter po(file);
    const PoTextWriter poText(codePage);
    po.put(header);
    const auto putText = [&](char* p, std::string_view bytes) { return poText.write(p, bytes); };
    for (int r = 1; r <= src.count; ++r) {
      if (src.table.text(r) == deffile::kEndMarker) continue;
      const EntryTexts e = textsOf(r);
      po.commit(putEntry(po.room(entryRoom(e)), r, keys, e, putText));
    }
    po.flush();
  });
}

namespace {

// The characters that go into a code page and are not inert (see Composer::inert()): a text
// the page takes that holds none of them is composed already. Most pages have none, or a few
// that start with one of a few bytes in UTF-8 (windows-932: U+212B and the compatibility
// ideographs, behind E2 and EF), looked for sixteen bytes at a time.
class NotInertCharacters {
 public:
  NotInertCharacters(const deffile::CodePage& cp, deffile::Composer& composer)
      : number_(cp.number()) {
    std::string utf8;
    cp.forEachEncodable([&](char32_t c) {
      // Every character below U+0300 is inert.
      if (c < 0x300) return;
      utf8.clear();
      deffile::appendUtf8(utf8, c);
      if (composer.inert(utf8)) return;
      characters_.push_back(c);
      const auto first = static_cast<unsigned char>(utf8[0]);
      if (!firstBytes_[first]) firstList_.push_back(first);
      firstBytes_[first] = true;
    });
  }

  int codePage() const { return number_; }
  // Whether the well-formed UTF-8 text `utf8` holds none of them.
  bool noneIn(std::string_view utf8) const {
    if (characters_.empty()) return true;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    if (firstList_.size() <= 4) {
      __m128i first[4];
      for (std::size_t k = 0; k < 4; ++k)
        first[k] = _mm_set1_epi8(static_cast<char>(firstList_[std::min(k, firstList_.size() - 1)]));
      for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, first[0]), _mm_cmpeq_epi8(v, first[1])),
                         _mm_or_si128(_mm_cmpeq_epi8(v, first[2]), _mm_cmpeq_epi8(v, first[3])))));
        for (; mask != 0; mask &= mask - 1)
          if (isOne(utf8, i + static_cast<std::size_t>(__builtin_ctz(mask)))) return false;
      }
    }
#endif
    for (; i < n; ++i)
      if (firstBytes_[p[i]] && isOne(utf8, i)) return false;
    return true;
  }

 private:
  bool isOne(std::string_view utf8, std::size_t at) const {
    return std::binary_search(characters_.begin(), characters_.end(),
                              deffile::decodeUtf8(utf8, at));
  }

  int number_;
  std::vector<char32_t> characters_;    // in order
  std::array<bool, 256> firstBytes_{};  // the first bytes of their UTF-8 forms
  std::vector<unsigned char> firstList_;
};

// One import of a PO file into a table, step by step: the source read, each PO entry taken
// (or skipped, kept or refused), the texts laid out and the table saved.
//
// The translations go into a buffer of their own, each with the 0 byte a load leaves behind a
// text, in the order of the PO entries, while the loaded texts stay where they are to be read
// against the PO file. At the end every text is laid out in entry order, as the save writes
// fastest from, where that takes no more room than the two buffers (texts shared by a few
// entries at most); else the translations go behind the loaded texts in one copy.
class PoImport {
 public:
  PoImport(const std::string& source, const std::string& poFile, const ImportCodePage& which)
      : poFile_(poFile), which_(which), faults_(poFile) {
    if (which.given != 0) codePage_.emplace(which.given);
    deffile::NullProgress progress;
    deffile::loadDefFile(source, src_, progress, &count_);
    keys_.emplace(src_, count_);
    data_ = tableData(source, count_, rows());
    base_ = rows().textBuffer().size();
    placed_.assign(static_cast<std::size_t>(count_) + 1, Placed{0, kNotPlaced});
    states_.assign(static_cast<std::size_t>(count_) + 1, kNone);
    reserveForTranslations();
  }

  // Reads the PO file, taking its entries; raises for all it could not take.
  void readPo() {
    readPoFile(
        poFile_, [this](const PoMessage& m) { take(m); }, false, kPoWindow,
        [this](std::string_view header, PoLine line) { readHeader(header, line); });
    if (faults_.empty()) return;
    nameFirstEntries();
    faults_.raise();
  }

  // Counts the entries and refuses a table whose save would pass the output bound.
  void count() {
    const std::uint64_t limit = outputLimit(data_ + fileSize(poFile_));
    size_ = 8;
    for (int r = 1; r <= count_; ++r) {
      switch (states_[static_cast<std::size_t>(r)]) {
        case kTranslated:
          ++counts_.translated;
          break;
        case kKept:
          ++counts_.fuzzyOrOutdated;
          break;
        case kUntranslated:
        case kRefused:  // not met here: readPo() raised for it
          ++counts_.untranslated;
          break;
        case kNone:
          if (rows().text(r) != deffile::kEndMarker) ++counts_.untranslated;
          break;
      }
      size_ += 8 + textOf(r).size() + 1;
    }
    if (size_ > limit)
      refuseOutput("Import refused", "the table", limit, "the table and the PO file hold");
  }

  void save(const std::string& out) {
    layOutTexts();
    deffile::NullProgress progress;
    deffile::saveToFile(out, src_, count_, progress);
  }

  const ImportCounts& counts() const { return counts_; }

 private:
  // kRefused: an entry was there, with a fault.
  enum State : unsigned char { kNone, kUntranslated, kTranslated, kKept, kRefused };
  // Where a translated row's text is in texts_.
  struct Placed {
    std::uint32_t at, size;
  };
  static constexpr std::uint32_t kNotPlaced = UINT32_MAX;

  deffile::TableData& rows() { return src_.rows; }

  // The room for the translations (at most the PO file's size), made at once.
  void reserveForTranslations() {
    if (const std::uint64_t poSize = fileSize(poFile_); poSize > 0) {
      try {
        reserveInLargePages(texts_, std::min<std::uint64_t>(poSize, UINT32_MAX - base_));
      } catch (const std::bad_alloc&) {
        // Only a head start: without it the buffer grows as the texts come.
      }
    }
  }

  // Room for `size` bytes and a 0 byte behind the texts placed so far; returns where.
  std::size_t place(std::size_t size) {
    const std::size_t at = texts_.size();
    if (size >= UINT32_MAX - base_ - at) throw deffile::EOutOfMemory();  // past what a table holds
    texts_.resize(at + size + 1);
    return at;
  }

  std::string_view textOf(int r) {
    const Placed p = placed_[static_cast<std::size_t>(r)];
    return p.size == kNotPlaced ? rows().text(r) : std::string_view(texts_.data() + p.at, p.size);
  }

  // The row a PO entry is for, or 0; `key` receives the key that named it.
  int rowOf(const PoMessage& m, std::string_view& key) {
    if (m.hasContext) {
      key = m.context;
      return keys_->find(key);
    }
    // A tool that lost the context may have kept the key as a reference, percent-encoded as
    // translate-toolkit writes one ("1004%232" for 1004#2).
    int row = 0;
    m.references.findIf([&](std::string_view ref) {
      row = keys_->find(ref);
      if (row == 0 && ref.find('%') != std::string_view::npos && percentDecoded(ref, decoded_))
        row = keys_->find(ref = decoded_);
      if (row != 0) key = ref;
      return row != 0;
    });
    return row;
  }

  // The code page is the one given, else the one the header names; failing both, the
  // locale's, settled by the first entry.
  void readHeader(std::string_view header, PoLine line) {
    const std::string_view field = poHeaderField(header, kCodePageField);
    if (which_.given != 0 || field.empty()) return;
    const int number = deffile::codePageNumber(field);
    if (number == 0)
      throw PoError(poFile_, line,
                    "the header's code page '" + std::string(field) + "' is none of " +
                        deffile::kKnownCodePages);
    if (codePage_ && codePage_->number() != number)
      throw PoError(poFile_, line,
                    "the header names " + deffile::codePageName(number) +
                        ", but the entries before it were read as " + codePage_->name() +
                        ": the header must come first");
    if (!codePage_) codePage_.emplace(number);
  }

  const deffile::CodePage& page() {
    if (!codePage_) codePage_.emplace(which_.locale);
    return *codePage_;
  }

  // The reader leaves msgid and msgstr to be checked here: found equal to a source text or
  // converted, a string is well-formed UTF-8; any other is checked on its own. A string that is
  // not is noted, naming its entry by `key` (where the entry has one), and false returned.
  bool wellFormed(std::string_view value, PoLine line, const char* keyword, std::string_view key) {
    const std::string fault = poUtf8Fault(value);
    if (fault.empty()) return true;
    std::string message = "'" + std::string(keyword) + "'";
    if (!key.empty()) message += " of " + std::string(key);
    faults_.addMessage(line, message + " is not valid UTF-8 (" + fault + ")");
    return false;
  }
  bool bothWellFormed(const PoMessage& m, std::string_view key) {
    const bool id = wellFormed(m.id, m.idLine, "msgid", key);
    return wellFormed(m.str, m.strLine, "msgstr", key) && id;
  }

  // The line of the first entry for each key that a later entry named again: from one more
  // read of the file, up to the last of them.
  void nameFirstEntries() {
    const std::vector<int> rows = faults_.rowsNamedTwice();
    if (rows.empty()) return;
    std::vector<PoLine> first(rows.size(), 0);
    std::size_t found = 0;
    struct AllFound {};
    try {
      readPoFile(
          poFile_,
          [&](const PoMessage& m) {
            std::string_view key;
            const int row = rowOf(m, key);
            const auto at = std::lower_bound(rows.begin(), rows.end(), row);
            if (row == 0 || at == rows.end() || *at != row) return;
            PoLine& line = first[static_cast<std::size_t>(at - rows.begin())];
            if (line != 0) return;
            line = m.line;
            if (++found == rows.size()) throw AllFound();
          },
          false);
    } catch (const AllFound&) {
    }
    faults_.nameFirstEntries(rows, first);
  }

  const NotInertCharacters& notInertOf(const deffile::CodePage& cp) {
    if (!notInert_ || notInert_->codePage() != cp.number()) notInert_.emplace(cp, translationForm_);
    return *notInert_;
  }

  // Whether `id` is the UTF-8 form of the source text `text`, in either of them composed (a
  // tool may have saved a msgid composed, or decomposed).
  bool sameSource(const deffile::CodePage& cp, std::string_view text, std::string_view id) {
    if (cp.sameAsUtf8(text, id)) return true;
    // Composing or decomposing changes a text's length four times at the most (a Hangul
    // syllable of three bytes is three letters of three): no other source text is looked at
    // again, so that the work stays within the msgid's size (the source text may be one that
    // many entries share). Only texts with a character from U+0300 up change; either may be
    // the one (windows-1258 holds "é" as "e" and a combining acute, which a tool may compose).
    if (text.size() > 4 * id.size() + 4 || deffile::findBadUtf8(id) != std::string_view::npos)
      return false;
    const std::string utf8 = cp.toUtf8(text);
    const auto fromU0300 = [](std::string_view s) {
      return std::any_of(s.begin(), s.end(),
                         [](char c) { return static_cast<unsigned char>(c) >= 0xCC; });
    };
    if (!fromU0300(id) && !fromU0300(utf8)) return false;
    return idForm_.composed(id) == sourceForm_.composed(utf8);
  }

  // One PO entry: skipped where it names no entry to translate, kept out where it is empty,
  // fuzzy or made for another source text, else its translation placed for its row.
  void take(const PoMessage& m) {
    const deffile::CodePage& cp = page();
    std::string_view key;
    const int row = rowOf(m, key);
    // A row an entry was found for is never an end marker.
    if (row != 0 && states_[static_cast<std::size_t>(row)] != kNone) {
      faults_.addSecondEntry(m.line, key, row);
      return;
    }
    if (row == 0 || rows().text(row) == deffile::kEndMarker) {
      skip(m);
      return;
    }
    State& state = states_[static_cast<std::size_t>(row)];
    if (m.str.empty() || m.fuzzy || !sameSource(cp, rows().text(row), m.id)) {
      state = !bothWellFormed(m, key) ? kRefused : m.str.empty() ? kUntranslated : kKept;
      return;
    }
    state = formatFits(m, key) && placeTranslation(m, key, cp, row) ? kTranslated : kRefused;
  }

  // An entry for no row of the table: counted, and the first few named by their context, else
  // by their first reference.
  void skip(const PoMessage& m) {
    bothWellFormed(m, m.context);
    if (counts_.notInTable++ >= ImportCounts::kNamed) return;
    std::string name = m.hasContext ? std::string(m.context) : "no context";
    if (!m.hasContext)
      m.references.findIf([&](std::string_view ref) {
        name = "#: " + std::string(ref.substr(0, 40));
        return true;
      });
    counts_.skipped.push_back(poFile_ + ":" + std::to_string(m.line) + " (" + name + ")");
  }

  // A translation must take the arguments its source takes, as msgfmt --check sees to in an
  // entry flagged c-format; an entry not flagged either way is checked where its source is a
  // format string, as export-po flags it. A fault is noted, and false returned.
  bool formatFits(const PoMessage& m, std::string_view key) {
    if (m.format == PoFormatFlag::kNoCFormat ||
        (m.format != PoFormatFlag::kCFormat && m.id.find('%') == std::string_view::npos))
      return true;
    const CFormat source = readCFormat(m.id);
    if (!source.valid || (m.format != PoFormatFlag::kCFormat && !source.directives)) return true;
    const std::string wrong = compareCFormat(source, m.str);
    if (wrong.empty()) return true;
    if (wellFormed(m.str, m.strLine, "msgstr", key)) faults_.add(m.strLine, key, wrong);
    return false;
  }

  // The character a translation is refused for where neither its composed form nor the text as
  // it is converts: the composed form's, unless composing made it (the text as it is has none)
  // and the text's own is in both.
  static char32_t faultToName(std::string_view asItIs, const deffile::Utf8Fault& itsFault,
                              std::string_view composed, const deffile::Utf8Fault& composedFault) {
    const auto holds = [](std::string_view text, char32_t c) {
      char form[4];
      return c != deffile::kBadUtf8 &&
             text.find(std::string_view(form, deffile::writeUtf8(form, c))) !=
                 std::string_view::npos;
    };
    return !holds(asItIs, composedFault.character) && holds(composed, itsFault.character)
               ? itsFault.character
               : composedFault.character;
  }

  // Converts the translation into the code page behind the texts placed so far. A letter typed
  // as a base and a combining mark becomes the composed letter the code page holds (a code page
  // that needs it decomposed, as windows-1258, decomposes it); where the composed form doesn't
  // convert, the text as it is does. A translation that can't be taken is noted, and false
  // returned.
  bool placeTranslation(const PoMessage& m, std::string_view key, const deffile::CodePage& cp,
                        int row) {
    std::size_t at = 0;
    char* end = nullptr;
    const auto convert = [&](std::string_view text, deffile::Utf8Fault& fault) {
      at = place(text.size());
      end = texts_.data() + at;
      if (cp.writeFromUtf8(end, text, fault)) return true;
      texts_.resize(at);
      return false;
    };
    // The text as it is first: where the page takes it and it holds none of the page's
    // characters that are not inert, it is composed already.
    deffile::Utf8Fault asItIs, asComposed;
    std::string_view composed = m.str;
    bool converted = convert(m.str, asItIs);
    asComposed = asItIs;
    if (converted && !notInertOf(cp).noneIn(m.str)) {
      composed = translationForm_.composed(m.str);
      if (composed.data() != m.str.data()) {
        texts_.resize(at);
        // Composing takes a few characters to others that the page may lack (U+212B ANGSTROM
        // SIGN, which windows-932 has, to U+00C5): then the text goes in as it is.
        if (!convert(composed, asComposed)) converted = convert(m.str, asItIs);
      }
    } else if (!converted && (composed = translationForm_.composed(m.str)).data() != m.str.data()) {
      converted = convert(composed, asComposed);
    }
    if (!converted) {
      if (wellFormed(m.str, m.strLine, "msgstr", key))
        faults_.add(
            m.strLine, key,
            "holds " +
                deffile::describeCharacter(faultToName(m.str, asItIs, composed, asComposed)) +
                ", which " + cp.name() + " lacks");
      return false;
    }
    const std::string_view bytes(texts_.data() + at,
                                 static_cast<std::size_t>(end - (texts_.data() + at)));
    const std::size_t kept = deffile::keptRun(bytes);
    if (kept < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[kept]);
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", b);
      faults_.add(m.strLine, key,
                  "holds " + deffile::describeCharacter(b) + ", which becomes byte " + hex +
                      ", a byte that a load of the table drops");
      texts_.resize(at);
      return false;
    }
    *end = '\0';
    texts_.resize(at + bytes.size() + 1);
    placed_[static_cast<std::size_t>(row)] = {static_cast<std::uint32_t>(at),
                                              static_cast<std::uint32_t>(bytes.size())};
    return true;
  }

  // The save writes fastest from texts laid out in entry order, as it writes them. Where they
  // take no more room so than they do now (texts shared by a few entries at most), they are
  // laid out so first: memory for the table twice at the most. Else the translations go behind
  // the loaded texts, in one copy.
  void layOutTexts() {
    deffile::TextBuffer& loaded = rows().textBuffer();
    const std::uint64_t laidOut = size_ - 8 * (static_cast<std::uint64_t>(count_) + 1);
    if (laidOut <= loaded.size() + texts_.size()) {
      deffile::TextBuffer inOrder;
      reserveInLargePages(inOrder, static_cast<std::size_t>(laidOut));
      for (int r = 1; r <= count_; ++r) {
        const std::string_view text = textOf(r);
        const std::size_t at = inOrder.size();
        inOrder.resize(at + text.size() + 1);
        if (!text.empty()) std::memcpy(inOrder.data() + at, text.data(), text.size());
        inOrder[at + text.size()] = '\0';
        rows().setLoadedText(r, static_cast<std::uint32_t>(at),
                             static_cast<std::uint32_t>(text.size()));
      }
      loaded.swap(inOrder);
    } else if (texts_.size() > 0) {
      loaded.reserve(base_ + texts_.size());
      loaded.resize(base_ + texts_.size());
      std::memcpy(loaded.data() + base_, texts_.data(), texts_.size());
      for (int r = 1; r <= count_; ++r)
        if (const Placed p = placed_[static_cast<std::size_t>(r)]; p.size != kNotPlaced)
          rows().setLoadedText(r, static_cast<std::uint32_t>(base_) + p.at, p.size);
    }
  }

  const std::string& poFile_;
  const ImportCodePage& which_;
  ImportTable src_;
  std::int32_t count_ = 0;
  std::optional<EntryKeys> keys_;
  std::uint64_t data_ = 0;  // what the inputs hold, for the output bound
  std::uint64_t size_ = 0;  // what the save writes
  std::size_t base_ = 0;    // the size of the loaded texts
  deffile::TextBuffer texts_;
  std::vector<Placed> placed_;
  std::vector<State> states_;
  ImportCounts counts_;
  std::optional<deffile::CodePage> codePage_;
  std::string decoded_;  // a reference decoded, while its key is in use
  ImportFaults faults_;
  deffile::Composer translationForm_, idForm_, sourceForm_;
  std::optional<NotInertCharacters> notInert_;
};

}  // namespace

ImportCounts importPo(const std::string& source, const std::string& poFile, const std::string& out,
                      const ImportCodePage& which) {
  PoImport import(source, poFile, which);
  import.readPo();
  import.count();
  import.save(out);
  return import.counts();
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
  options.translationSource = args.value("--translation-source");
  if (args.has("--translation") && options.translation.empty()) {
    std::cerr << "deftool: --translation needs a file\n" << kUsage;
    return 2;
  }
  if (args.has("--translation-source") &&
      (options.translationSource.empty() || options.translation.empty())) {
    std::cerr << "deftool: --translation-source needs a file and --translation\n" << kUsage;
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
  if (!counts.skipped.empty()) {
    std::cerr << "not in the table:";
    for (std::size_t i = 0; i < counts.skipped.size(); ++i)
      std::cerr << (i == 0 ? " " : ", ") << counts.skipped[i];
    if (counts.notInTable > static_cast<int>(counts.skipped.size()))
      std::cerr << " and " << counts.notInTable - static_cast<int>(counts.skipped.size())
                << " more";
    std::cerr << '\n';
  }
  return 0;
}

}  // namespace deftool
