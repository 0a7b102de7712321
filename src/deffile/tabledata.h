// The cells of a four-column string table, stored so that a load allocates nothing per cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace deffile {

// Column indexes and their titles.
enum Column : int { kColNumber = 0, kColId = 1, kColPos = 2, kColText = 3 };
inline constexpr int kColumnCount = 4;
inline constexpr const char* kColumnTitles[kColumnCount] = {"Str.No", "StringID", "StringPos",
                                                            "String Text"};

// "7" -> "0007"; longer numbers stay as they are.
std::string entryNumber(std::int64_t n);

// Rows loaded from a file keep their identifier and offset as integers and their text as a
// slice of one shared byte buffer; the three are formatted when read. A cell written after the
// load is held apart and hides the loaded value. A cell never set reads as empty.
class TableData {
 public:
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // Grows with blank rows or drops rows from the end.
  void setRowCount(int count);

  std::string cell(int col, int row) const;
  // Column 3 without a copy; valid until the table next changes.
  std::string_view text(int row) const {
    if (row >= 0 && row < rowCount()) {
      const Row& r = rows_[static_cast<std::size_t>(row)];
      if (r.loaded & (1u << kColText))
        return std::string_view(texts_.data() + r.textStart, r.textLen);
    }
    return writtenText(row);
  }
  void setCell(int col, int row, std::string_view value);
  bool validCell(int col, int row) const {
    return col >= 0 && col < kColumnCount && row >= 0 && row < rowCount();
  }

  // The texts of rows first..last just as they lie in the text buffer, each with the 0 byte
  // behind it, for as long as they are loaded texts lying back to back (as a load leaves them);
  // `rows` receives how many rows the bytes hold, 0 when row `first` holds no such text. Valid
  // until the table next changes.
  std::string_view loadedRun(int first, int last, int& rows) const;

  // --- Loading ---------------------------------------------------------------------------
  // The text buffer that loaded rows point into. A load puts a 0 byte behind each text, so that
  // a save can write runs of texts straight from it.
  std::string& textBuffer() { return texts_; }
  std::size_t textBytes() const { return texts_.size(); }
  // Appends a loaded row: number (= its row index), identifier, offset, and the text
  // texts_[textStart, textStart + textLen).
  void appendLoaded(std::int32_t id, std::int32_t pos, std::uint32_t textStart,
                    std::uint32_t textLen) {
    rows_.push_back(Row{id, pos, textStart, textLen, 0x0F});
  }
  // Appends a loaded row whose text is the one loaded for the earlier row `textRow`.
  void appendShared(std::int32_t id, std::int32_t pos, int textRow) {
    const Row& t = rows_[static_cast<std::size_t>(textRow)];
    rows_.push_back(Row{id, pos, t.textStart, t.textLen, 0x0F});
  }
  // The identifier of a row whose column 1 still shows the value it was loaded with; false
  // when the cell was written since (its text must then be read and converted).
  bool loadedId(int row, std::int32_t& id) const {
    if (row < 0 || row >= rowCount()) return false;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (!(r.loaded & (1u << kColId))) return false;
    id = r.id;
    return true;
  }
  // The offset a loaded row was read from.
  std::int32_t loadedPos(int row) const { return rows_[static_cast<std::size_t>(row)].pos; }
  void reserveRows(int count) { rows_.reserve(static_cast<std::size_t>(count)); }

  void swap(TableData& other) noexcept;
  // Drops every row and cell but keeps the memory of the rows and texts for the next load.
  void clearKeepingStorage() noexcept;

 private:
  struct Row {
    std::int32_t id = 0;
    std::int32_t pos = 0;
    std::uint32_t textStart = 0;
    std::uint32_t textLen = 0;
    std::uint8_t loaded = 0;  // bit c: column c shows the loaded value
  };
  std::string_view writtenText(int row) const;
  static std::uint64_t key(int col, int row) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 2) |
           static_cast<std::uint32_t>(col);
  }

  std::vector<Row> rows_;
  std::string texts_;
  std::unordered_map<std::uint64_t, std::string> written_;
};

}  // namespace deffile
