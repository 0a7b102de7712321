/*
 * Rounds large requests up to whole large pages; a block remembers its mapping's rounded size,
 * which tells the destructor how to give the memory back.
 */
#include "pages.h"

#include <cstdlib>
#include <new>

#include "deffile/memorypages.h"

namespace deftool {

namespace {
std::size_t wholeLargePages(std::size_t n) {
  // The mask needs kLargePage to be a power of two: 3 MiB becomes 4 MiB, 2 MiB stays.
  return (n + kLargePage - 1) & ~(kLargePage - 1);
}
}  // namespace

void reserveInLargePages(deffile::TextBuffer& buffer, std::size_t n) {
  // Smaller buffers come from the allocator, which gives them no large pages anyway.
  buffer.reserve(n >= kLargePage / 2 ? wholeLargePages(n) : n);
}

LargeBlock::LargeBlock(std::size_t bytes) {
  if (bytes < kFrom) {
    // malloc(0) may return null, which the next line would take for exhausted memory.
    data_ = std::malloc(bytes > 0 ? bytes : 1);
    if (!data_) throw std::bad_alloc();
    return;
  }
  const std::size_t size = wholeLargePages(bytes);
  void* p = deffile::pages::allocate(size);
  if (!p) throw std::bad_alloc();
  data_ = p;
  mapped_ = size;
}

LargeBlock::~LargeBlock() {
  if (mapped_ != 0)
    deffile::pages::release(data_, mapped_);
  else
    std::free(data_);
}

}  // namespace deftool
