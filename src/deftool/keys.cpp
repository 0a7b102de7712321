/*
 * Numbers the repeats of each identifier once, in the constructor, then turns rows into keys and
 * keys back into rows. While identifiers never fall from row to row, equal ones are adjacent and
 * the entries array alone answers lookups; otherwise a hash map from identifier and occurrence
 * does. A text key is parsed, then takes the same numeric lookup, which tries the row at `next`
 * before searching.
 */
#include "keys.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <string_view>
#include <system_error>

#include "deffile/deffile.h"
#include "deffile/numbers.h"

namespace deftool {

namespace {

// The number at the start of `s` if it is written as to_chars writes it (a minus sign or none, no
// plus sign, no leading zeros) and fits an Int; `rest` receives what follows it.
template <typename Int>
bool canonicalNumber(std::string_view s, Int& value, std::string_view& rest) {
  const auto [stop, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc()) return false;
  // from_chars takes leading zeros and "-0", which to_chars never writes.
  const std::size_t sign = s[0] == '-' ? 1 : 0;
  const auto length = static_cast<std::size_t>(stop - s.data());
  // "0" passes, "-0" and "007" fail; a successful parse has read a digit, so s[sign] exists.
  if (s[sign] == '0' && (length > sign + 1 || sign == 1)) return false;
  rest = s.substr(length);
  return true;
}

std::uint64_t hashFactor() {
  // Drawn at random, so that no file can be made to pile its identifiers into one run of slots.
  static const std::uint64_t f = [] {
    std::random_device rd;
    // An odd factor makes the multiplication modulo 2^64 one-to-one, so distinct keys keep
    // distinct products.
    return ((static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ 0x9E3779B97F4A7C15ull) | 1u;
  }();
  return f;
}

}  // namespace

EntryKeys::Map::Map(std::size_t entries) {
  while ((std::size_t{1} << bits_) < entries * 2) ++bits_;
  // 10 entries give 32 slots. The table never grows, so references from insert() stay valid.
  slots_.resize(std::size_t{1} << bits_);
}

std::size_t EntryKeys::Map::slot(std::uint64_t key) const {
  const std::size_t mask = slots_.size() - 1;
  // The product's top bits_ bits pick the first slot; probing from there ends because empty slots
  // remain.
  std::size_t i = static_cast<std::size_t>((key * hashFactor()) >> (64 - bits_));
  while (slots_[i].row != 0 && slots_[i].key != key) i = (i + 1) & mask;
  return i;
}

const int* EntryKeys::Map::find(std::uint64_t key) const {
  const Slot& s = slots_[slot(key)];
  return s.row != 0 ? &s.row : nullptr;
}

// The caller must store a nonzero row before the next call: a slot with row 0 counts as empty,
// whatever its key.
int& EntryKeys::Map::insert(std::uint64_t key) {
  Slot& s = slots_[slot(key)];
  s.key = key;
  return s.row;
}

EntryKeys::EntryKeys(const deffile::StringTable& table, int count)
    : size_(static_cast<std::size_t>(count) + 1), entries_(size_) {
  entries_[0] = {0, 0, 0};
  const deffile::TableData& data = table.data();
  for (std::size_t r = 1; r < size_; ++r) {
    std::int32_t id = 0;
    if (!data.loadedId(static_cast<int>(r), id))
      id = deffile::strToInt(data.cell(deffile::kColId, static_cast<int>(r)));
    entries_[r].id = id;
    if (r > 1 && id < entries_[r - 1].id) rising_ = false;
  }
  if (rising_) {
    // Equal identifiers follow each other.
    for (std::size_t r = 1; r < size_; ++r)
      entries_[r].occurrence =
          r > 1 && entries_[r].id == entries_[r - 1].id ? entries_[r - 1].occurrence + 1 : 1;
    // Backwards, since a run's last row holds its length: identifiers 5, 7, 7 have occurrences 1,
    // 1, 2 and get uses 1, 2, 2.
    for (std::size_t r = size_ - 1; r >= 1; --r)
      entries_[r].uses = r + 1 < size_ && entries_[r + 1].id == entries_[r].id
                             ? entries_[r + 1].uses
                             : entries_[r].occurrence;
    return;
  }
  byKey_.emplace_back(size_);
  Map lastUse(size_);  // identifier -> the last row with it so far
  for (std::size_t r = 1; r < size_; ++r) {
    Entry& e = entries_[r];
    int& last = lastUse.insert(pack(e.id, 0));
    e.occurrence = last == 0 ? 1 : entries_[static_cast<std::size_t>(last)].occurrence + 1;
    last = static_cast<int>(r);
    byKey_[0].insert(pack(e.id, e.occurrence)) = static_cast<int>(r);
  }
  // Only now does lastUse hold each identifier's final row, whose occurrence is the total.
  for (std::size_t r = 1; r < size_; ++r)
    entries_[r].uses =
        entries_[static_cast<std::size_t>(*lastUse.find(pack(entries_[r].id, 0)))].occurrence;
}

void EntryKeys::appendKey(std::string& out, int row) const {
  char buf[kKeySize];
  out.append(buf, writeKey(buf, row));
}

char* EntryKeys::writeKey(char* out, int row) const {
  // At most 22 bytes are used: 11 for the identifier, '#', and 10 for the occurrence; no
  // terminator is written.
  char* const end = out + kKeySize;
  out = std::to_chars(out, end, id(row)).ptr;
  if (occurrence(row) > 1) {
    *out++ = '#';
    out = std::to_chars(out, end, occurrence(row)).ptr;
  }
  return out;
}

int EntryKeys::find(std::string_view key, int& next) const {
  std::int32_t id = 0;
  int occurrence = 1;
  std::string_view rest;
  if (!canonicalNumber(key, id, rest)) return 0;
  // "1004#1" is refused, because writeKey() gives a first entry plain "1004".
  if (!rest.empty()) {
    if (rest[0] != '#' || !canonicalNumber(rest.substr(1), occurrence, rest) || !rest.empty() ||
        occurrence < 2)
      return 0;
  }
  return find(id, occurrence, next);
}

int EntryKeys::find(std::int32_t id, int occurrence, int& next) const {
  const int rows = static_cast<int>(size_) - 1;
  if (occurrence < 1) return 0;
  int row = 0;
  if (next <= rows && id == entries_[static_cast<std::size_t>(next)].id &&
      occurrence == entries_[static_cast<std::size_t>(next)].occurrence) {
    row = next;
  } else if (rising_) {
    const Entry* const begin = entries_.data() + 1;
    const Entry* const end = entries_.data() + size_;
    const Entry* first =
        std::lower_bound(begin, end, id, [](const Entry& e, std::int32_t v) { return e.id < v; });
    // With identifiers 5, 7, 7, 9, occurrence 2 of 7 lands on row 3; occurrence 3 lands on row 4,
    // whose 9 makes it a miss.
    const auto at = static_cast<std::size_t>(first - entries_.data()) +
                    static_cast<std::size_t>(occurrence) - 1;
    if (first != end && at < size_ && entries_[at].id == id) row = static_cast<int>(at);
  } else if (const int* found = byKey_[0].find(pack(id, occurrence))) {
    row = *found;
  }
  // A miss leaves `next` alone, so the following key in order can still match at once.
  if (row != 0) next = row + 1;
  return row;
}

}  // namespace deftool
