// Memory straight from the system, in whole pages, for large buffers: a block can grow and shrink
// in place where the system allows, so that growing copies nothing and never needs twice the
// memory. memorypages.cpp asks a POSIX system (mmap, mremap), memorypages_win.cpp Windows
// (VirtualAlloc).
#pragma once

#include <cstddef>

namespace deffile::pages {

inline constexpr std::size_t kPage = 4096;

inline std::size_t wholePages(std::size_t n) {
  return (n + kPage - 1) & ~(kPage - 1);
}

// A fresh block of `bytes` (whole pages), in large pages where the system gives them on request;
// nullptr when there is no room.
void* allocate(std::size_t bytes);
// Gives a block back; `bytes` is its size.
void release(void* block, std::size_t bytes) noexcept;
// Grows a block of `from` bytes to `to` (whole pages), moving it with its bytes only where it
// can't grow in place; nullptr when there is no room, the block then staying as it was.
void* grow(void* block, std::size_t from, std::size_t to);
// Gives back the pages of a block beyond its first `to` bytes (whole pages); false when the
// system keeps them, the block then staying as it was.
bool shrink(void* block, std::size_t from, std::size_t to) noexcept;
// Has the system map the pages of [p, p + n) at once, where it can, rather than one fault at a
// time as they are first written.
void prefault(void* p, std::size_t n) noexcept;

}  // namespace deffile::pages
