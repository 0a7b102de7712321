#include "deffile/utf8.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "deffile/ascii.h"

namespace deffile {

namespace {

// At least four hex digits, as characters are named: 000A, 03A9, 1F600.
std::string hex4(char32_t c) {
  std::string out;
  for (int shift = 20; shift >= 0; shift -= 4)
    if (shift < 16 || (c >> shift) != 0) out += hexDigit(c >> shift, true);
  return out;
}

}  // namespace

std::size_t asciiRun(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) break;
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

char32_t decodeUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t c, min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, c = b0 & 0x1Fu, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, c = b0 & 0x0Fu, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, c = b0 & 0x07u, min = 0x10000;
  } else {
    ++i;
    return kBadUtf8;
  }
  if (text.size() - i <= static_cast<std::size_t>(extra)) {
    ++i;
    return kBadUtf8;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kBadUtf8;
    }
    c = c << 6 | (b & 0x3Fu);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kBadUtf8;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return c;
}

std::size_t findBadUtf8(std::string_view text) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time while they are ASCII and two-byte sequences, told apart by masks:
  // every byte from 0x80 on is a lead byte (0xC2..0xDF) or a continuation byte (0x80..0xBF),
  // each continuation byte comes right behind a lead byte, and none is cut at the block's end.
  // Other blocks are read one character at a time.
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (high != 0) {
      // As signed bytes, continuation bytes are below -64 and lead bytes -62..-33.
      const auto cont =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
      const auto lead = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
          _mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)))));
      if ((lead | cont) != high || cont != lead << 1 || (lead & 0x8000) != 0) {
        for (const std::size_t end = i + 16; i < end;) {
          if (static_cast<unsigned char>(p[i]) < 0x80) {
            ++i;
            continue;
          }
          const std::size_t start = i;
          if (decodeUtf8(text, i) == kBadUtf8) return start;
        }
        continue;
      }
    }
    i += 16;
  }
#endif
  while (i < n) {
    i += asciiRun(p + i, n - i);
    if (i == n) break;
    const std::size_t start = i;
    if (decodeUtf8(text, i) == kBadUtf8) return start;
  }
  return std::string_view::npos;
}

std::string describeCharacter(char32_t character) {
  const std::string code = "U+" + hex4(character);
  // Control characters show nothing useful.
  if (character < 0x20 || (character >= 0x7F && character < 0xA0) || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF))
    return code;
  char shown[4];
  return "'" + std::string(shown, writeUtf8(shown, character)) + "' (" + code + ")";
}

}  // namespace deffile
