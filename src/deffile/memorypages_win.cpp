// Windows has no remapping of pages: a block is a reservation of address space that is committed
// a piece at a time, so that it grows in place up to the reservation's end, which lies far
// enough on for any table (address space costs nothing until committed).
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "deffile/memorypages.h"

namespace deffile::pages {

namespace {
// The texts of a table lie within 4 GiB (their offsets are 32-bit).
constexpr std::size_t kReservation = std::size_t{1} << 32;

void* commit(void* at, std::size_t bytes) {
  return ::VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE);
}

// Whether [block, block + to) lies in the reservation that starts at `block`.
bool reserved(void* block, std::size_t to) {
  MEMORY_BASIC_INFORMATION info{};
  auto* const end = static_cast<char*>(block) + to - 1;
  return ::VirtualQuery(end, &info, sizeof info) == sizeof info && info.AllocationBase == block &&
         info.State != MEM_FREE;
}
}  // namespace

void* allocate(std::size_t bytes) {
  void* block = ::VirtualAlloc(nullptr, std::max(bytes, kReservation), MEM_RESERVE, PAGE_NOACCESS);
  if (!block) return nullptr;
  if (!commit(block, bytes)) {
    ::VirtualFree(block, 0, MEM_RELEASE);
    return nullptr;
  }
  return block;
}

void release(void* block, std::size_t) noexcept {
  ::VirtualFree(block, 0, MEM_RELEASE);
}

void* grow(void* block, std::size_t from, std::size_t to) {
  if (reserved(block, to)) {
    // Committing again what is committed already changes nothing.
    return commit(static_cast<char*>(block) + from, to - from) ? block : nullptr;
  }
  void* moved = allocate(to);
  if (!moved) return nullptr;
  std::memcpy(moved, block, from);
  release(block, from);
  return moved;
}

bool shrink(void* block, std::size_t from, std::size_t to) noexcept {
  if (to == from) return true;
  return ::VirtualFree(static_cast<char*>(block) + to, from - to, MEM_DECOMMIT) != 0;
}

// Fresh pages fault in as they are first written: Windows has no call that maps them ahead.
void prefault(void*, std::size_t) noexcept {}

}  // namespace deffile::pages
