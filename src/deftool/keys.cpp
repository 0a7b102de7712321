#include "keys.h"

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

void EntryKeys::Map::reserve(std::size_t entries) {
  bits_ = 4;
  while ((std::size_t{1} << bits_) < entries * 2) ++bits_;
  slots_.assign(std::size_t{1} << bits_, Slot{});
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

int* EntryKeys::Map::find(std::uint64_t key) {
  Slot& s = slots_[slot(key)];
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
  byKey_.reserve(n);
  lastUse_.reserve(n);
  const deffile::TableData& data = table.data();
  for (int r = 1; r <= count; ++r) {
    std::int32_t id = 0;
    if (!data.loadedId(r, id)) id = deffile::strToInt(data.cell(deffile::kColId, r));
    int& last = lastUse_.insert(pack(id, 0));
    const int occurrence = last == 0 ? 1 : occurrences_[static_cast<std::size_t>(last)] + 1;
    last = r;
    ids_[static_cast<std::size_t>(r)] = id;
    occurrences_[static_cast<std::size_t>(r)] = occurrence;
    byKey_.insert(pack(id, occurrence)) = r;
  }
}

int EntryKeys::uses(int row) const {
  return occurrence(*lastUse_.find(pack(id(row), 0)));
}

void EntryKeys::appendKey(std::string& out, int row) const {
  char buf[16];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, id(row)).ptr);
  if (occurrence(row) > 1) {
    out += '#';
    out.append(buf, std::to_chars(buf, buf + sizeof buf, occurrence(row)).ptr);
  }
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
  const int* row = byKey_.find(pack(id, occurrence));
  return row ? *row : 0;
}

}  // namespace deftool
