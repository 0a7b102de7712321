// The cells of a four-column string table, stored so that a load allocates nothing per cell.
#pragma once

#include <cstdint>
#include <memory>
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
// load is held apart and hides the loaded value. A cell never set reads as empty. A text taken
// over from another table (shareText()) is a slice of that table's buffer, which both then hold:
// the bytes are never copied, and no table ever changes a buffer once it is loaded.
class TableData {
 public:
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // Grows with blank rows or drops rows from the end.
  void setRowCount(int count);

  std::string cell(int col, int row) const;
  // Column 3 without a copy; valid until the table next changes. Texts that share bytes (a text
  // loaded for several entries, or one that overlaps another and so ends at the same 0 byte) are
  // views of the same bytes, so a reader can tell them by their addresses.
  std::string_view text(int row) const {
    if (row >= 0 && row < rowCount()) {
      const Row& r = rows_[static_cast<std::size_t>(row)];
      if (r.loaded & (1u << kColText))
        return std::string_view(bufferOf(r).data() + r.textStart, r.textLen);
    }
    return writtenText(row);
  }
  void setCell(int col, int row, std::string_view value);
  // Sets the text of `row` to that of `fromRow` of `from` (which may be this table): a slice of
  // the same bytes where it is one, else a copy. Raises "Grid index out of range" for a row
  // outside this table.
  void shareText(int row, const TableData& from, int fromRow);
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
  TextBuffer& textBuffer();
  std::size_t textBytes() const { return texts_ ? texts_->size() : 0; }
  // Appends a loaded row: number (= its row index), identifier, offset, and the text
  // texts_[textStart, textStart + textLen).
  void appendLoaded(std::int32_t id, std::int32_t pos, std::uint32_t textStart,
                    std::uint32_t textLen) {
    rows_.push_back(Row{id, pos, textStart, textLen, 0x0F, 0});
  }
  // Points the text of loaded row `row` at texts_[textStart, textStart + textLen).
  void setLoadedText(int row, std::uint32_t textStart, std::uint32_t textLen) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    releaseSource(r);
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
    std::uint8_t loaded = 0;   // bit c: column c shows the loaded value
    std::uint16_t source = 0;  // where a loaded text lies: 0 in texts_, else in shared_[source - 1]
  };
  // A buffer of another table that texts of this one are slices of, and how many.
  struct SharedTexts {
    std::shared_ptr<const TextBuffer> buffer;
    int rows = 0;
  };
  const TextBuffer& bufferOf(const Row& r) const {
    return r.source == 0 ? *texts_ : *shared_[r.source - 1u].buffer;
  }
  std::shared_ptr<const TextBuffer> sharedBufferOf(const Row& r) const {
    return r.source == 0 ? texts_ : shared_[r.source - 1u].buffer;
  }
  // The source number of `buffer` in this table (0 for its own), added where it is new; -1 when
  // there is no room for another.
  int sourceOf(const std::shared_ptr<const TextBuffer>& buffer);
  // Row `r` no longer holds a slice of a shared buffer (the buffer is let go after its last).
  void releaseSource(Row& r);
  // Cuts each shared buffer down to the bytes rows still point at, where that is much less.
  void trimShared();
  std::string_view writtenText(int row) const;
  static std::uint64_t key(int col, int row) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 2) |
           static_cast<std::uint32_t>(col);
  }

  std::vector<Row> rows_;
  std::shared_ptr<TextBuffer> texts_ = std::make_shared<TextBuffer>();
  std::vector<SharedTexts> shared_;  // a slot whose buffer was let go is used again
  int lastSource_ = 0;               // where the last shared text went: the next one likely too
  std::unordered_map<std::uint64_t, std::string> written_;
};

}  // namespace deffile
