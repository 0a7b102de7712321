#include "deffile/memorypages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace deffile::pages {

namespace {
// The whole mapping, so that it stays one large-page mapping as it grows.
void askForLargePages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  ::madvise(p, bytes, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}
}  // namespace

void* allocate(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  askForLargePages(p, bytes);
  return p;
}

void release(void* block, std::size_t bytes) noexcept {
  ::munmap(block, bytes);
}

void* grow(void* block, std::size_t from, std::size_t to) {
  void* p = ::mremap(block, from, to, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return nullptr;
  askForLargePages(p, to);
  return p;
}

bool shrink(void* block, std::size_t from, std::size_t to) noexcept {
  return ::mremap(block, from, to, 0) != MAP_FAILED;
}

// Systems before Linux 5.14 refuse; the pages then fault in as usual.
void prefault(void* p, std::size_t n) noexcept {
#ifdef MADV_POPULATE_WRITE
  const auto begin = reinterpret_cast<std::uintptr_t>(p) & ~(kPage - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(p) + n;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace deffile::pages
