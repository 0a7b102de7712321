// A code page's description read from the system's converter, the same way on every system.
#include "systemcodepage.h"

#include <algorithm>
#include <utility>

namespace deffile {

namespace {

// Where a code page may write a character it has no byte of its own for: Latin, Greek and
// Vietnamese letters with accents (windows-1258 writes a base letter and a tone mark), general
// punctuation, symbols and CJK punctuation (windows-932 writes some as their full-width or JIS
// neighbours), Hebrew presentation forms (windows-1255 writes a letter and its points) and the
// half- and full-width forms.
constexpr std::pair<char32_t, char32_t> kWrittenRanges[] = {{0x00A0, 0x03FF}, {0x1E00, 0x1FFF},
                                                            {0x2000, 0x22FF}, {0x3000, 0x30FF},
                                                            {0xFB1D, 0xFB4F}, {0xFF00, 0xFFEF}};

}  // namespace

SystemCodePage readSystemCodePage(int number) {
  SystemConverter converter(number);
  SystemCodePage page;

  // Each byte alone, then each pair a lead byte starts.
  for (int b = 0; b < 256; ++b) {
    bool lead = false;
    page.bytes[static_cast<std::size_t>(b)] = converter.readByte(b, lead);
    page.leads[static_cast<std::size_t>(b)] = lead;
  }
  const bool doubleByte = std::find(page.leads.begin(), page.leads.end(), true) != page.leads.end();
  // Every character and where it came from (a byte, or 256 + a pair's index), to find the ones
  // that come from more than one.
  std::vector<std::pair<char32_t, int>> sources;
  for (int b = 0; b < 256; ++b)
    if (page.bytes[static_cast<std::size_t>(b)] != kNoCharacter)
      sources.emplace_back(page.bytes[static_cast<std::size_t>(b)], b);
  if (doubleByte) {
    page.pairs.assign(128 * 256, kNoCharacter);
    for (int lead = 0x80; lead < 256; ++lead)
      if (page.leads[static_cast<std::size_t>(lead)]) converter.readPairs(lead, page.pairs);
    for (std::size_t at = 0; at < page.pairs.size(); ++at)
      if (page.pairs[at] != kNoCharacter)
        sources.emplace_back(page.pairs[at], 256 + static_cast<int>(at));
  }

  // What the converter writes, where that is three bytes at most.
  const auto write = [&](char32_t c) {
    std::string bytes = converter.write(c);
    if (!bytes.empty() && bytes.size() <= 3) page.writes.push_back({c, std::move(bytes)});
  };
  std::sort(sources.begin(), sources.end());
  for (std::size_t i = 0; i + 1 < sources.size(); ++i)
    if (sources[i].first == sources[i + 1].first &&
        (i == 0 || sources[i - 1].first != sources[i].first))
      write(sources[i].first);
  for (const auto& [first, last] : kWrittenRanges)
    for (char32_t c = first; c <= last; ++c) {
      const auto it = std::lower_bound(sources.begin(), sources.end(), std::make_pair(c, -1));
      if (it == sources.end() || it->first != c) write(c);
    }
  return page;
}

}  // namespace deffile
