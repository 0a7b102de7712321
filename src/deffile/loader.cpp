#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "deffile/bytefile.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "deffile/numbers.h"

namespace deffile {

namespace {

// Hides the progress panel however the operation ends.
class PanelGuard {
 public:
  explicit PanelGuard(ProgressDisplay& p) : p_(p) { p_.setPanelVisible(true); }
  ~PanelGuard() { p_.setPanelVisible(false); }
  PanelGuard(const PanelGuard&) = delete;
  PanelGuard& operator=(const PanelGuard&) = delete;

 private:
  ProgressDisplay& p_;
};

bool isKept(char c) {
  return static_cast<unsigned char>(c) >= 0x15;
}

std::int32_t int32At(const unsigned char* b) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// The entries in the order of their text offsets, lowest first, entries of one offset in entry
// order. A file written by the editor comes in that order already and needs nothing more.
class EntryOrder {
 public:
  EntryOrder(const TableData& rows, int count, bool inOrder) : rows_(rows), size_(count) {
    if (inOrder) return;
    // Offset and entry packed into keys that sort as wanted.
    keys_.resize(size_);
    for (std::size_t k = 0; k < size_; ++k) {
      const int entry = static_cast<int>(k) + 1;
      keys_[k] = static_cast<std::uint64_t>(static_cast<std::uint32_t>(rows.loadedPos(entry)) ^
                                            0x80000000u)
                     << 32 |
                 static_cast<std::uint32_t>(entry);
    }
    std::sort(keys_.begin(), keys_.end());
  }

  std::size_t size() const { return size_; }
  // Whether the k-th entry in offset order is entry k + 1.
  bool inEntryOrder() const { return keys_.empty(); }
  std::int32_t pos(std::size_t k) const {
    if (keys_.empty()) return rows_.loadedPos(static_cast<int>(k) + 1);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(keys_[k] >> 32) ^ 0x80000000u);
  }
  int entry(std::size_t k) const {
    return keys_.empty() ? static_cast<int>(k) + 1 : static_cast<int>(keys_[k] & 0xFFFFFFFFu);
  }

 private:
  const TableData& rows_;
  std::size_t size_;
  std::vector<std::uint64_t> keys_;  // empty while the entries are in order
};

// The first entry whose load fails, and why; entries after it don't matter, since the load
// stops there.
struct Failure {
  int entry = INT_MAX;
  int code = 0;  // an input/output error code, or 0 for a negative offset
  std::int32_t pos = 0;

  void note(int e, int c, std::int32_t p) {
    if (e < entry) *this = {e, c, p};
  }
};

void reportProgress(ProgressDisplay& progress, int i, int count) {
  progress.setStatus("Reading string : " + entryNumber(i));
  progress.repaintStatus();
  progress.setGauge(roundedPercent(i, count, 100));
  progress.repaintGauge();
}

// Reports the load's progress in entry order while the texts come in, in whatever order they
// are read: every hundredth entry once it and every entry before it are taken, shown before
// the next piece of the file is read. An entry that fails is never taken, and no report reaches
// it.
class LoadProgress {
 public:
  LoadProgress(ProgressDisplay& display, int count) : display_(display), count_(count) {}

  // Where the entries lie in `order` (taken in that order): out of entry order, the last place
  // of each hundred.
  void follow(const EntryOrder& order) {
    order_ = &order;
    if (order.inEntryOrder()) return;
    lastOfHundred_.assign(static_cast<std::size_t>(count_ / 100), 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t hundred = static_cast<std::size_t>(order.entry(k) - 1) / 100;
      if (hundred < lastOfHundred_.size())
        lastOfHundred_[hundred] = std::max(lastOfHundred_[hundred], static_cast<std::uint32_t>(k));
    }
  }
  // Shows the reports that the first `taken` entries of the order complete, none at or beyond
  // the entry `failing`.
  void show(std::size_t taken, int failing) {
    if (!order_) return;
    const int last = std::min(count_, failing - 1);
    for (int next = reported_ + 100; next <= last; next += 100) {
      const bool whole = lastOfHundred_.empty()
                             ? taken >= static_cast<std::size_t>(next)
                             : lastOfHundred_[static_cast<std::size_t>(next / 100 - 1)] < taken;
      if (!whole) return;
      reportProgress(display_, next, count_);
      reported_ = next;
    }
  }

 private:
  ProgressDisplay& display_;
  int count_;
  const EntryOrder* order_ = nullptr;
  std::vector<std::uint32_t> lastOfHundred_;  // empty while the order is the entries' own
  int reported_ = 0;                          // the last entry reported
};

// Reads the texts of a file into the table's buffer in one pass over their offsets in rising
// order. Bytes go into the buffer in stretches that mirror the file, so a text is a slice of
// the buffer and texts that overlap or share an offset cost nothing more. A stretch runs on
// while the next offset is near the end of the last text; a far one starts a new stretch, and
// the bytes behind the last text of the old one are given back (those read ahead that the new
// one starts with are moved down to it), so that the buffer holds the texts and gaps of at most
// kNearGap between them, and a sparse file costs its texts, not its holes. A run of bytes up to
// a 0 byte (a segment) that holds bytes the load drops is compacted in place: every text inside
// it is a suffix of the same kept bytes, so no text is ever copied. The file is read a piece at
// a time, and the progress shown as the entries come in.
class TextArea {
 public:
  TextArea(InputFile& file, TableData& table, LoadProgress& progress)
      : file_(file), table_(table), buf_(table.textBuffer()), progress_(progress) {}

