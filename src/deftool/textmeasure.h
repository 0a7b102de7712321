// Measuring every text of a loaded table in time linear in the bytes the texts cover. Texts may
// share bytes: a crafted file can point 65,535 entries into one long text, each at its own
// offset, so that each text is a suffix of the one before; walking each text alone would cost
// the square of the file's size. Texts that share bytes end at the same 0 byte of the table's
// buffer, so each group of them is walked once, from that end back, and each text takes the
// value reached where it starts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "deffile/codepage.h"
#include "deffile/tabledata.h"

namespace deftool {

// For rows 1..count of `data`, the sum of cost(character) over the characters of each text as
// `codePage` walks it (CodePage::forEachCharacter), or over its bytes without a code page (each
// a Character of its byte's value, size 1). Element 0 is 0.
template <typename Cost>
std::vector<std::uint64_t> measureTexts(const deffile::TableData& data, int count,
                                        const deffile::CodePage* codePage, Cost&& cost) {
  struct Span {
    const char* begin;
    const char* end;
    int row;
  };
  std::vector<Span> spans;
  spans.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int r = 1; r <= count; ++r) {
    const std::string_view t = data.text(r);
    spans.push_back({t.data(), t.data() + t.size(), r});
  }
  // Texts that end together side by side, the one that starts last first.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.end != b.end ? std::less<const char*>()(a.end, b.end)
                          : std::less<const char*>()(b.begin, a.begin);
  });
  std::vector<std::uint64_t> values(static_cast<std::size_t>(std::max(count, 0)) + 1, 0);
  for (std::size_t g = 0; g < spans.size();) {
    std::size_t h = g;
    while (h < spans.size() && spans[h].end == spans[g].end) ++h;
    const char* const lowest = spans[h - 1].begin;
    const std::string_view bytes(lowest, static_cast<std::size_t>(spans[g].end - lowest));
    // The values at the places just behind q: q + 1 and q + 2 (0 at the end and past it).
    std::uint64_t behind1 = 0, behind2 = 0;
    std::size_t k = g;
    for (; k < h && spans[k].begin == spans[g].end; ++k) values[spans[k].row] = 0;
    for (std::size_t q = bytes.size(); q-- > 0;) {
      deffile::CodePage::Character c{static_cast<unsigned char>(bytes[q]), 0, 1};
      if (codePage) c = codePage->characterAt(bytes, q);
      const std::uint64_t value = cost(c) + (c.size == 1 ? behind1 : behind2);
      behind2 = behind1;
      behind1 = value;
      for (; k < h && spans[k].begin == lowest + q; ++k)
        values[static_cast<std::size_t>(spans[k].row)] = value;
    }
    g = h;
  }
  return values;
}

}  // namespace deftool
