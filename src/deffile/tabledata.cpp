#include "deffile/tabledata.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include "deffile/errors.h"
#include "deffile/memorypages.h"

namespace deffile {

std::string entryNumber(std::int64_t n) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  std::string s(buf, res.ptr);
  if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
  return s;
}

TextBuffer::TextBuffer(const TextBuffer& other) {
  *this += std::string_view(other.data_, other.size_);
}

TextBuffer& TextBuffer::operator=(const TextBuffer& other) {
  if (this != &other) {
    TextBuffer copy(other);
    swap(copy);
  }
  return *this;
}

namespace {
// From this size on the buffer is a mapping of its own, in large pages where the system has
// them: far fewer page faults, and growing or shrinking it moves no byte.
constexpr std::size_t kMappedFrom = 1 << 20;
}  // namespace

TextBuffer::~TextBuffer() {
  release();
}

void TextBuffer::release() noexcept {
  if (mapped_)
    pages::release(data_, capacity_);
  else
    std::free(data_);
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

void TextBuffer::reserve(std::size_t n) {
  if (n <= capacity_) return;
  if (n < kMappedFrom) {
    void* grown = std::realloc(data_, n);
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = n;
    return;
  }
  const std::size_t bytes = pages::wholePages(n);
  void* p;
  if (mapped_) {
    p = pages::grow(data_, capacity_, bytes);
    if (!p) throw std::bad_alloc();
  } else {
    p = pages::allocate(bytes);
    if (!p) throw std::bad_alloc();
    if (size_ > 0) std::memcpy(p, data_, size_);
    std::free(data_);
    mapped_ = true;
  }
  data_ = static_cast<char*>(p);
  capacity_ = bytes;
}

void TextBuffer::resize(std::size_t n) {
  if (n > capacity_) reserve(std::max(n, capacity_ + capacity_ / 2));
  size_ = n;
}

TextBuffer& TextBuffer::operator+=(std::string_view bytes) {
  const std::size_t at = size_;
  resize(size_ + bytes.size());
  if (!bytes.empty()) std::memcpy(data_ + at, bytes.data(), bytes.size());
  return *this;
}

void TextBuffer::prefault(std::size_t from, std::size_t to) {
  if (mapped_ && to > from) pages::prefault(data_ + from, to - from);
}

void TextBuffer::shrinkToFit() {
  if (size_ == 0) {
    release();
    return;
  }
  if (mapped_) {
    const std::size_t bytes = pages::wholePages(size_);
    if (bytes < capacity_ && pages::shrink(data_, capacity_, bytes)) capacity_ = bytes;
  } else if (size_ < capacity_) {
    if (void* smaller = std::realloc(data_, size_)) {
      data_ = static_cast<char*>(smaller);
      capacity_ = size_;
    }
  }
}

void TextBuffer::swap(TextBuffer& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  std::swap(mapped_, other.mapped_);
}

void TableData::reserveRows(int count) {
  const std::size_t had = rows_.capacity();
  rows_.reserve(static_cast<std::size_t>(count));
  // The rows of a large file are all written at once: their pages are mapped in one go.
  if (rows_.capacity() != had && rows_.capacity() * sizeof(Row) >= kMappedFrom)
    pages::prefault(rows_.data(), rows_.capacity() * sizeof(Row));
}

void TableData::setRowCount(int count) {
  if (count < 0) count = 0;
  if (count < rowCount()) {
    for (std::size_t r = static_cast<std::size_t>(count); r < rows_.size(); ++r)
      releaseSource(rows_[r]);
    for (auto it = written_.begin(); it != written_.end();) {
      if (static_cast<int>(it->first >> 2) >= count)
        it = written_.erase(it);
      else
        ++it;
    }
  }
  rows_.resize(static_cast<std::size_t>(count));
}

std::string TableData::cell(int col, int row) const {
  if (!validCell(col, row)) return {};
  const Row& r = rows_[static_cast<std::size_t>(row)];
  if (r.loaded & (1u << col)) {
    switch (col) {
      case kColNumber:
        return entryNumber(row);
      case kColId:
        return std::to_string(r.id);
      case kColPos:
        return std::to_string(r.pos);
      default:
        return std::string(bufferOf(r).data() + r.textStart, r.textLen);
    }
  }
  auto it = written_.find(key(col, row));
  return it == written_.end() ? std::string() : it->second;
}

std::string_view TableData::writtenText(int row) const {
  auto it = written_.find(key(kColText, row));
  return it == written_.end() ? std::string_view() : std::string_view(it->second);
}

std::string_view TableData::loadedRun(int first, int last, int& rows) const {
  rows = 0;
  last = std::min(last, rowCount() - 1);
  if (first < 0 || first > last) return {};
  const Row* const begin = rows_.data() + first;
  const Row* const end = rows_.data() + last + 1;
  const std::size_t start = begin->textStart;
  std::size_t next = start;  // where the next text must start to join the run
  const Row* r = begin;
  for (; r != end; ++r) {
    // Only the table's own texts: one taken from another table lies in that table's bytes.
    if (!(r->loaded & (1u << kColText)) || r->source != 0 || r->textStart != next) break;
    const TextBuffer& texts = *texts_;
    const std::size_t zero = next + r->textLen;
    if (zero >= texts.size() || texts[zero] != '\0') break;
    next = zero + 1;
  }
  rows = static_cast<int>(r - begin);
  if (rows == 0) return {};
  return std::string_view(texts_->data() + start, next - start);
}

void TableData::setCell(int col, int row, std::string_view value) {
  if (!validCell(col, row)) throw EGridError();
  Row& r = rows_[static_cast<std::size_t>(row)];
  if (col == kColText) releaseSource(r);
  r.loaded &= static_cast<std::uint8_t>(~(1u << col));
  if (value.empty())
    written_.erase(key(col, row));
  else
    written_[key(col, row)].assign(value);
}

void TableData::shareText(int row, const TableData& from, int fromRow) {
  if (!validCell(kColText, row)) throw EGridError();
  const bool slice = fromRow >= 0 && fromRow < from.rowCount() &&
                     (from.rows_[static_cast<std::size_t>(fromRow)].loaded & (1u << kColText));
  const int source = slice ? sourceOf(from.sharedBufferOf(from.rows_[fromRow])) : -1;
  if (source < 0) {
    // A text of its own: copied (first, since it may be this table's own cell).
    setCell(kColText, row, std::string(from.text(fromRow)));
    return;
  }
  const Row& src = from.rows_[static_cast<std::size_t>(fromRow)];
  Row& r = rows_[static_cast<std::size_t>(row)];
  const std::uint32_t start = src.textStart;
  const std::uint32_t length = src.textLen;
  // The new hold first: the row may already hold a text of the same buffer.
  if (source > 0) ++shared_[static_cast<std::size_t>(source) - 1].rows;
  releaseSource(r);
  r.source = static_cast<std::uint16_t>(source);
  r.textStart = start;
  r.textLen = length;
  r.loaded |= 1u << kColText;
  written_.erase(key(kColText, row));
}

int TableData::sourceOf(const std::shared_ptr<const TextBuffer>& buffer) {
  if (buffer == texts_) return 0;
  if (lastSource_ > 0 && shared_[static_cast<std::size_t>(lastSource_) - 1].buffer == buffer)
    return lastSource_;
  std::size_t slot = shared_.size();
  for (std::size_t i = 0; i < shared_.size(); ++i) {
    if (shared_[i].buffer == buffer) return lastSource_ = static_cast<int>(i) + 1;
    if (!shared_[i].buffer && slot == shared_.size()) slot = i;
  }
  if (slot == shared_.size()) {
    if (shared_.size() >= 0xFFFF) return -1;
    shared_.emplace_back();
  }
  // Another buffer's texts come in: those this table still holds of the others are cut down to
  // what it holds, where that is much less than their buffers.
  trimShared();
  shared_[slot] = SharedTexts{buffer, 0};
  return lastSource_ = static_cast<int>(slot) + 1;
}

void TableData::releaseSource(Row& r) {
  if (!(r.loaded & (1u << kColText)) || r.source == 0) return;
  SharedTexts& shared = shared_[r.source - 1u];
  if (--shared.rows == 0) shared.buffer.reset();
  r.source = 0;
}

// Each run of texts that end at the same 0 byte is kept once, from the first byte a row points
// at to that 0 byte; a buffer is cut down only where that keeps at most half of it. One pass over
// the rows finds the runs of every buffer, another points the rows at the trimmed ones.
void TableData::trimShared() {
  struct Run {
    std::uint32_t first;  // the first byte a row points at
    std::uint32_t at;     // where it goes in the trimmed buffer
  };
  const auto runKey = [](const Row& r) {
    return static_cast<std::uint64_t>(r.source) << 32 | (r.textStart + r.textLen);
  };
  const auto isShared = [](const Row& r) { return (r.loaded & (1u << kColText)) && r.source != 0; };
  std::unordered_map<std::uint64_t, Run> runs;  // by source and the 0 byte that ends them
  for (const Row& r : rows_) {
    if (!isShared(r)) continue;
    auto [it, fresh] = runs.try_emplace(runKey(r), Run{r.textStart, 0});
    if (!fresh) it->second.first = std::min(it->second.first, r.textStart);
  }
  if (runs.empty()) return;
  std::vector<std::size_t> kept(shared_.size());
  for (const auto& [k, run] : runs) kept[(k >> 32) - 1] += (k & 0xFFFFFFFFu) - run.first + 1;
  std::vector<std::shared_ptr<TextBuffer>> trimmed(shared_.size());
  for (std::size_t s = 0; s < shared_.size(); ++s)
    if (shared_[s].buffer && kept[s] <= shared_[s].buffer->size() / 2) {
      trimmed[s] = std::make_shared<TextBuffer>();
      trimmed[s]->reserve(kept[s]);
    }
  bool any = false;
  for (auto& [k, run] : runs) {
    const std::size_t s = (k >> 32) - 1;
    if (!trimmed[s]) continue;
    const std::uint32_t end = k & 0xFFFFFFFFu;
    run.at = static_cast<std::uint32_t>(trimmed[s]->size());
    *trimmed[s] += std::string_view(shared_[s].buffer->data() + run.first, end - run.first + 1);
    any = true;
  }
  if (!any) return;
  for (Row& r : rows_) {
    if (!isShared(r) || !trimmed[r.source - 1u]) continue;
    const Run& run = runs.at(runKey(r));
    r.textStart = run.at + (r.textStart - run.first);
  }
  for (std::size_t s = 0; s < shared_.size(); ++s)
    if (trimmed[s]) shared_[s].buffer = std::move(trimmed[s]);
}

TextBuffer& TableData::textBuffer() {
  // Bytes that other tables hold texts of never change: a buffer shared is copied first.
  if (!texts_)
    texts_ = std::make_shared<TextBuffer>();
  else if (texts_.use_count() > 1)
    texts_ = std::make_shared<TextBuffer>(*texts_);
  return *texts_;
}

void TableData::swap(TableData& other) noexcept {
  rows_.swap(other.rows_);
  texts_.swap(other.texts_);
  shared_.swap(other.shared_);
  std::swap(lastSource_, other.lastSource_);
  written_.swap(other.written_);
}

}  // namespace deffile
