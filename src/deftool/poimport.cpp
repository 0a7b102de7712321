// import-po: a PO file's translations into a table, each table in its own code page.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "bounds.h"
#include "cformat.h"
#include "composed.h"
#include "deffile/ascii.h"
#include "deffile/bytefile.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "deffile/normalize.h"
#include "deffile/stringtable.h"
#include "deffile/utf8.h"
#include "files.h"
#include "keys.h"
#include "pages.h"
#include "po.h"
#include "pofile.h"
#include "textmeasure.h"

namespace deftool {

namespace {

// `text` with each %XX (two hexadecimal digits) as the byte it stands for, into `out`; false
// when a '%' starts no such escape.
bool percentDecoded(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = deffile::hexDigitValue(text[i + 1]), low = deffile::hexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return true;
}

// A loaded table whose rows are open to change: an import points them at their new texts, which
// it puts behind the loaded ones in the table's own buffer.
class ImportTable : public deffile::StringTable {
 public:
  deffile::TableData rows;

  const deffile::TableData& data() const override { return rows; }
  void setCell(int col, int row, std::string_view value) override { rows.setCell(col, row, value); }
  void setRowCount(int count) override { rows.setRowCount(count); }
  void adopt(deffile::TableData&& fresh) override { rows.swap(fresh); }
};

// What became of a row. kEndMarker rows take no translation; kRefused: an entry was there, with a
// fault (its source text stays, with --keep-going).
enum State : unsigned char { kNone, kEndMarker, kUntranslated, kTranslated, kKept, kRefused };

// A key as a message shows it: a context is UTF-8 (the reader checked it), a reference need not
// be, and is cut at 40 characters.
std::string shownKey(std::string_view key) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < key.size() && characters < 40; ++characters) {
    const std::size_t at = i;
    if (deffile::decodeUtf8(key, i) == deffile::kBadUtf8 ||
        static_cast<unsigned char>(key[at]) < 0x20)
      out += '?';
    else
      out.append(key, at, i - at);
  }
  return out;
}

// "'ç' (U+00E7), which windows-1251 lacks", or for the stand-in of a byte that is no character
// of the source's code page, "byte 0x81, which is no character of windows-1252".
std::string lackingCharacter(char32_t c, const deffile::CodePage& source,
                             const deffile::CodePage& target) {
  if (!deffile::isStandIn(c))
    return deffile::describeCharacter(c) + ", which " + target.name() + " lacks";
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(c - deffile::kStandInBase));
  return std::string("byte ") + hex + ", which is no character of " + source.name();
}

// Which PO entry came first for each row: the file offset where the first one ends, the least of
// those the readers of the pieces met, each set as its reader meets it (from any thread).
class FirstEntries {
 public:
  explicit FirstEntries(std::size_t rows)
      : at_(std::make_unique<std::atomic<std::uint64_t>[]>(rows)) {
    for (std::size_t r = 0; r < rows; ++r) at_[r].store(kNone, std::memory_order_relaxed);
  }
  void meet(int row, std::uint64_t at) {
    std::atomic<std::uint64_t>& first = at_[static_cast<std::size_t>(row)];
    std::uint64_t seen = first.load(std::memory_order_relaxed);
    while (at < seen && !first.compare_exchange_weak(seen, at, std::memory_order_relaxed)) {
    }
  }
  std::uint64_t first(int row) const {
    return at_[static_cast<std::size_t>(row)].load(std::memory_order_relaxed);
  }

 private:
  static constexpr std::uint64_t kNone = UINT64_MAX;
  std::unique_ptr<std::atomic<std::uint64_t>[]> at_;
};

// What an import shares between the readers of its pieces, which only read it (but for the
// first entries they meet).
struct ImportContext {
  const std::string& poName;
  const deffile::TableData& rows;
  const EntryKeys& keys;
  const std::vector<State>& initial;  // kEndMarker for end markers, else kNone
  FirstEntries& firstEntries;
  const deffile::CodePage* source = nullptr;
  const deffile::CodePage* target = nullptr;
  const NotInertCharacters* notInert = nullptr;  // the target's
};

// One fault, its line counted within its piece.
struct Fault {
  PoLine line;
  std::string message;
};

// What the entries of one piece of the PO file came to, in file order, for the merge.
struct PieceResult {
  // A PO entry for a row of the table.
  struct Entry {
    std::uint64_t end = 0;  // the file offset behind it
    PoLine line = 0;        // its first keyword
    int row = 0;
    State state = kNone;
    bool second = false;             // another entry for its row came first
    std::uint32_t at = 0, size = 0;  // a translation, in the piece's texts
    std::uint32_t firstFault = 0, faults = 0;
  };
  std::vector<Entry> entries;
  std::vector<Fault> faults;  // those of `entries` and of entries for no row, in file order
  // The entries with a fault or that came second, in order.
  std::vector<std::uint32_t> refused;
  std::uint64_t takenBytes = 0;  // the translations of the first entries, with their 0 bytes
  int notInTable = 0;
  int refusedForNoRow = 0;                              // entries for no row with a fault
  std::vector<std::pair<PoLine, std::string>> skipped;  // the first ImportCounts::kNamed
  PoPieceEnd end;
  // The reading stopped: a fault of the file itself (at its line in the piece), or another error.
  std::optional<Fault> poError;
  std::exception_ptr error;

  void clear() {
    entries.clear();
    faults.clear();
    refused.clear();
    takenBytes = 0;
    notInTable = 0;
    refusedForNoRow = 0;
    skipped.clear();
    end = {};
    poError.reset();
    error = nullptr;
  }
};

