/*
 * Converts UTF-8 texts to a code page, calling on the composer only where composing could change
 * the result. A NotInertCharacters gathers, once per page, the encodable characters that composing
 * may affect; its noneIn() then scans each text for them. convertComposed() uses that scan to
 * choose between the text as it is and its composed form, and reports failure with a character to
 * name. convertWithMarks() is the lossy way, which puts '?' for what can't be converted. Both
 * append to the caller's buffer.
 */
#include "composed.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "deffile/utf8.h"

namespace deftool {

// Relies on forEachEncodable() going through the characters in ascending order, since isOne()
// searches the list by halves.
NotInertCharacters::NotInertCharacters(const deffile::CodePage& cp, deffile::Composer& composer)
    : number_(cp.number()) {
  std::string utf8;
  cp.forEachEncodable([&](char32_t c) {
    // Every character below U+0300 is inert.
    if (c < 0x300) return;
    utf8.clear();
    deffile::appendUtf8(utf8, c);
    if (composer.inert(utf8)) return;
    characters_.push_back(c);
    const auto first = static_cast<unsigned char>(utf8[0]);
    // Tested before the flag is set, so each first byte enters the list once, however many
    // characters share it.
    if (!firstBytes_[first]) firstList_.push_back(first);
    firstBytes_[first] = true;
  });
}

// Works in two stages: a cheap look for a first byte, then decoding at that place to see whether
// it is one of the characters. In well-formed text a first byte never occurs inside another
// character.
bool NotInertCharacters::noneIn(std::string_view utf8) const {
  // Also keeps `firstList_.size() - 1` below from wrapping round on an empty list.
  if (characters_.empty()) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  if (firstList_.size() <= 4) {
    __m128i first[4];
    // Fewer than four bytes are filled up with the last one: E2 and EF become E2, EF, EF, EF,
    // which changes no result.
    for (std::size_t k = 0; k < 4; ++k)
      first[k] = _mm_set1_epi8(static_cast<char>(firstList_[std::min(k, firstList_.size() - 1)]));
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, first[0]), _mm_cmpeq_epi8(v, first[1])),
                       _mm_or_si128(_mm_cmpeq_epi8(v, first[2]), _mm_cmpeq_epi8(v, first[3])))));
      // Takes the matches from the lowest bit up: 0110 tests position 1, then becomes 0100 and
      // tests position 2. isOne() gets the whole text, so a character that runs past the sixteen
      // bytes is still read in full.
      for (; mask != 0; mask &= mask - 1)
        if (isOne(utf8, i + static_cast<std::size_t>(__builtin_ctz(mask)))) return false;
    }
  }
#endif
  // Does the last bytes, fewer than sixteen, or the whole text where the fast loop did not run.
  for (; i < n; ++i)
    if (firstBytes_[p[i]] && isOne(utf8, i)) return false;
  return true;
}

// `at` is a copy, so decodeUtf8() moving it on does not disturb the caller's scan.
bool NotInertCharacters::isOne(std::string_view utf8, std::size_t at) const {
  return std::binary_search(characters_.begin(), characters_.end(), deffile::decodeUtf8(utf8, at));
}

namespace {

// The character a text is refused for where neither its composed form nor the text as it is
// converts: the composed form's, unless composing made it (the text as it is has none) and the
// text's own is in both.
char32_t faultToName(std::string_view asItIs, const deffile::Utf8Fault& itsFault,
                     std::string_view composed, const deffile::Utf8Fault& composedFault) {
  const auto holds = [](std::string_view text, char32_t c) {
    char form[4];
    return c != deffile::kBadUtf8 &&
           text.find(std::string_view(form, deffile::writeUtf8(form, c))) != std::string_view::npos;
  };
  // For U+212B followed by an X that windows-932 lacks, the text as it is fails at X and the
  // composed one at U+00C5. The user never typed U+00C5, and X is in both, so X is named.
  return !holds(asItIs, composedFault.character) && holds(composed, itsFault.character)
             ? itsFault.character
             : composedFault.character;
}

}  // namespace

std::size_t convertComposed(const deffile::CodePage& cp, const NotInertCharacters& notInert,
                            deffile::Composer& composer, std::string_view utf8,
                            deffile::TextBuffer& out, char32_t& lacking) {
  const std::size_t at = out.size();
  std::size_t size = 0;
  const auto convert = [&](std::string_view text, deffile::Utf8Fault& fault) {
    // A text takes no more bytes in a code page than in UTF-8.
    out.resize(at + text.size());
    char* end = out.data() + at;
    const bool done = cp.writeFromUtf8(end, text, fault);
    // A failed attempt counts as 0 bytes, so the resize drops what it wrote. Each attempt starts
    // again at `at` and replaces the one before.
    size = done ? static_cast<std::size_t>(end - (out.data() + at)) : 0;
    out.resize(at + size);
    return done;
  };
  deffile::Utf8Fault asItIs, asComposed;
  std::string_view composed = utf8;
  bool converted = convert(utf8, asItIs);
  // Where no composed form is tried, both faults are then the same one.
  asComposed = asItIs;
  if (converted && !notInert.noneIn(utf8)) {
    composed = composer.composed(utf8);
    // Composing takes a few characters to others that the page may lack: then the text goes in
    // as it is.
    if (composed.data() != utf8.data() && !convert(composed, asComposed))
      converted = convert(utf8, asItIs);
  } else if (!converted && (composed = composer.composed(utf8)).data() != utf8.data()) {
    // The usual case is a base letter and a combining mark in a page that has only the finished
    // letter: e and U+0301 fail in windows-1252, while U+00E9 converts.
    converted = convert(composed, asComposed);
  }
  if (converted) return size;
  lacking = faultToName(utf8, asItIs, composed, asComposed);
  return kNotConverted;
}

std::size_t convertWithMarks(const deffile::CodePage& cp, std::string_view utf8,
                             deffile::TextBuffer& out) {
  const std::size_t at = out.size();
  // The UTF-8 length is enough room, since a '?' replaces at least one byte; the rest is cut off
  // at the end.
  out.resize(at + utf8.size());
  std::size_t w = at;
  for (std::size_t i = 0; i < utf8.size();) {
    // Moves `i` past the character, which is why the loop has no step of its own.
    const char32_t c = deffile::decodeUtf8(utf8, i);
    char bytes[3];
    const std::size_t n = c == deffile::kBadUtf8 || deffile::isStandIn(c) ? 0 : cp.encode(c, bytes);
    if (n == 0) {
      out[w++] = '?';
    } else {
      for (std::size_t k = 0; k < n; ++k) out[w++] = bytes[k];
    }
  }
  out.resize(w);
  return w - at;
}

}  // namespace deftool