  // Loads the texts of the entries order[first, last) (none at a negative offset).
  void load(const EntryOrder& order, std::size_t first, std::size_t last, Failure& failure) {
    failure_ = &failure;
    std::size_t g = first;
    while (g < last) {
      taken_ = g;
      if (order.entry(g) > failure.entry) {  // no text the load will reach is left there
        ++g;
        continue;
      }
      const std::int64_t p = order.pos(g);
      startAt(p, order, g, last);
      const std::size_t at = bufferIndex(p);
      std::size_t zero;
      if (!findZero(at, zero)) {
        // No 0 byte from here to the end of the file: this text and every later one run off it.
        for (; g < last; ++g) failure.note(order.entry(g), EInOutError::kReadBeyondEnd, 0);
        return;
      }
      // The entries whose texts start in this segment.
      std::size_t h = g;
      while (h < last && bufferIndex(order.pos(h)) <= zero) ++h;
      if (keptRun(std::string_view(buf_.data() + at, zero - at)) == zero - at) {
        for (std::size_t k = g; k < h; ++k) {
          const std::size_t start = bufferIndex(order.pos(k));
          point(order.entry(k), start, zero - start);
        }
      } else {
        compact(order, g, h, at, zero);
      }
      segmentEnd_ = zero + 1;
      g = h;
    }
  }

  // Gives back what was read beyond the last text.
  void finish() {
    buf_.resize(segmentEnd_);
    buf_.shrinkToFit();
  }

 private:
  // A gap up to this size between the texts of one stretch is read through rather than skipped.
  static constexpr std::int64_t kNearGap = 512;
  // Reads within one stretch start at this size and grow with it, up to the largest.
  static constexpr std::size_t kFirstRead = 1 << 12;
  static constexpr std::size_t kLargestRead = 1 << 23;

  std::size_t bufferIndex(std::int64_t pos) const {
    return bufStart_ + static_cast<std::size_t>(pos - fileStart_);
  }
  std::int64_t fileOffset(std::size_t index) const {
    return fileStart_ + static_cast<std::int64_t>(index - bufStart_);
  }

  // Makes sure the stretch can reach `pos`, starting a new one when it lies far behind the last
  // text. The first read of a stretch takes in every offset that follows at most a near gap
  // behind the one before (up to a piece), so that a file laid out as the editor writes it is
  // read at once.
  void startAt(std::int64_t pos, const EntryOrder& order, std::size_t g, std::size_t last) {
    if (fileStart_ >= 0 && pos <= fileOffset(segmentEnd_) + kNearGap) return;
    if (fileStart_ >= 0 && pos < fileOffset(buf_.size())) {
      // Read already: moved down behind the last text.
      const std::size_t from = bufferIndex(pos), n = buf_.size() - from;
      std::memmove(buf_.data() + segmentEnd_, buf_.data() + from, n);
      buf_.resize(segmentEnd_ + n);
      bufStart_ = segmentEnd_;
      fileStart_ = pos;
      return;
    }
    buf_.resize(segmentEnd_);
    bufStart_ = segmentEnd_;
    fileStart_ = pos;
    std::int64_t reach = pos;
    for (std::size_t k = g + 1; k < last; ++k) {
      const std::int64_t next = order.pos(k);
      if (next - reach > kNearGap) break;
      reach = next;
    }
    readMore(std::min(static_cast<std::size_t>(reach - pos) + kFirstRead, kLargestRead));
  }

  // Appends up to n more bytes of the stretch; false at the end of the file. What was taken
  // before shows first.
  bool readMore(std::size_t n) {
    if (failure_) progress_.show(taken_, failure_->entry);
    const std::size_t at = buf_.size();
    if (at + n > UINT32_MAX) {
      if (at >= UINT32_MAX) throw EOutOfMemory();
      n = UINT32_MAX - at;
    }
    buf_.resize(at + n);
    const std::int64_t from = fileStart_ + static_cast<std::int64_t>(at - bufStart_);
    buf_.prefault(at, at + static_cast<std::size_t>(
                               std::clamp<std::int64_t>(file_.size() - from, 0, std::int64_t(n))));
    const std::size_t got = file_.readAt(buf_.data() + at, n, from);
    buf_.resize(at + got);
    return got > 0;
  }

  // Finds the 0 byte at or after buffer index `at`, reading on as needed.
  bool findZero(std::size_t at, std::size_t& zero) {
    std::size_t from = at;  // stays there until the bytes reach it, across a near gap
    for (;;) {
      if (from < buf_.size()) {
        if (const void* z = std::memchr(buf_.data() + from, 0, buf_.size() - from)) {
          zero = static_cast<std::size_t>(static_cast<const char*>(z) - buf_.data());
          return true;
        }
        from = buf_.size();
      }
      const std::size_t stretch = buf_.size() - bufStart_;
      if (!readMore(std::clamp(stretch, kFirstRead, kLargestRead))) return false;
    }
  }