// Reads pieces of the PO file and takes their entries: the key looked up, the msgid compared
// with the source text, the translation checked and converted into a buffer of its own. Once
// every piece read together is read, which entry came first for a row (sortOut()) and where its
// translation goes in the table (putInPlace()) are settled, the pieces together.
class EntryReader {
 public:
  // The fewest bytes a PO entry for a row takes: `msgid ""` and `msgstr ""`, and their line ends.
  static constexpr std::size_t kLeastEntry = 20;

  explicit EntryReader(const ImportContext& context) : c_(context) {}

  const PieceResult& result() const { return result_; }

  // Once every piece read together is read: which of its entries came first for their rows, the
  // others being second entries, and the bytes the first ones' translations take.
  void sortOut() {
    for (std::uint32_t i = 0; i < result_.entries.size(); ++i) {
      PieceResult::Entry& e = result_.entries[i];
      e.second = c_.firstEntries.first(e.row) != e.end;
      if (e.second || e.faults > 0) result_.refused.push_back(i);
      if (!e.second && e.state == kTranslated) result_.takenBytes += e.size + 1;
    }
  }
  // Puts what the first entries for their rows came to in place: each translation at `to` and
  // on in `texts` (the table's buffer) with its 0 byte, the row pointed at it; each row's state
  // and the line of its entry (the piece's first line being `firstLine`) in `states`, `lines`.
  // Rows are each some piece's alone, so that the pieces do this together.
  void putInPlace(deffile::TableData& rows, char* texts, std::size_t to, std::vector<State>& states,
                  std::vector<PoLine>& lines, PoLine firstLine) {
    for (const PieceResult::Entry& e : result_.entries) {
      if (e.second) continue;
      states[static_cast<std::size_t>(e.row)] = e.state;
      lines[static_cast<std::size_t>(e.row)] = firstLine - 1 + e.line;
      if (e.state != kTranslated) continue;
      if (e.size > 0) std::memcpy(texts + to, texts_.data() + e.at, e.size);
      texts[to + e.size] = '\0';
      rows.setLoadedText(e.row, static_cast<std::uint32_t>(to), e.size);
      to += e.size + 1;
    }
  }
  // Reads bytes [begin, end) of `file`, a piece that starts where an entry starts, after pieces
  // that left `before`; `onHeader` is called from this thread. Errors are kept in the result.
  void read(deffile::InputFile& file, std::uint64_t begin, std::uint64_t end, const PoPiece& before,
            deffile::TextBuffer& window, const PoHeaderHandler& onHeader,
            const std::function<void()>& beforeFirstEntry) {
    result_.clear();
    texts_.resize(0);
    // Room for what the piece's translations take as a rule (a third of it), and for as many
    // entries as it could hold, so that little is copied as they grow. Below a large buffer's
    // size: a large page would stay whole for each of the many readers, far beyond what they
    // hold.
    texts_.reserve(std::min<std::size_t>(static_cast<std::size_t>(end - begin) / 2, 1 << 19));
    result_.entries.reserve(static_cast<std::size_t>(end - begin) / kLeastEntry + 1);
    beforeEntry_ = &beforeFirstEntry;
    try {
      result_.end = readPoPiece(
          file, begin, end, before, c_.poName, [this](const PoMessage& m) { take(m); }, false,
          window, onHeader);
    } catch (const PoError& e) {
      result_.poError = Fault{e.line(), e.message()};
    } catch (...) {
      result_.error = std::current_exception();
    }
  }

 private:
  const deffile::TableData& rows() const { return c_.rows; }

  // The row a PO entry is for, or 0; `key` receives the key that named it. A context names its
  // row; where it names none (or there is none), a "#:" reference that is a key does, as
  // translate-toolkit writes one ("1004%232" for 1004#2) after gluing or dropping contexts.
  int rowOf(const PoMessage& m, std::string_view& key) {
    if (m.hasContext) {
      key = m.context;
      if (const int row = c_.keys.find(key, next_); row != 0) return row;
    }
    int row = 0;
    m.references.findIf([&](std::string_view ref) {
      row = c_.keys.find(ref, next_);
      if (row == 0 && ref.find('%') != std::string_view::npos && percentDecoded(ref, decoded_))
        row = c_.keys.find(ref = decoded_, next_);
      if (row != 0) key = ref;
      return row != 0;
    });
    return row;
  }

  void addFault(PoLine line, std::string message) {
    result_.faults.push_back({line, std::move(message)});
  }

  // The reader leaves msgid and msgstr to be checked here: found equal to a source text or
  // converted, a string is well-formed UTF-8; any other is checked on its own. A string that is
  // not is noted, naming its entry by `key` (where the entry has one), and false returned.
  bool wellFormed(std::string_view value, PoLine line, const char* keyword, std::string_view key) {
    const std::string fault = poUtf8Fault(value);
    if (fault.empty()) return true;
    std::string message = "'" + std::string(keyword) + "'";
    if (!key.empty()) message += " of " + shownKey(key);
    addFault(line, message + " is not valid UTF-8 (" + fault + ")");
    return false;
  }
  bool bothWellFormed(const PoMessage& m, std::string_view key) {
    const bool id = wellFormed(m.id, m.idLine, "msgid", key);
    return wellFormed(m.str, m.strLine, "msgstr", key) && id;
  }

