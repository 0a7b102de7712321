#include "keys.h"

#include <algorithm>
#include <charconv>
#include <random>

#include "deffile/deffile.h"

namespace deftool {

namespace {

// The number at the start of `s` if it is written as to_chars writes it (no plus sign, no
// leading zeros); `rest` receives what follows it.
template <typename Int>
bool canonicalNumber(std::string_view s, Int& value, std::string_view& rest) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc()) return false;
  char buf[16];
  const auto written = std::to_chars(buf, buf + sizeof buf, value);
  if (std::string_view(buf, static_cast<std::size_t>(written.ptr - buf)) !=
      std::string_view(s.data(), static_cast<std::size_t>(end - s.data())))
    return false;
  rest = std::string_view(end, static_cast<std::size_t>(s.data() + s.size() - end));
  return true;
}

std::uint64_t hashFactor() {
  // Drawn at random, so that no file can be made to pile its identifiers into one run of slots.
  static const std::uint64_t f = [] {
    std::random_device rd;
    return ((static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ 0x9E3779B97F4A7C15ull) | 1u;
  }();
  return f;
}

}  // namespace

EntryKeys::Map::Map(std::size_t entries) {
  while ((std::size_t{1} << bits_) < entries * 2) ++bits_;
  slots_.resize(std::size_t{1} << bits_);
}

std::size_t EntryKeys::Map::slot(std::uint64_t key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>((key * hashFactor()) >> (64 - bits_));
  while (slots_[i].row != 0 && slots_[i].key != key) i = (i + 1) & mask;
  return i;
}

const int* EntryKeys::Map::find(std::uint64_t key) const {
  const Slot& s = slots_[slot(key)];
  return s.row != 0 ? &s.row : nullptr;
}

int& EntryKeys::Map::insert(std::uint64_t key) {
  Slot& s = slots_[slot(key)];
  s.key = key;
  return s.row;
}

EntryKeys::EntryKeys(const deffile::StringTable& table, int count) {
  const std::size_t n = static_cast<std::size_t>(count) + 1;
  ids_.resize(n);
  occurrences_.resize(n);
  uses_.resize(n);
  const deffile::TableData& data = table.data();
  for (int r = 1; r <= count; ++r) {
    std::int32_t id = 0;
    if (!data.loadedId(r, id)) id = deffile::strToInt(data.cell(deffile::kColId, r));
    ids_[static_cast<std::size_t>(r)] = id;
    if (r > 1 && id < ids_[static_cast<std::size_t>(r) - 1]) rising_ = false;
  }
  if (rising_) {
    // Equal identifiers follow each other.
    for (std::size_t r = 1; r < n; ++r)
      occurrences_[r] = r > 1 && ids_[r] == ids_[r - 1] ? occurrences_[r - 1] + 1 : 1;
    for (std::size_t r = n - 1; r >= 1; --r)
      uses_[r] = r + 1 < n && ids_[r + 1] == ids_[r] ? uses_[r + 1] : occurrences_[r];
    return;
  }
  byKey_.emplace_back(n);
  Map lastUse(n);  // identifier -> the last row with it so far
  for (std::size_t r = 1; r < n; ++r) {
    int& last = lastUse.insert(pack(ids_[r], 0));
    occurrences_[r] = last == 0 ? 1 : occurrences_[static_cast<std::size_t>(last)] + 1;
    last = static_cast<int>(r);
    byKey_[0].insert(pack(ids_[r], occurrences_[r])) = static_cast<int>(r);
  }
  for (std::size_t r = 1; r < n; ++r)
    uses_[r] = occurrences_[static_cast<std::size_t>(*lastUse.find(pack(ids_[r], 0)))];
}

void EntryKeys::appendKey(std::string& out, int row) const {
  char buf[kKeySize];
  out.append(buf, writeKey(buf, row));
}

char* EntryKeys::writeKey(char* out, int row) const {
  char* const end = out + kKeySize;
  out = std::to_chars(out, end, id(row)).ptr;
  if (occurrence(row) > 1) {
    *out++ = '#';
    out = std::to_chars(out, end, occurrence(row)).ptr;
  }
  return out;
}

int EntryKeys::find(std::string_view key) const {
  std::int32_t id = 0;
  int occurrence = 1;
  std::string_view rest;
  if (!canonicalNumber(key, id, rest)) return 0;
  if (!rest.empty()) {
    if (rest[0] != '#' || !canonicalNumber(rest.substr(1), occurrence, rest) || !rest.empty() ||
        occurrence < 2)
      return 0;
  }
  return find(id, occurrence);
}

int EntryKeys::find(std::int32_t id, int occurrence) const {
  const int rows = static_cast<int>(ids_.size()) - 1;
  if (occurrence < 1) return 0;
  int row = 0;
  if (next_ <= rows && id == ids_[static_cast<std::size_t>(next_)] &&
      occurrence == occurrences_[static_cast<std::size_t>(next_)]) {
    row = next_;
  } else if (rising_) {
    const auto first = std::lower_bound(ids_.begin() + 1, ids_.end(), id);
    const auto at =
        static_cast<std::size_t>(first - ids_.begin()) + static_cast<std::size_t>(occurrence) - 1;
    if (first != ids_.end() && at < ids_.size() && ids_[at] == id) row = static_cast<int>(at);
  } else if (const int* found = byKey_[0].find(pack(id, occurrence))) {
    row = *found;
  }
  if (row != 0) next_ = row + 1;
  return row;
}

}  // namespace deftool
