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
// The text of the last entry of every table the game reads: it marks where the table ends.
inline constexpr std::string_view kEndMarker = "EndOfFile!";

// "7" -> "0007"; longer numbers stay as they are.
std::string entryNumber(std::int64_t n);

// The bytes that loaded texts are slices of. A large buffer is a mapping of its own that grows and
// shrinks by remapping its pages, never by copying them, so growing never needs twice the memory.
class TextBuffer {
 public:
  TextBuffer() = default;
  TextBuffer(const TextBuffer& other);
  TextBuffer& operator=(const TextBuffer& other);
  TextBuffer(TextBuffer&& other) noexcept { swap(other); }
  TextBuffer& operator=(TextBuffer&& other) noexcept {
    swap(other);
    return *this;
  }
  ~TextBuffer();

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  char& operator[](std::size_t i) { return data_[i]; }
  char operator[](std::size_t i) const { return data_[i]; }

  // Room for n bytes in all; raises std::bad_alloc when there is none.
  void reserve(std::size_t n);
  // Grows (leaving the new bytes unset) or drops bytes from the end.
  void resize(std::size_t n);
  TextBuffer& operator+=(std::string_view bytes);
  // Has the system map the pages of bytes [from, to) of a large buffer at once rather than one
  // fault at a time as they are first written: a large read into fresh memory goes faster.
  void prefault(std::size_t from, std::size_t to);
  // Gives back the room beyond size().
  void shrinkToFit();
  void swap(TextBuffer& other) noexcept;

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;  // a mapping of its own, else from malloc

  void release() noexcept;
};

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
  // The text buffer that loaded rows point into. A load leaves a 0 byte behind each text, so
  // that a save can write runs of texts straight from it. Texts may overlap or be shared.
  TextBuffer& textBuffer() { return texts_; }
  std::size_t textBytes() const { return texts_.size(); }
  // Appends a loaded row: number (= its row index), identifier, offset, and the text
  // texts_[textStart, textStart + textLen).
  void appendLoaded(std::int32_t id, std::int32_t pos, std::uint32_t textStart,
                    std::uint32_t textLen) {
    rows_.push_back(Row{id, pos, textStart, textLen, 0x0F});
  }
  // Points the text of loaded row `row` at texts_[textStart, textStart + textLen).
  void setLoadedText(int row, std::uint32_t textStart, std::uint32_t textLen) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    r.textStart = textStart;
    r.textLen = textLen;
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
  void reserveRows(int count);

  void swap(TableData& other) noexcept;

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
  TextBuffer texts_;
  std::unordered_map<std::uint64_t, std::string> written_;
};

}  // namespace deffile