  // Whether `id` is the UTF-8 form of the source text `text`, in either of them composed (a
  // tool may have saved a msgid composed, or decomposed).
  bool sameSource(std::string_view text, std::string_view id) {
    const deffile::CodePage& cp = *c_.source;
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
  // fuzzy or made for another source text, else its translation placed.
  void take(const PoMessage& m) {
    if (*beforeEntry_) (*beforeEntry_)();
    std::string_view key;
    const int row = rowOf(m, key);
    if (row == 0 || c_.initial[static_cast<std::size_t>(row)] == kEndMarker) {
      skip(m);
      return;
    }
    PieceResult::Entry e;
    e.end = m.end;
    e.line = m.line;
    e.row = row;
    c_.firstEntries.meet(row, m.end);
    e.firstFault = static_cast<std::uint32_t>(result_.faults.size());
    if (m.str.empty() || m.fuzzy || !sameSource(rows().text(row), m.id)) {
      e.state = !bothWellFormed(m, key) ? kRefused : m.str.empty() ? kUntranslated : kKept;
    } else {
      e.state = formatFits(m, key) && placeTranslation(m, key, e) ? kTranslated : kRefused;
    }
    e.faults = static_cast<std::uint32_t>(result_.faults.size() - e.firstFault);
    result_.entries.push_back(e);
  }

  // An entry for no row of the table: counted, and the first few named by their context, else
  // by their first reference.
  void skip(const PoMessage& m) {
    if (!bothWellFormed(m, m.context)) ++result_.refusedForNoRow;
    if (result_.notInTable++ >= ImportCounts::kNamed) return;
    std::string name = m.hasContext ? shownKey(m.context) : "no context";
    m.references.findIf([&](std::string_view ref) {
      if (!m.hasContext) name = "#: " + shownKey(ref);
      return true;
    });
    result_.skipped.emplace_back(m.line, std::move(name));
  }

  // A translation must take the arguments its source takes, as msgfmt --check sees to in an
  // entry flagged c-format; an entry not flagged either way is checked where its source is a
  // format string, as export-po flags it. A source whose percent signs are all the text's own
  // ("50% damage") is no format string: its translation is not checked. A fault is noted, and
  // false returned.
  bool formatFits(const PoMessage& m, std::string_view key) {
    if (m.format == PoFormatFlag::kNoCFormat || m.id.find('%') == std::string_view::npos)
      return true;
    const CFormat source = readCFormat(m.id);
    if (!source.valid || !source.directives) return true;
    const std::string wrong = compareCFormat(m.id, source, m.str);
    if (wrong.empty()) return true;
    if (wellFormed(m.str, m.strLine, "msgstr", key)) {
      addFault(m.strLine, "the translation of " + shownKey(key) + " " + wrong);
      hints_.format = true;
    }
    return false;
  }

  // Converts the translation into the table's code page (composed, see composed.h) behind the
  // piece's translations so far. A translation that can't be taken is noted, and false returned.
  bool placeTranslation(const PoMessage& m, std::string_view key, PieceResult::Entry& e) {
    const std::size_t at = texts_.size();
    char32_t lacking = 0;
    const std::size_t size =
        convertComposed(*c_.target, *c_.notInert, translationForm_, m.str, texts_, lacking);
    if (size == kNotConverted) {
      if (wellFormed(m.str, m.strLine, "msgstr", key)) {
        addFault(m.strLine, "the translation of " + shownKey(key) + " holds " +
                                deffile::describeCharacter(lacking) + ", which " +
                                c_.target->name() + " lacks");
        hints_.lacking = true;
      }
      return false;
    }
    const std::string_view bytes(texts_.data() + at, size);
    const std::size_t kept = deffile::keptRun(bytes);
    if (kept < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[kept]);
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", b);
      addFault(m.strLine, "the translation of " + shownKey(key) + " holds " +
                              deffile::describeCharacter(b) + ", which becomes byte " + hex +
                              ", a byte that a load of the table drops");
      texts_.resize(at);
      return false;
    }
    if (at + size >= UINT32_MAX) throw deffile::EOutOfMemory();  // past what a table holds
    e.at = static_cast<std::uint32_t>(at);
    e.size = static_cast<std::uint32_t>(size);
    return true;
  }

 public:
  // Which remedies the faults so far call for.
  struct Hints {
    bool format = false, lacking = false;
  };
  const Hints& hints() const { return hints_; }

 private:
  const ImportContext& c_;
  const std::function<void()>* beforeEntry_ = nullptr;
  deffile::Composer translationForm_, idForm_, sourceForm_;
  std::string decoded_;        // a reference decoded, while its key is in use
  int next_ = 1;               // where the key found last was, plus one
  deffile::TextBuffer texts_;  // its translations
  PieceResult result_;
  Hints hints_;
};

