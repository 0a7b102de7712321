#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bytefile.h"
#include "deffile.h"
#include "errors.h"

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
  return static_cast<unsigned char>(static_cast<unsigned char>(c) - 0x15) < 0xEA;
}

std::int32_t readInt32(ByteFile& f) {
  unsigned char b[4];
  f.read(b, 4);
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// Text offsets already read, each with the first row that holds its text, so that entries
// sharing one text share one copy. While the offsets rise from entry to entry, as the editor
// writes them, no offset can repeat and nothing needs looking up. The first offset out of order
// starts a hash table (open addressing, at most half full) of every offset so far.
class SeenOffsets {
 public:
  // The row already holding the text at `pos`, or 0 after noting `row` (rows are added in
  // order, from 1) for it. `rows` holds the rows before `row`.
  int findOrAdd(std::int32_t pos, int row, const TableData& rows) {
    if (slots_.empty()) {
      if (row == 1 || pos > last_) {
        last_ = pos;
        return 0;
      }
      resize(static_cast<std::size_t>(row));
      for (int r = 1; r < row; ++r) insert(rows.loadedPos(r), r);
    }
    return insert(pos, row);
  }

 private:
  struct Slot {
    std::int32_t pos = 0;
    int row = 0;  // 0: free
  };

  // Room for `entries` at most half full. The table grows as offsets come, so that a file
  // whose entries share a few texts keeps it small.
  void resize(std::size_t entries) {
    while ((std::size_t{1} << bits_) < entries * 2) ++bits_;
    std::vector<Slot> old(std::size_t{1} << bits_);
    old.swap(slots_);
    used_ = 0;
    for (const Slot& s : old)
      if (s.row != 0) insert(s.pos, s.row);
  }

  int insert(std::int32_t pos, int row) {
    const std::size_t mask = slots_.size() - 1;
    // Multiplicative hashing with a factor drawn at random, so that no file can be made to
    // pile its offsets into one run of slots.
    std::size_t i = static_cast<std::size_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pos)) * factor()) >> (64 - bits_));
    while (slots_[i].row != 0) {
      if (slots_[i].pos == pos) return slots_[i].row;
      i = (i + 1) & mask;
    }
    slots_[i] = {pos, row};
    if (++used_ * 2 > slots_.size()) resize(used_ + 1);
    return 0;
  }

  static std::uint64_t factor() {
    static const std::uint64_t f = [] {
      std::random_device rd;
      return ((static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ 0x9E3779B97F4A7C15ull) | 1u;
    }();
    return f;
  }

  std::vector<Slot> slots_;
  int bits_ = 4;
  std::size_t used_ = 0;
  std::int32_t last_ = 0;
};

// The storage of the table that the last load replaced, emptied: the next load fills it
// again, so that loading file after file reuses memory that is already in place.
TableData& spareTable() {
  static TableData spare;
  return spare;
}

}  // namespace

void loadDefFile(const std::string& path, StringTable& table, ProgressDisplay& progress,
                 std::int32_t* stringCount) {
  PanelGuard panel(progress);
  progress.setGauge(0);
  if (table.rowCount() > 0)
    for (int c = 0; c < kColumnCount; ++c) table.setCell(c, 0, kColumnTitles[c]);

  ByteFile index, texts;
  index.openRead(path);
  texts.openRead(path);
  if (index.eof()) return;

  unsigned char header[8];
  index.read(header, sizeof header);
  const int count = header[0] + 256 * header[1];

  const std::int64_t fileSize = texts.size();
  const std::uint64_t budget = textBudget(fileSize);
  TableData fresh;
  fresh.swap(spareTable());
  fresh.setRowCount(1);
  for (int c = 0; c < kColumnCount; ++c) fresh.setCell(c, 0, kColumnTitles[c]);
  // Room for what the file can hold at most: no more index records than fit behind the
  // header, and texts up to the file's size (beyond 64 MiB the buffer grows as it fills).
  const std::int64_t records = std::max<std::int64_t>(0, (fileSize - 8) / 8);
  fresh.reserveRows(static_cast<int>(std::min<std::int64_t>(count, records)) + 1);
  std::string& buffer = fresh.textBuffer();
  buffer.reserve(static_cast<std::size_t>(std::min<std::int64_t>(fileSize, 64ll << 20)));
  SeenOffsets seen;
  std::uint64_t scanned = 0;

  for (int i = 1; i <= count; ++i) {
    const std::int32_t id = readInt32(index);
    const std::int32_t pos = readInt32(index);
    if (const int earlier = seen.findOrAdd(pos, i, fresh)) {
      fresh.appendShared(id, pos, earlier);
    } else {
      texts.seek(pos);
      const std::size_t start = buffer.size();
      // One pass over the bytes: copy each run of kept bytes, step over a dropped byte, stop
      // behind the 0 byte. Every byte looked at counts against the budget, kept or dropped, so
      // that neither memory nor time can run far beyond the file's size.
      for (;;) {
        const std::string_view avail = texts.peek();
        if (avail.empty()) raiseInOutError(EInOutError::kReadBeyondEnd);
        const std::size_t run = keptRun(avail);
        scanned += run + 1;
        if (scanned > budget) throw EOutOfMemory();
        buffer.append(avail.data(), run);
        if (run == avail.size()) {
          texts.skip(run);
          continue;
        }
        if (avail[run] == 0) {
          texts.skip(run + 1);
          break;
        }
        // Step over the dropped bytes that follow, however many.
        std::size_t next = run + 1;
        while (next < avail.size() && avail[next] != 0 && !isKept(avail[next])) ++next;
        scanned += next - run - 1;
        texts.skip(next);
      }
      fresh.appendLoaded(id, pos, static_cast<std::uint32_t>(start),
                         static_cast<std::uint32_t>(buffer.size() - start));
      buffer += '\0';
    }
    if (i % 100 == 0) {
      progress.setStatus("Reading string : " + entryNumber(i));
      progress.repaintStatus();
      progress.setGauge(roundedPercent(i, count, 100));
      progress.repaintGauge();
    }
  }

  index.closeQuietly();
  texts.closeQuietly();
  table.adopt(std::move(fresh));
  fresh.clearKeepingStorage();  // now the table it replaced
  spareTable().swap(fresh);
  if (stringCount) *stringCount = count;
  progress.setStatus("File loaded");
}

}  // namespace deffile
