#include <algorithm>
#include <bit>
#include <climits>
#include <memory>
#include <string_view>

#include "deffile/bytefile.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "deffile/numbers.h"

namespace deffile {

namespace {

// A 32-bit value in the file's byte order (little-endian).
std::uint32_t littleEndian(std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) return v;
  return (v >> 24) | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | (v << 24);
}

// Writes bytes that already lie in memory (the index, texts as a load left them) without
// copying them: pieces that follow each other in memory are gathered into one run, which goes
// to the file when a piece lies elsewhere, when it has grown long, or at the end.
class RunWriter {
 public:
  explicit RunWriter(OutputFile& file) : file_(file) {}

  void add(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (p != end_) {
      write();
      begin_ = p;
    }
    end_ = p + n;
  }
  // A text held apart from the loaded ones, with its 0 byte, through the file's buffer.
  void copy(std::string_view text) {
    write();
    file_.write(text.data(), text.size());
    file_.writeByte(0);
  }
  // Called at each progress report, so that the reports follow the writing.
  void writeIfLong() {
    if (static_cast<std::size_t>(end_ - begin_) >= kLongRun) write();
  }
  void write() {
    if (end_ != begin_) file_.write(begin_, static_cast<std::size_t>(end_ - begin_));
    begin_ = end_ = nullptr;
  }

 private:
  static constexpr std::size_t kLongRun = 1 << 20;
  OutputFile& file_;
  const unsigned char* begin_ = nullptr;
  const unsigned char* end_ = nullptr;
};

}  // namespace

void saveToFile(const std::string& path, const StringTable& table, std::int32_t stringCount,
                ProgressDisplay& progress) {
  const int count = stringCount > 0 ? stringCount : 0;
  const TableData& data = table.data();
  // Header and index are made whole before the file is touched, so that every identifier is
  // converted and every offset known to fit first. They are held as 32-bit words, ready to be
  // written as they lie.
  const std::size_t indexWords = 2u * (static_cast<std::size_t>(count) + 1u);
  const auto index = std::make_unique_for_overwrite<std::uint32_t[]>(indexWords);
  index[0] = littleEndian(static_cast<std::uint32_t>(stringCount));
  index[1] = 0;
  std::uint64_t offset = 4 * indexWords;
  for (int r = 1; r <= count; ++r) {
    std::int32_t id = 0;
    if (!data.loadedId(r, id)) id = strToInt(data.cell(kColId, r));
    if (offset > INT32_MAX) throw ETableTooLarge();
    index[2 * static_cast<std::size_t>(r)] = littleEndian(static_cast<std::uint32_t>(id));
    index[2 * static_cast<std::size_t>(r) + 1] = littleEndian(static_cast<std::uint32_t>(offset));
    offset += data.text(r).size() + 1u;
  }

  // The panel shows from the moment the new file exists until it is in place or gone.
  bool panelShown = false;
  try {
    replaceFile(path, [&](OutputFile& file) {
      RunWriter out(file);
      out.add(&index[0], 8);
      progress.setPanelVisible(true);
      panelShown = true;

      // Progress is reported at every 100th row; between two reports the rows go out in runs.
      for (int first = 1; first <= count; first += 100) {
        const int last = std::min(count, first + 99);
        out.add(&index[2 * static_cast<std::size_t>(first)],
                8 * static_cast<std::size_t>(last - first + 1));
        if (last % 100 == 0) {
          progress.setGauge(roundedPercent(last, count, 50));
          progress.repaintGauge();
          out.writeIfLong();
        }
      }
      for (int first = 1; first <= count; first += 100) {
        const int last = std::min(count, first + 99);
        for (int r = first; r <= last;) {
          int rows = 0;
          const std::string_view run = data.loadedRun(r, last, rows);
          if (rows > 0) {
            out.add(run.data(), run.size());
            r += rows;
          } else {
            out.copy(data.text(r));
            ++r;
          }
        }
        if (last % 100 == 0) {
          progress.setStatus("Saving string : " + std::to_string(last));
          progress.setGauge(roundedPercent(last, count, 50) + 50);
          progress.repaintGauge();
          out.writeIfLong();
        }
      }
      out.write();
    });
  } catch (...) {
    if (panelShown) progress.setPanelVisible(false);
    throw;
  }
  progress.setPanelVisible(false);
  progress.setStatus("File saved successfull");
}

}  // namespace deffile
