// Runs of combining marks in canonical order, for the composed form (normalize.h). A normalizer
// puts the marks after a letter in their canonical order (by combining class) one at a time,
// each moved back past those of a higher class: a run of n marks of alternating classes takes
// n * n / 4 steps, half a megabyte of them half a minute (ICU's and Windows' alike). No run in a
// text of Unicode's stream-safe form is longer than 30, so a longer one is brought to canonical
// order here first, in n log n, which the normalizer then passes through at a look per mark.
// Templates over a UTF-16 string type, with the system's own combining classes and canonical
// decomposition.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace deffile::canonical {

constexpr int kLongestRunOfMarks = 30;

// The character at `i` of a UTF-16 text, `i` moved past it (a lone surrogate stands for itself).
template <typename Text>
char32_t next(const Text& text, std::size_t& i) {
  const char32_t c = static_cast<char16_t>(text[i++]);
  if (c >= 0xD800 && c < 0xDC00 && i < text.size()) {
    const char32_t low = static_cast<char16_t>(text[i]);
    if (low >= 0xDC00 && low < 0xE000) {
      ++i;
      return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return c;
}

template <typename Text>
void append(Text& text, char32_t c) {
  using Unit = typename Text::value_type;
  if (c < 0x10000) {
    text.push_back(static_cast<Unit>(c));
  } else {
    text.push_back(static_cast<Unit>(0xD800 + ((c - 0x10000) >> 10)));
    text.push_back(static_cast<Unit>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  }
}

// Whether `text` holds a run of more than kLongestRunOfMarks characters that are not starters.
template <typename Text, typename ClassOf>
bool hasLongRunOfMarks(const Text& text, ClassOf classOf) {
  int run = 0;
  for (std::size_t i = 0; i < text.size();) {
    run = classOf(next(text, i)) != 0 ? run + 1 : 0;
    if (run > kLongestRunOfMarks) return true;
  }
  return false;
}

// The canonical decomposition of `text` (NFD): each character decomposed by `decompose(c, out)`
// (which appends its full canonical decomposition, or `c` itself, to the characters `out`), then
// each run of marks sorted by combining class, stably. False where `decompose` fails.
template <typename Text, typename ClassOf, typename Decompose>
bool canonicalOrder(Text& text, ClassOf classOf, Decompose decompose) {
  std::vector<char32_t> chars;
  chars.reserve(text.size());
  for (std::size_t i = 0; i < text.size();)
    if (!decompose(next(text, i), chars)) return false;
  for (auto run = chars.begin(); run != chars.end();) {
    if (classOf(*run) == 0) {
      ++run;
      continue;
    }
    const auto end = std::find_if(run, chars.end(), [&](char32_t c) { return classOf(c) == 0; });
    std::stable_sort(run, end, [&](char32_t a, char32_t b) { return classOf(a) < classOf(b); });
    run = end;
  }
  text.clear();
  for (const char32_t c : chars) append(text, c);
  return true;
}

}  // namespace deffile::canonical
