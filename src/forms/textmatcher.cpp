#include "textmatcher.h"

#include <string.h>  // memmem

#include <algorithm>
#include <cstring>
#include <functional>

#include "deffile/ascii.h"
#include "deffile/codepage.h"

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

// The texts that end at one address and start at different places, read by characters. Every
// place x before the end starts a chain of characters (x, then x plus the size of the character
// there, ...), and chains that meet go on as one. So whether `s` matches at a character from x
// on is whether it matches at x or at the next place of x's chain: each place's answer is worked
// out once, and a text's look ends at the first place already known.
struct TextMatcher::Chains {
  explicit Chains(const char* e) : end(e) {}
  const char* end;
  // For each place, counted back from the end: 0 not known yet, kNone or kMatch (kWalked while
  // a look goes through it).
  std::vector<std::uint8_t> state;
  std::uint8_t& at(const char* x) { return state[static_cast<std::size_t>(end - 1 - x)]; }
  static constexpr std::uint8_t kNone = 1;
  static constexpr std::uint8_t kMatch = 2;
  static constexpr std::uint8_t kWalked = 3;
};

TextMatcher::TextMatcher(std::string_view s, bool whole, bool caseSensitive,
                         const deffile::CodePage* codePage)
    : s_(s), reversed_(s.rbegin(), s.rend()), whole_(whole), caseSensitive_(caseSensitive) {
  if (!caseSensitive_)
    for (char& ch : reversed_) ch = static_cast<char>(lowerAscii(static_cast<unsigned char>(ch)));
  if (!codePage || !codePage->isDoubleByte() || s_.empty()) return;
  doubleByte_ = codePage;
  const char* const end = s_.data() + s_.size();
  for (const char* p = s_.data(); p < end;) {
    std::size_t size = 0;
    pattern_.push_back(characterCode(p, end, size));
    p += size;
  }
  // failure_[i]: the length of the longest proper prefix of pattern_[0..i] that ends it too.
  failure_.assign(pattern_.size(), 0);
  for (std::size_t i = 1, k = 0; i < pattern_.size(); ++i) {
    while (k > 0 && pattern_[i] != pattern_[k]) k = failure_[k - 1];
    if (pattern_[i] == pattern_[k]) ++k;
    failure_[i] = k;
  }
}

TextMatcher::~TextMatcher() = default;

bool TextMatcher::matches(std::string_view c) {
  const std::size_t m = s_.size();
  if (whole_) {
    if (c.size() != m) return false;
    if (m == 0) return true;
    // Texts of this length that end at the same byte are the same bytes.
    Known& known = known_[c.data() + m];
    if (known.equal < 0) known.equal = equals(c.data()) ? 1 : 0;
    if (known.equal != 1 || !doubleByte_) return known.equal == 1;
    if (known.equalByCharacters < 0) known.equalByCharacters = equalsByCharacters(c) ? 1 : 0;
    return known.equalByCharacters == 1;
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
  const bool byBytes = known.lastMatch && known.lastMatch >= start;
  // What the bytes rule out, the characters do too.
  if (!byBytes || !doubleByte_) return byBytes;
  return containsByCharacters(known, start, end);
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

// --- Double-byte code pages ------------------------------------------------------------------

std::uint32_t TextMatcher::characterCode(const char* at, const char* end, std::size_t& size) const {
  size = doubleByte_->characterAt(std::string_view(at, static_cast<std::size_t>(end - at)), 0).size;
  const auto first = static_cast<unsigned char>(at[0]);
  if (size == 1) return caseSensitive_ ? first : lowerAscii(first);
  return 0x10000u | std::uint32_t{first} << 8 | static_cast<unsigned char>(at[1]);
}

bool TextMatcher::equalsByCharacters(std::string_view c) const {
  const char* const end = c.data() + c.size();
  std::size_t i = 0;
  for (const char* p = c.data(); p < end; ++i) {
    std::size_t size = 0;
    if (i == pattern_.size() || characterCode(p, end, size) != pattern_[i]) return false;
    p += size;
  }
  return i == pattern_.size();
}

template <typename Found>
void TextMatcher::scan(const char* from, const char* stop, const char* end, Found&& found) const {
  const std::size_t m = s_.size();
  const char* const until = static_cast<std::size_t>(end - stop) > m - 1 ? stop + (m - 1) : end;
  std::size_t q = 0;  // characters of the pattern matched so far
  for (const char* p = from; p < until;) {
    std::size_t size = 0;
    const std::uint32_t ch = characterCode(p, end, size);
    p += size;
    while (q > 0 && pattern_[q] != ch) q = failure_[q - 1];
    if (pattern_[q] == ch) ++q;
    if (q == pattern_.size()) {
      // Matching characters have the same sizes: the match is the s.size() bytes before.
      if (!found(p - m)) return;
      q = failure_[q - 1];
    }
  }
}

bool TextMatcher::containsByCharacters(Known& known, const char* start, const char* end) {
  // Most texts share their end with no other, or only with entries of the same text.
  if (!known.firstStart) {
    known.firstStart = start;
    scan(start, end, end, [&](const char*) {
      known.firstFound = true;
      return false;
    });
    return known.firstFound;
  }
  if (start == known.firstStart) return known.firstFound;

  if (!known.chains) known.chains = std::make_unique<Chains>(end);
  Chains& chains = *known.chains;
  const auto span = static_cast<std::size_t>(end - start);
  if (chains.state.size() < span) chains.state.resize(span, 0);
  // The places of this text's chain that are not known yet, up to the first that is.
  const auto advance = [&](const char* x) {
    std::size_t size = 0;
    characterCode(x, end, size);
    return x + size;
  };
  const char* stop = start;
  for (; stop < end && chains.at(stop) == 0; stop = advance(stop))
    chains.at(stop) = Chains::kWalked;
  if (stop == start) return chains.at(start) == Chains::kMatch;
  // A match can only start at a place of the chain; the places before the last one found have
  // a match from them on, the others what the place where the look stopped has.
  scan(start, stop, end, [&](const char* at) {
    if (chains.at(at) == Chains::kWalked) chains.at(at) = Chains::kMatch;
    return true;
  });
  const char* lastMatch = nullptr;
  for (const char* x = start; x < stop; x = advance(x))
    if (chains.at(x) == Chains::kMatch) lastMatch = x;
  const std::uint8_t after = stop < end ? chains.at(stop) : Chains::kNone;
  for (const char* x = start; x < stop; x = advance(x))
    chains.at(x) = lastMatch && x <= lastMatch ? Chains::kMatch : after;
  return chains.at(start) == Chains::kMatch;
}
