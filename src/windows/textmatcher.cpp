#include "windows/textmatcher.h"

#include <string.h>  // memmem

#include <algorithm>
#include <cstring>
#include <functional>

#include "deffile/ascii.h"

namespace {

// The bytes are searched a piece of this size at a time.
constexpr std::size_t kPiece = std::size_t{1} << 16;

unsigned char lowerAscii(unsigned char ch) {
  return static_cast<unsigned char>(deffile::lowerAscii(static_cast<char>(ch)));
}

// The first place of `needle` in `haystack`, in time linear in both: the C library's memmem
// (two-way) where it has one, the standard library's Boyer-Moore elsewhere (Windows).
const unsigned char* findBytes(const unsigned char* haystack, std::size_t n,
                               const unsigned char* needle, std::size_t m) {
#if defined(__GLIBC__)
  return static_cast<const unsigned char*>(::memmem(haystack, n, needle, m));
#else
  const unsigned char* end = haystack + n;
  const unsigned char* hit =
      std::search(haystack, end, std::boyer_moore_searcher(needle, needle + m));
  return hit == end ? nullptr : hit;
#endif
}

}  // namespace

TextMatcher::TextMatcher(std::string_view s, bool whole, bool caseSensitive)
    : s_(s), reversed_(s.rbegin(), s.rend()), whole_(whole), caseSensitive_(caseSensitive) {
  if (!caseSensitive_)
    for (char& ch : reversed_) ch = static_cast<char>(lowerAscii(static_cast<unsigned char>(ch)));
}

bool TextMatcher::matches(std::string_view c) {
  const std::size_t m = s_.size();
  if (whole_) {
    if (c.size() != m) return false;
    if (m == 0) return true;
    // Texts of this length that end at the same byte are the same bytes.
    Known& known = known_[c.data() + m];
    if (known.equal < 0) known.equal = equals(c.data()) ? 1 : 0;
    return known.equal == 1;
  }
  if (m == 0 || c.size() < m) return false;
  const char* const start = c.data();
  const char* const end = start + c.size();
  // Texts that end at the same byte are suffixes of one another: of the places where `s` starts
  // in the longest looked at so far, the last tells for each of them.
  auto [it, fresh] = known_.try_emplace(end);
  Known& known = it->second;
  if (fresh) known.searchedFrom = end;
  if (start < known.searchedFrom) {
    // Only the places not looked at yet: a match among them counts where none lies further on.
    if (!known.lastMatch) {
      const auto looked = static_cast<std::size_t>(end - known.searchedFrom);
      const char* const limit = looked > m - 1 ? known.searchedFrom + (m - 1) : end;
      known.lastMatch = lastOccurrence(start, limit);
    }
    known.searchedFrom = start;
  }
  return known.lastMatch && known.lastMatch >= start;
}

bool TextMatcher::equals(const char* c) const {
  if (caseSensitive_) return std::memcmp(c, s_.data(), s_.size()) == 0;
  for (std::size_t i = 0; i < s_.size(); ++i)
    if (lowerAscii(static_cast<unsigned char>(c[i])) !=
        lowerAscii(static_cast<unsigned char>(s_[i])))
      return false;
  return true;
}

// Back to front, a piece at a time (the pieces overlapping by one byte less than `s`), through a
// copy that is reversed, so that the first place findBytes finds is the last one.
const char* TextMatcher::lastOccurrence(const char* begin, const char* end) {
  const std::size_t m = s_.size();
  if (static_cast<std::size_t>(end - begin) < m) return nullptr;
  const std::size_t piece = std::max(kPiece, 2 * m);
  const char* hi = end;
  for (;;) {
    const std::size_t n = std::min(piece, static_cast<std::size_t>(hi - begin));
    const char* const lo = hi - n;
    if (scratch_.size() < n) scratch_.resize(n);
    auto* out = reinterpret_cast<unsigned char*>(scratch_.data());
    const auto* in = reinterpret_cast<const unsigned char*>(hi) - 1;
    if (caseSensitive_)
      for (std::size_t i = 0; i < n; ++i) out[i] = in[-static_cast<std::ptrdiff_t>(i)];
    else
      for (std::size_t i = 0; i < n; ++i) out[i] = lowerAscii(in[-static_cast<std::ptrdiff_t>(i)]);
    if (const unsigned char* hit =
            findBytes(out, n, reinterpret_cast<const unsigned char*>(reversed_.data()), m)) {
      const auto at = static_cast<std::size_t>(hit - out);
      return hi - at - m;
    }
    if (lo == begin) return nullptr;
    hi = lo + (m - 1);
  }
}
