#include <cstring>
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

std::int32_t readInt32(ByteFile& f) {
  unsigned char b[4];
  f.read(b, 4);
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// Text offsets already read, so that entries sharing one text share one copy.
class SeenOffsets {
 public:
  explicit SeenOffsets(int count) {
    std::size_t size = 16;
    while (size < static_cast<std::size_t>(count) * 2) size <<= 1;
    slots_.assign(size, Slot{});
  }
  // Returns the slot for `pos`; `found` tells whether it was there.
  struct Slot {
    std::int32_t pos = 0;
    bool used = false;
    std::uint32_t start = 0, len = 0;
  };
  Slot& find(std::int32_t pos, bool& found) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = (static_cast<std::uint32_t>(pos) * 2654435761u) & mask;
    while (slots_[i].used && slots_[i].pos != pos) i = (i + 1) & mask;
    found = slots_[i].used;
    return slots_[i];
  }

 private:
  std::vector<Slot> slots_;
};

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
  fresh.setRowCount(1);
  for (int c = 0; c < kColumnCount; ++c) fresh.setCell(c, 0, kColumnTitles[c]);
  fresh.reserveRows(count + 1);
  std::string& buffer = fresh.textBuffer();
  buffer.reserve(static_cast<std::size_t>(std::min<std::int64_t>(fileSize, budget)));
  SeenOffsets seen(count);
  std::uint64_t scanned = 0;

  for (int i = 1; i <= count; ++i) {
    const std::int32_t id = readInt32(index);
    const std::int32_t pos = readInt32(index);
    bool found = false;
    SeenOffsets::Slot& slot = seen.find(pos, found);
    if (!found) {
      texts.seek(pos);
      const std::size_t start = buffer.size();
      // Every byte looked at counts, kept or dropped, so that neither memory nor time can
      // run far beyond the file's size.
      texts.readUntilZero([&](std::string_view run) {
        scanned += run.size();
        if (scanned > budget) throw EOutOfMemory();
        appendKeptBytes(buffer, run);
      });
      slot = {pos, true, static_cast<std::uint32_t>(start),
              static_cast<std::uint32_t>(buffer.size() - start)};
    }
    fresh.appendLoaded(id, pos, slot.start, slot.len);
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
  if (stringCount) *stringCount = count;
  progress.setStatus("File loaded");
}

}  // namespace deffile