  void point(int entry, std::size_t start, std::size_t len) {
    table_.setLoadedText(entry, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(len));
  }

  // Drops the bytes the load doesn't keep from the segment [at, zero) in place, moving the kept
  // ones forward, and points the texts of order[g, h) at their suffixes of what remains.
  void compact(const EntryOrder& order, std::size_t g, std::size_t h, std::size_t at,
               std::size_t zero) {
    char* const b = buf_.data();
    std::vector<std::pair<int, std::size_t>> starts;  // entry, compacted start
    starts.reserve(h - g);
    std::size_t k = g;
    std::size_t j = at + keptRun(std::string_view(b + at, zero - at));  // first dropped byte
    for (; k < h && bufferIndex(order.pos(k)) < j; ++k)
      starts.emplace_back(order.entry(k), bufferIndex(order.pos(k)));
    std::size_t w = j;
    while (j < zero) {
      // A text that starts on a dropped byte starts with the next kept one.
      for (; k < h && bufferIndex(order.pos(k)) <= j; ++k) starts.emplace_back(order.entry(k), w);
      if (!isKept(b[j])) {
        ++j;
        continue;
      }
      const std::size_t run = keptRun(std::string_view(b + j, zero - j));
      for (; k < h && bufferIndex(order.pos(k)) < j + run; ++k)
        starts.emplace_back(order.entry(k), w + (bufferIndex(order.pos(k)) - j));
      std::memmove(b + w, b + j, run);
      w += run;
      j += run;
    }
    for (; k < h; ++k) starts.emplace_back(order.entry(k), w);
    b[w] = '\0';
    for (const auto& [entry, start] : starts) point(entry, start, w - start);
  }

  InputFile& file_;
  TableData& table_;
  TextBuffer& buf_;
  LoadProgress& progress_;
  const Failure* failure_ = nullptr;
  std::size_t taken_ = 0;        // the entries of the order taken so far
  std::int64_t fileStart_ = -1;  // file offset of the stretch's first byte
  std::size_t bufStart_ = 0;     // where the stretch starts in the buffer
  std::size_t segmentEnd_ = 0;   // just behind the last text's 0 byte
};

}  // namespace

void loadDefFile(const std::string& path, StringTable& table, ProgressDisplay& progress,
                 std::int32_t* stringCount) {
  PanelGuard panel(progress);
  progress.setGauge(0);
  if (table.rowCount() > 0)
    for (int c = 0; c < kColumnCount; ++c) table.setCell(c, 0, kColumnTitles[c]);

  InputFile file(path);
  unsigned char header[8];
  const std::size_t headerBytes = file.readAt(header, sizeof header, 0);
  if (headerBytes == 0) return;
  if (headerBytes < sizeof header) raiseInOutError(EInOutError::kReadBeyondEnd);
  const int count = header[0] + 256 * header[1];

  TableData fresh;
  Failure failure;
  LoadProgress shown(progress, count);
  try {
    // The index a piece at a time; a file that ends inside it fails at the first entry it cuts.
    fresh.reserveRows(count + 1);
    fresh.setRowCount(1);
    for (int c = 0; c < kColumnCount; ++c) fresh.setCell(c, 0, kColumnTitles[c]);
    unsigned char piece[8 * 4096];
    bool inOrder = true;
    std::int32_t last = INT32_MIN;
    int complete = 0;
    while (complete < count) {
      const std::size_t want = 8 * std::min<std::size_t>(count - complete, sizeof piece / 8);
      const std::size_t got = file.readAt(piece, want, 8 + 8 * std::int64_t{complete});
      for (std::size_t at = 0; at + 8 <= got; at += 8) {
        const std::int32_t pos = int32At(piece + at + 4);
        inOrder = inOrder && pos >= last;
        last = pos;
        fresh.appendLoaded(int32At(piece + at), pos, 0, 0);
      }
      complete += static_cast<int>(got / 8);
      if (got < want) {
        failure.note(complete + 1, EInOutError::kReadBeyondEnd, 0);
        break;
      }
    }

    const EntryOrder order(fresh, complete, inOrder);
    // Negative offsets come first: moving the reader there fails.
    std::size_t firstText = 0;
    for (; firstText < order.size() && order.pos(firstText) < 0; ++firstText)
      failure.note(order.entry(firstText), 0, order.pos(firstText));
    shown.follow(order);
    TextArea texts(file, fresh, shown);
    texts.load(order, firstText, order.size(), failure);
    texts.finish();
    shown.show(order.size(), failure.entry);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }

  if (failure.entry <= count) {
    if (failure.code != 0) raiseInOutError(failure.code);
    // Let the system refuse the negative position with its own code.
    unsigned char byte;
    file.readAt(&byte, 1, failure.pos);
    raiseInOutError(EInOutError::kReadBeyondEnd);
  }

  table.adopt(std::move(fresh));
  if (stringCount) *stringCount = count;
  progress.setStatus("File loaded");
}

}  // namespace deffile