// Threads that run the pieces of a task together, the calling one among them, each taking the
// next piece left as it is done with one (so that a thread the system lets wait holds up no
// more than its piece), kept for the import's length so that no piece waits for a thread to
// start.
class Workers {
 public:
  explicit Workers(unsigned count) {
    for (unsigned k = 1; k < count; ++k) threads_.emplace_back([this, k] { serve(k); });
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  std::size_t count() const { return threads_.size() + 1; }

  // Runs task(k, thread) for each k below `count`, `thread` being which of them (from 0) runs
  // it, and returns when all are done. The task raises nothing.
  void run(std::size_t count, const std::function<void(std::size_t, std::size_t)>& task) {
    if (threads_.empty() || count <= 1) {
      for (std::size_t k = 0; k < count; ++k) task(k, 0);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      count_ = count;
      next_.store(0);
      running_ = threads_.size();
      ++round_;
    }
    start_.notify_all();
    work(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
  }

 private:
  void work(std::size_t thread) {
    for (std::size_t k; (k = next_.fetch_add(1)) < count_;) (*task_)(k, thread);
  }
  void serve(std::size_t thread) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      start_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      lock.unlock();
      work(thread);
      lock.lock();
      if (--running_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  const std::function<void(std::size_t, std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0, running_ = 0;
  std::atomic<std::size_t> next_{0};
  std::uint64_t round_ = 0;
  bool stopping_ = false;
};

// How many threads read a PO file of `bytes` bytes: more only where each has a few MB.
unsigned readerThreads(const ImportOptions& options, std::uint64_t bytes) {
  if (options.threads != 0) return options.threads;
  const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
  const std::uint64_t enough = std::uint64_t{2} << 20;
  return static_cast<unsigned>(
      std::clamp<std::uint64_t>(bytes / enough, 1, std::min<std::uint64_t>(machine, 12)));
}

// One import of a PO file into a table, step by step: the source read, the PO file read in
// pieces (on several threads where it is large) and each piece's entries merged in file order,
// the untranslated texts carried into the table's code page, the texts counted and the table
// saved.
//
// The translations go behind the loaded texts in the table's own buffer, each with the 0 byte a
// load leaves behind a text, in the order of the PO entries, while the loaded texts stay where
// they are: the memory an import takes is the table and the PO file's translations (and the
// pieces being read).
class PoImport {
 public:
  PoImport(const std::string& source, const std::string& poFile, const ImportOptions& options)
      : poFile_(poFile),
        poName_(options.nameOf ? options.nameOf(poFile) : poFile),
        sourceName_(options.nameOf ? options.nameOf(source) : source),
        source_file_(source),
        options_(options) {}

  // Loads the table, while the PO file's header (where it comes first) settles the code pages
  // (a double-byte code page's tables take a few milliseconds to build) and the threads that
  // read the PO file start.
  void prepare() {
    const unsigned threads = readerThreads(options_, fileSize(poFile_));
    if (threads == 1) {
      workers_.emplace(1);
      peekAtHeader();
      load();
      return;
    }
    std::thread helping([&] {
      workers_.emplace(threads);
      peekAtHeader();
    });
    std::exception_ptr failed;
    try {
      load();
    } catch (...) {
      failed = std::current_exception();
    }
    helping.join();
    if (failed) std::rethrow_exception(failed);
  }

  void load() {
    deffile::NullProgress progress;
    onFile(sourceName_, [&] { deffile::loadDefFile(source_file_, src_, progress, &count_); });
    keys_.emplace(src_, count_);
    data_ = tableData(source_file_, count_, rows());
    initial_.assign(static_cast<std::size_t>(count_) + 1, kNone);
    for (int r = 1; r <= count_; ++r)
      if (rows().text(r) == deffile::kEndMarker) initial_[static_cast<std::size_t>(r)] = kEndMarker;
    states_ = initial_;
    lines_.assign(static_cast<std::size_t>(count_) + 1, 0);
  }

  // Settles the code pages as the reading will: by the header where it is the first entry, else
  // without it. What goes wrong is left for the reading to raise, in its turn.
  void peekAtHeader() {
    struct Stop {};
    std::string header;
    PoLine line = 0;
    bool found = false, message = false;
    try {
      deffile::InputFile file(poFile_);
      const std::uint64_t size = static_cast<std::uint64_t>(std::max<std::int64_t>(file.size(), 0));
      bool last = false;
      const std::uint64_t end = pieceEnd(file, size, 0, 1, last);
      deffile::TextBuffer window;
      readPoPiece(
          file, 0, end, PoPiece{}, poName_,
          [&](const PoMessage&) {
            message = true;
            throw Stop();
          },
          false, window,
          [&](std::string_view h, PoLine l) {
            header.assign(h);
            line = l;
            found = true;
            throw Stop();
          });
      message = true;  // no entry at all
    } catch (const Stop&) {
    } catch (const std::exception&) {
      return;
    }
    try {
      if (found) {
        const std::string_view h = header;
        settle(&h, line);
      } else if (message) {
        settle(nullptr);
      }
    } catch (const PoError&) {
      source_.reset();
      target_.reset();
    }
  }

  // Reads the PO file, taking its entries; tells every fault.
  void readPo() {
    onFile(poName_, [&] { readPoFile(); });
  }

 private:
  void readPoFile() {
    deffile::InputFile file(poFile_);
    const std::uint64_t size = static_cast<std::uint64_t>(std::max<std::int64_t>(file.size(), 0));
    // The room the translations may take (no more than the PO file's size), made at once: it
    // costs nothing until written.
    try {
      deffile::TextBuffer& buffer = rows().textBuffer();
      buffer.reserve(buffer.size() + std::min<std::uint64_t>(size, UINT32_MAX - buffer.size()));
    } catch (const std::bad_alloc&) {
      // Only a head start: without it the buffer grows as the texts come.
    }
    const unsigned threads = static_cast<unsigned>(workers_->count());
    // Pieces for a few times as many threads, of no more than 32 MiB of the file in all: their
    // translations stay with the readers until the next batch.
    const std::size_t batch = threads == 1 ? 1 : std::min<std::size_t>(4 * threads, 32);
    FirstEntries firstEntries(static_cast<std::size_t>(count_) + 1);
    ImportContext context{poName_, rows(), *keys_, initial_, firstEntries};
    context_ = &context;
    if (source_) {
      context.source = &*source_;
      context.target = &*target_;
      context.notInert = &*notInert_;
    }
    std::vector<std::unique_ptr<EntryReader>> readers;
    for (std::size_t k = 0; k < batch; ++k)
      readers.push_back(std::make_unique<EntryReader>(context));
    Workers& workers = *workers_;
    // Each thread reads its pieces through a window of its own.
    std::vector<deffile::TextBuffer> windows(threads);

    struct Span {
      std::uint64_t begin, end;
    };
    std::vector<Span> spans;
    std::uint64_t at = 0;  // where the next piece starts
    PoLine line = 1;       // and on which line
    PoPieceEnd left;       // what the pieces so far left
    bool last = false;     // a 0 byte ends the reading
    // Its lines are the piece's own: the merge tells them for the file.
    const PoHeaderHandler onHeader = [&](std::string_view header, PoLine l) {
      readHeader(header, l);
    };
    const std::function<void()> settleFirst = [&] {
      if (!source_) settle(nullptr);
    };
    while (at < size && !last) {
      // Pieces: until the header is known, one at a time, the first one no more than the file's
      // first entry; then up to one a thread, of about equal size.
      spans.clear();
      const bool oneAtATime = !left.headerSeen;
      const std::uint64_t share =
          options_.pieceBytes != 0
              ? options_.pieceBytes
              : std::clamp<std::uint64_t>((size - at) / batch + 1, kSmallestPiece, kLargestPiece);
      const std::size_t most = oneAtATime ? 1 : batch;
      while (spans.size() < most && at < size && !last) {
        const std::uint64_t end = pieceEnd(file, size, at, line == 1 ? 1 : share, last);
        spans.push_back({at, end});
        at = end;
      }
      const PoPiece before{{}, 0, left.headerSeen, left.asciiOnly};
      const auto readPiece = [&](std::size_t k, std::size_t thread) {
        EntryReader& reader = *readers[k];
        deffile::TextBuffer& window = windows[thread];
        if (spans.size() == 1)
          reader.read(file, spans[k].begin, spans[k].end, before, window, onHeader, settleFirst);
        else
          reader.read(file, spans[k].begin, spans[k].end, before, window, {}, {});
      };
      workers.run(spans.size(), readPiece);
      // Which entries came first for their rows, and where their translations go; then the
      // pieces put them in place together, and their faults are told in file order.
      workers.run(spans.size(), [&](std::size_t k, std::size_t) { readers[k]->sortOut(); });
      std::vector<std::size_t> to(spans.size());
      std::vector<PoLine> firstLine(spans.size());
      deffile::TextBuffer& buffer = rows().textBuffer();
      std::size_t texts = buffer.size();
      std::size_t pieces = 0;  // read without an error of the file
      for (PoLine l = line; pieces < spans.size(); ++pieces) {
        const PieceResult& r = readers[pieces]->result();
        to[pieces] = texts;
        firstLine[pieces] = l;
        texts += r.takenBytes;
        if (texts >= UINT32_MAX) throw deffile::EOutOfMemory();  // past what a table holds
        if (r.poError || r.error) {
          ++pieces;
          break;
        }
        l += r.end.lines - 1;
      }
      buffer.resize(texts);
      char* const bytes = buffer.data();
      workers.run(pieces, [&](std::size_t k, std::size_t) {
        // Each piece's pages mapped in one call, not a fault each.
        buffer.prefault(to[k], to[k] + readers[k]->result().takenBytes);
        readers[k]->putInPlace(rows(), bytes, to[k], states_, lines_, firstLine[k]);
      });
      for (std::size_t k = 0; k < pieces; ++k) {
        const PieceResult& r = readers[k]->result();
        tellFaults(r, firstLine[k]);
        if (r.poError) throw PoError(poName_, line + r.poError->line - 1, r.poError->message);
        if (r.error) std::rethrow_exception(r.error);
        line += r.end.lines - 1;
        left.headerSeen = left.headerSeen || r.end.headerSeen;
        left.asciiOnly = r.end.asciiOnly;
      }
    }
    for (const auto& r : readers) {
      hints_.format = hints_.format || r->hints().format;
      hints_.lacking = hints_.lacking || r->hints().lacking;
    }
    if (!source_) settle(nullptr);  // a file of no entries
    context_ = nullptr;
  }

  // Where a piece of the PO file that starts at `begin` (where an entry starts) and is to be
  // about `want` bytes long ends: where the first entry at or behind begin + want starts, found
  // by reading a little of the file there, else at the file's end. Where a 0 byte comes first,
  // the piece ends just behind it, and `last` is set: the reading stops there. An entry of more
  // than 16 MiB is not read through to find its end: the rest of the file is the piece, read as
  // one (its reader holds the entry whole anyway).
  std::uint64_t pieceEnd(deffile::InputFile& file, std::uint64_t size, std::uint64_t begin,
                         std::uint64_t want, bool& last) {
    if (want >= size - begin) return size;
    // From the byte before, which tells whether a line starts there.
    const std::uint64_t from = begin + want - 1;
    for (std::size_t n = std::size_t{1} << 12;; n *= 2) {
      if (n > kLongestProbe) return size;
      probe_.resize(n);
      const std::size_t got = file.readAt(probe_.data(), n, static_cast<std::int64_t>(from));
      const std::string_view text(probe_.data(), got);
      if (const std::size_t cut = nextPoEntry(text, 1); cut != std::string_view::npos)
        return from + cut;
      if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
        last = true;
        return from + zero + 1;
      }
      if (got < n) return size;
    }
  }

 public:
  // Carries the source text of each entry without a translation into the table's code page,
  // where that is another than the source's.
  void carryOver();

  // Counts the entries and refuses a table whose save would pass the output bound.
  void count() {
    const std::uint64_t limit = outputLimit(data_ + fileSize(poFile_));
    std::uint64_t size = 8;
    for (int r = 1; r <= count_; ++r) {
      switch (states_[static_cast<std::size_t>(r)]) {
        case kTranslated:
          ++counts_.translated;
          break;
        case kKept:
          ++counts_.fuzzyOrOutdated;
          break;
        case kRefused:
          ++counts_.refused;
          break;
        case kUntranslated:
        case kNone:
          ++counts_.untranslated;
          break;
        case kEndMarker:
          break;
      }
      size += 8 + rows().text(r).size() + 1;
    }
    if (size > limit)
      refuseOutput("Import refused", "the table", limit, "the table and the PO file hold");
  }

  // Unless every entry was taken or options.keepGoing, raises: the faults were told.
  void refuseIfFaulty() {
    if (hints_.format)
      note(
          "An entry whose text is no format string can be marked "
          "\"#, no-c-format\" in the PO file: its translation is then not "
          "checked against it.");
    if (hints_.lacking && options_.codePage == 0)
      note("The translations were taken as " + target_->name() + " (" + targetWhy_ +
           "): --code-page names the code page of the table to write, for instance 1251 for "
           "Russian.");
    if (refusedEntries_ == 0 || options_.keepGoing) return;
    throw deffile::Exception(poName_ + ": " + std::to_string(refusedEntries_) +
                             (refusedEntries_ == 1 ? " entry" : " entries") +
                             " refused, so nothing was written (--keep-going writes the table, "
                             "with the source text for each of them)");
  }

  void save(const std::string& out) {
    deffile::NullProgress progress;
    onFile(options_.nameOf ? options_.nameOf(out) : out,
           [&] { deffile::saveToFile(out, src_, count_, progress); });
  }

  const ImportCounts& counts() {
    counts_.faults = refusedEntries_;
    counts_.sourceCodePage = source_->number();
    counts_.codePage = target_->number();
    return counts_;
  }

 private:
  static constexpr std::uint64_t kSmallestPiece = std::uint64_t{1} << 16;
  static constexpr std::uint64_t kLargestPiece = std::uint64_t{1} << 20;
  static constexpr std::size_t kLongestProbe = std::size_t{16} << 20;

  deffile::TableData& rows() { return src_.rows; }

  void fault(PoLine line, const std::string& message) {
    faultAt(PoError(poName_, line, message).what());
  }
  void faultAt(const std::string& placed) {
    if (options_.onFault) options_.onFault(deffile::displayText(placed));
  }
  void note(const std::string& text) {
    if (options_.onNote) options_.onNote(text);
  }

  // The code page a header field records: 0 where it records none.
  int recorded(std::string_view header, const char* field, PoLine line) {
    const std::string_view value = poHeaderField(header, field);
    if (value.empty()) return 0;
    const int number = deffile::codePageNumber(value);
    if (number == 0) {
      std::string shown;
      for (char c : value) shown += static_cast<unsigned char>(c) - 0x20u < 0x5Fu ? c : '?';
      throw PoError(
          poName_, line,
          "the header's code page '" + shown + "' is none of " + deffile::kKnownCodePages);
    }
    return number;
  }

  // The code pages of the source and the table written: from the options, else from the header
  // (where there is one), else the locale's and the source's.
  struct Pages {
    int source, target;
    std::string sourceWhy, targetWhy;
  };
  Pages pagesFrom(const std::string_view* header, PoLine line) {
    Pages p{0, 0, "", ""};
    const int recordedSource = header ? recorded(*header, kCodePageField, line) : 0;
    const int recordedTarget = header ? recorded(*header, kTranslationCodePageField, line) : 0;
    const std::string_view language =
        header ? poHeaderField(*header, "Language") : std::string_view();
    if (recordedSource != 0) {
      p.source = recordedSource;
      p.sourceWhy = "the code page " + poName_ + " records for its source";
    } else if (options_.sourceCodePage != 0) {
      p.source = options_.sourceCodePage;
      p.sourceWhy = "--source-code-page";
    } else {
      p.source = options_.localeCodePage;
      p.sourceWhy = "the locale's";
    }
    if (options_.codePage != 0) {
      p.target = options_.codePage;
      p.targetWhy = "--code-page";
    } else if (recordedTarget != 0) {
      p.target = recordedTarget;
      p.targetWhy = "the code page " + poName_ + " records for the translation";
    } else if (const int byLanguage = languageCodePage(language); byLanguage != 0) {
      p.target = byLanguage;
      p.targetWhy = "the one of its Language, " + std::string(language);
    } else {
      p.target = p.source;
      p.targetWhy = "the source's: " + poName_ + " names no Language";
    }
    return p;
  }

  void settle(const std::string_view* header, PoLine line = 0) {
    const Pages p = pagesFrom(header, line);
    // A code page's tables are built once (windows-932's take a few milliseconds).
    source_.emplace(p.source);
    if (p.target == p.source)
      target_.emplace(*source_);
    else
      target_.emplace(p.target);
    targetWhy_ = p.targetWhy;
    notInert_.emplace(*target_, composer_);
    if (context_) {
      context_->source = &*source_;
      context_->target = &*target_;
      context_->notInert = &*notInert_;
    }
    if (options_.sourceCodePage != 0 && options_.sourceCodePage != p.source)
      note(poName_ + " records " + source_->name() +
           " as its source's code page, in which its msgids were written: --source-code-page " +
           deffile::codePageName(options_.sourceCodePage) + " is not used.");
  }

  // The header settles the code pages, unless entries came before it: then it must name the same
  // as they were read in. (A header that comes first settled them already, as it does here.)
  void readHeader(std::string_view header, PoLine line) {
    if (!source_) {
      settle(&header, line);
      return;
    }
    const Pages p = pagesFrom(&header, line);
    const auto mustBe = [&](int named, const deffile::CodePage& used) {
      if (named != used.number())
        throw PoError(poName_, line,
                      "the header names " + deffile::codePageName(named) +
                          ", but the entries before it were read as " + used.name() +
                          ": the header must come first");
    };
    mustBe(p.source, *source_);
    mustBe(p.target, *target_);
  }

  // Tells the faults of a piece in file order: those of its entries (a second entry for a key
  // as that alone), those of entries for no row; and counts what it skipped.
  void tellFaults(const PieceResult& r, PoLine firstLine) {
    const PoLine base = firstLine - 1;
    std::size_t told = 0;
    const auto tellUpTo = [&](std::size_t end) {
      for (; told < end; ++told) fault(base + r.faults[told].line, r.faults[told].message);
    };
    for (const std::uint32_t i : r.refused) {
      const PieceResult::Entry& e = r.entries[i];
      tellUpTo(e.firstFault);
      if (e.second) {
        told = e.firstFault + e.faults;
        fault(base + e.line, "a second entry for " + keys_->key(e.row) + " (the first is at line " +
                                 std::to_string(lines_[static_cast<std::size_t>(e.row)]) + ")");
      } else {
        tellUpTo(e.firstFault + e.faults);
      }
    }
    tellUpTo(r.faults.size());
    refusedEntries_ += static_cast<int>(r.refused.size()) + r.refusedForNoRow;
    counts_.notInTable += r.notInTable;
    for (const auto& [line, name] : r.skipped)
      if (counts_.skipped.size() < ImportCounts::kNamed)
        counts_.skipped.push_back(poName_ + ":" + std::to_string(base + line) + " (" + name + ")");
  }

  // A source text the table's code page can't hold: told for the entry of its row.
  void carryFault(int r, char32_t lacking) {
    // A row whose translation was refused was counted then.
    State& state = states_[static_cast<std::size_t>(r)];
    if (state != kRefused) ++refusedEntries_;
    state = kRefused;
    const std::string what = lackingCharacter(lacking, *source_, *target_);
    const std::string key = keys_->key(r);
    if (const PoLine line = lines_[static_cast<std::size_t>(r)]; line != 0)
      fault(line, "the source text of " + key + " holds " + what + ": it needs a translation");
    else
      faultAt(sourceName_ + ": entry " + deffile::entryNumber(r) + " (" + key + ") holds " + what +
              ", and " + poName_ + " has no translation for it");
  }
  void carryGroups(const std::vector<int>& rows);
  void carryEach(const std::vector<int>& rows);

  const std::string& poFile_;
  std::string poName_, sourceName_;
  const std::string& source_file_;
  const ImportOptions& options_;
  ImportTable src_;
  std::int32_t count_ = 0;
  std::optional<EntryKeys> keys_;
  std::uint64_t data_ = 0;  // what the table holds, for the output bound
  std::vector<State> initial_, states_;
  std::vector<PoLine> lines_;  // the line of each row's PO entry, 0 for none
  ImportCounts counts_;
  std::optional<deffile::CodePage> source_, target_;
  std::string targetWhy_;
  deffile::Composer composer_;
  std::optional<NotInertCharacters> notInert_;
  ImportContext* context_ = nullptr;
  deffile::TextBuffer probe_;  // a little of the PO file, where a piece may end
  std::optional<Workers> workers_;
  int refusedEntries_ = 0;
  EntryReader::Hints hints_;
};

void PoImport::carryOver() {
  if (source_->number() == target_->number()) return;
  // The rows whose text stays the source's, and of those the ones beyond ASCII (which every code
  // page holds alike).
  std::vector<int> carried;
  for (int r = 1; r <= count_; ++r) {
    const State s = states_[static_cast<std::size_t>(r)];
    if (s == kTranslated || s == kEndMarker) continue;
    const std::string_view text = rows().text(r);
    if (deffile::asciiRun(text.data(), text.size()) < text.size()) carried.push_back(r);
  }
  if (carried.empty()) return;
  // A single-byte source whose characters stay as they are whatever surrounds them (all but
  // windows-1255, 1256 and 1258): character by character, each group of texts that share their
  // end once. Otherwise each text on its own.
  deffile::Composer composer;
  if (!source_->isDoubleByte() && NotInertCharacters(*source_, composer).none())
    carryGroups(carried);
  else
    carryEach(carried);
}

// Texts of a single-byte code page that share their end share the bytes of their conversion:
// each group is converted once, from its lowest start, and each text is the part behind its own
// start. Where every character takes one byte in the table's code page, in place.
void PoImport::carryGroups(const std::vector<int>& carried) {
  // What each byte becomes: its bytes, 0 of them where the code page lacks its character.
  struct Form {
    char bytes[3];
    unsigned char size;
    char32_t character;
  };
  std::array<Form, 256> forms{};
  bool inPlace = true;
  for (int b = 1; b < 256; ++b) {
    Form& f = forms[static_cast<std::size_t>(b)];
    const char byte = static_cast<char>(b);
    f.character = source_->characterAt(std::string_view(&byte, 1), 0).character;
    f.size = deffile::isStandIn(f.character)
                 ? 0
                 : static_cast<unsigned char>(target_->encode(f.character, f.bytes));
    if (f.size > 1) inPlace = false;
  }
  // Where each text lies in the table's buffer (offsets: the buffer may grow).
  deffile::TextBuffer& buffer = rows().textBuffer();
  struct Span {
    std::size_t begin, end;
    int row;
  };
  std::vector<Span> spans;
  spans.reserve(carried.size());
  for (int r : carried) {
    const std::string_view t = rows().text(r);
    const auto begin = static_cast<std::size_t>(t.data() - buffer.data());
    spans.push_back({begin, begin + t.size(), r});
  }
  // Groups of texts that end together, each from its lowest start up.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.end != b.end ? a.end < b.end : a.begin < b.begin;
  });
  struct Placed {
    int row;
    std::size_t begin, end;  // the text in the buffer
    char32_t lacking;        // its first character the code page lacks, 0 for none
  };
  std::vector<Placed> placed;
  placed.reserve(spans.size());
  for (std::size_t g = 0; g < spans.size();) {
    std::size_t h = g;
    while (h < spans.size() && spans[h].end == spans[g].end) ++h;
    const std::size_t from = spans[g].begin, to = spans[g].end;
    const std::size_t out = inPlace ? from : buffer.size();
    if (!inPlace) {
      // At most three bytes a byte (windows-1258 writes a letter and a tone mark).
      if (out + 3 * (to - from) + 1 >= UINT32_MAX) throw deffile::EOutOfMemory();
      buffer.resize(out + 3 * (to - from) + 1);
    }
    std::size_t w = out, k = g, waiting = placed.size();
    for (std::size_t q = from; q <= to; ++q) {
      for (; k < h && spans[k].begin == q; ++k) placed.push_back({spans[k].row, w, 0, 0});
      if (q == to) break;
      const Form& f = forms[static_cast<unsigned char>(buffer[q])];
      if (f.size == 0) {
        // The texts that start up to here lack this character first.
        for (; waiting < placed.size(); ++waiting) placed[waiting].lacking = f.character;
        buffer[w++] = '?';
        continue;
      }
      for (unsigned char i = 0; i < f.size; ++i) buffer[w++] = f.bytes[i];
    }
    for (std::size_t p = placed.size() - (h - g); p < placed.size(); ++p) placed[p].end = w;
    if (!inPlace) {
      buffer[w] = '\0';
      buffer.resize(w + 1);
    }
    g = h;
  }
  for (const Placed& p : placed) {
    if (p.lacking != 0) carryFault(p.row, p.lacking);
    rows().setLoadedText(p.row, static_cast<std::uint32_t>(p.begin),
                         static_cast<std::uint32_t>(p.end - p.begin));
  }
}

// Where the first stand-in (U+100000 + a byte: F4 80 80..83 and one more byte) is in `utf8`.
std::size_t firstStandIn(std::string_view utf8) {
  for (std::size_t at = utf8.find('\xF4'); at != std::string_view::npos;
       at = utf8.find('\xF4', at + 1))
    if (at + 3 < utf8.size() && utf8[at + 1] == '\x80' &&
        static_cast<unsigned char>(utf8[at + 2]) - 0x80u < 4u)
      return at;
  return std::string_view::npos;
}

// Each text on its own, through Unicode (composed where the table's code page needs it), texts
// that share bytes once each: at most the table's texts and 64 MiB more in all.
void PoImport::carryEach(const std::vector<int>& carried) {
  const std::uint64_t budget = rows().textBytes() + (std::uint64_t{64} << 20);
  std::uint64_t walked = 0;
  deffile::TextBuffer& buffer = rows().textBuffer();
  deffile::Composer composer;
  std::string utf8;
  // Texts already converted, by where they lay.
  std::vector<
      std::pair<std::pair<std::size_t, std::size_t>, std::pair<std::uint32_t, std::uint32_t>>>
      done;
  std::vector<std::pair<std::pair<std::size_t, std::size_t>, int>> order;
  for (int r : carried) {
    const std::string_view t = rows().text(r);
    order.push_back({{static_cast<std::size_t>(t.data() - buffer.data()), t.size()}, r});
  }
  std::sort(order.begin(), order.end());
  std::pair<std::size_t, std::size_t> last{SIZE_MAX, 0};
  std::uint32_t lastAt = 0, lastSize = 0;
  char32_t lastLacking = 0;
  for (const auto& [slice, r] : order) {
    if (slice != last) {
      walked += slice.second;
      if (walked > budget)
        throw deffile::Exception("Import refused: the source texts to carry into " +
                                 target_->name() + " lie inside each other past " +
                                 std::to_string(budget) +
                                 " bytes (the table's texts and 64 MiB more)");
      const std::string_view text(buffer.data() + slice.first, slice.second);
      utf8.clear();
      source_->appendUtf8(utf8, text);
      const std::size_t at = buffer.size();
      lastLacking = 0;
      // A byte that is no character of the source's code page has no character to carry.
      std::size_t size = kNotConverted;
      if (const std::size_t standIn = firstStandIn(utf8); standIn != std::string::npos) {
        std::size_t i = standIn;
        lastLacking = deffile::decodeUtf8(utf8, i);
      } else {
        size = convertComposed(*target_, *notInert_, composer, utf8, buffer, lastLacking);
      }
      if (size == kNotConverted) {
        // The characters it can, a '?' for each it lacks: what --keep-going writes.
        buffer.resize(at);
        size = convertWithMarks(*target_, utf8, buffer);
      }
      if (at + size + 1 >= UINT32_MAX) throw deffile::EOutOfMemory();
      buffer.resize(at + size + 1);
      buffer[at + size] = '\0';
      last = slice;
      lastAt = static_cast<std::uint32_t>(at);
      lastSize = static_cast<std::uint32_t>(size);
    }
    if (lastLacking != 0) carryFault(r, lastLacking);
    rows().setLoadedText(r, lastAt, lastSize);
  }
}

}  // namespace

ImportCounts importPo(const std::string& source, const std::string& poFile, const std::string& out,
                      const ImportOptions& options) {
  PoImport import(source, poFile, options);
  import.prepare();
  import.readPo();
  import.carryOver();
  import.count();
  import.refuseIfFaulty();
  import.save(out);
  return import.counts();
}

std::string summary(const ImportCounts& counts) {
  std::string s = std::to_string(counts.translated) + " translated, " +
                  std::to_string(counts.fuzzyOrOutdated) + " fuzzy or outdated (source kept), " +
                  std::to_string(counts.untranslated) + " untranslated, " +
                  std::to_string(counts.notInTable) + " not in the table";
  if (counts.refused > 0) s += ", " + std::to_string(counts.refused) + " refused (source kept)";
  return s;
}

}  // namespace deftool
