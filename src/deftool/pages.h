// Memory for large data that is written at once. Each page the system maps on a first touch
// costs a fault, and faults are dear (far more so in a virtual machine, where mapping the page
// ahead of the touch saves only part of the cost): large buffers and arrays take large pages
// (2 MiB, where the system has them), each of which one fault maps whole.
#pragma once

#include <cstddef>
#include <type_traits>

#include "deffile/tabledata.h"

namespace deftool {

inline constexpr std::size_t kLargePage = 2 << 20;

// Makes room in `buffer` for `n` bytes in all. A large buffer's room is rounded up to whole
// large pages: the system places such a mapping on a large-page boundary, so that the buffer has
// large pages from its first byte.
void reserveInLargePages(deffile::TextBuffer& buffer, std::size_t n);

// Room for a large array: from kFrom bytes on a mapping of its own in large pages, else from the
// allocator. Its bytes are not set.
class LargeBlock {
 public:
  static constexpr std::size_t kFrom = 1 << 18;

  explicit LargeBlock(std::size_t bytes);
  ~LargeBlock();
  LargeBlock(const LargeBlock&) = delete;
  LargeBlock& operator=(const LargeBlock&) = delete;

  void* data() const { return data_; }

 private:
  void* data_ = nullptr;
  std::size_t mapped_ = 0;  // the size of the mapping, 0 when from the allocator
};

// An array of `size` plain values in a LargeBlock, not set.
template <typename T>
class LargeArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  explicit LargeArray(std::size_t size) : block_(size * sizeof(T)) {}

  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T* data() const { return static_cast<T*>(block_.data()); }

 private:
  LargeBlock block_;
};

}  // namespace deftool
