// The keys that tell a table's entries apart in a PO file: the identifier in decimal ("1004"),
// and for the second and later entries with the same identifier, in entry order, the
// identifier with "#2", "#3", ... ("1004#2").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "deffile/stringtable.h"
#include "pages.h"

namespace deftool {

class EntryKeys {
 public:
  // The keys of rows 1..count of `table`.
  EntryKeys(const deffile::StringTable& table, int count);

  std::int32_t id(int row) const { return entries_[static_cast<std::size_t>(row)].id; }
  // 1 for the first entry with its identifier, 2 for the second, ...
  int occurrence(int row) const { return entries_[static_cast<std::size_t>(row)].occurrence; }
  // How many entries have the identifier of `row`.
  int uses(int row) const { return entries_[static_cast<std::size_t>(row)].uses; }
  void appendKey(std::string& out, int row) const;
  // Writes the key at `out` (room for kKeySize bytes) and returns its end.
  char* writeKey(char* out, int row) const;
  static constexpr std::size_t kKeySize = 24;
  std::string key(int row) const {
    std::string out;
    appendKey(out, row);
    return out;
  }
  // The row whose key is exactly `key`, or 0. Looking keys up in entry order is fastest:
  // `next` is where the last key found was, plus one (each reader that looks keys up from its
  // own thread keeps its own).
  int find(std::string_view key) const { return find(key, next_); }
  int find(std::int32_t id, int occurrence) const { return find(id, occurrence, next_); }
  int find(std::string_view key, int& next) const;
  int find(std::int32_t id, int occurrence, int& next) const;

 private:
  // Open addressing from 64-bit keys to rows (never 0), at most half full.
  class Map {
   public:
    explicit Map(std::size_t entries);
    const int* find(std::uint64_t key) const;
    int& insert(std::uint64_t key);  // the row of `key`, 0 when new

   private:
    std::size_t slot(std::uint64_t key) const;
    struct Slot {
      std::uint64_t key = 0;
      int row = 0;
    };
    std::vector<Slot> slots_;
    int bits_ = 4;
  };
  static std::uint64_t pack(std::int32_t id, int occurrence) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) << 32 |
           static_cast<std::uint32_t>(occurrence);
  }

  struct Entry {
    std::int32_t id;
    int occurrence;
    int uses;
  };
  std::size_t size_;           // rows 0..count
  LargeArray<Entry> entries_;  // all but row 0 set
  // Tables list their identifiers in rising order as a rule: then a binary search finds a key.
  // Otherwise every key goes into a hash map.
  bool rising_ = true;
  std::vector<Map> byKey_;  // empty while rising_
  mutable int next_ = 1;    // find()'s own `next`
};

}  // namespace deftool
