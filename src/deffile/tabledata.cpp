#include "tabledata.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include "errors.h"
#include "memorypages.h"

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
        return std::string(texts_.data() + r.textStart, r.textLen);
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
    if (!(r->loaded & (1u << kColText)) || r->textStart != next) break;
    const std::size_t zero = next + r->textLen;
    if (zero >= texts_.size() || texts_[zero] != '\0') break;
    next = zero + 1;
  }
  rows = static_cast<int>(r - begin);
  return std::string_view(texts_.data() + start, next - start);
}

void TableData::setCell(int col, int row, std::string_view value) {
  if (!validCell(col, row)) throw EGridError();
  Row& r = rows_[static_cast<std::size_t>(row)];
  r.loaded &= static_cast<std::uint8_t>(~(1u << col));
  if (value.empty())
    written_.erase(key(col, row));
  else
    written_[key(col, row)].assign(value);
}

void TableData::swap(TableData& other) noexcept {
  rows_.swap(other.rows_);
  texts_.swap(other.texts_);
  written_.swap(other.written_);
}

}  // namespace deffile
