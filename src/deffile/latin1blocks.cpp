#include "latin1blocks.h"

#include <array>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KARVO_SSSE3_BLOCKS 1
#endif

namespace deffile::latin1 {

#if defined(KARVO_SSSE3_BLOCKS)
namespace {

// Eight code page bytes whose bytes from 0x80 on are those given by a mask (bit k: byte k) become
// `size` UTF-8 bytes: output byte j comes from input byte shuffle[j] (0x80: none), and is a lead
// byte where lead[j] is 0xFF (its continuation byte follows it). `rest` has the bits of a
// 16-bit mask from `size` on.
struct Expansion {
  alignas(16) unsigned char shuffle[16];
  alignas(16) unsigned char lead[16];
  unsigned size;
  unsigned rest;
};

constexpr std::array<Expansion, 256> kExpansions = [] {
  std::array<Expansion, 256> t{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    Expansion& e = t[mask];
    unsigned o = 0;
    for (unsigned k = 0; k < 8; ++k) {
      if (mask & (1u << k)) {
        e.lead[o] = 0xFF;
        e.shuffle[o++] = static_cast<unsigned char>(k);
      }
      e.shuffle[o++] = static_cast<unsigned char>(k);
    }
    e.size = o;
    e.rest = 0xFFFFu & ~((1u << o) - 1);
    for (; o < 16; ++o) e.shuffle[o] = 0x80;
  }
  return t;
}();

// The bytes of eight to keep, given by a mask, moved to the front: shuffle[j] is the byte that
// goes to place j (0x80: none).
struct Compaction {
  alignas(16) unsigned char shuffle[16];
  unsigned size;
};

constexpr std::array<Compaction, 256> kCompactions = [] {
  std::array<Compaction, 256> t{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    Compaction& c = t[mask];
    unsigned o = 0;
    for (unsigned k = 0; k < 8; ++k)
      if (mask & (1u << k)) c.shuffle[o++] = static_cast<unsigned char>(k);
    c.size = o;
    for (; o < 16; ++o) c.shuffle[o] = 0x80;
  }
  return t;
}();

bool haveSsse3() {
  static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
  return have;
}

__attribute__((target("ssse3"))) inline __m128i load16(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

// The UTF-8 form of the code page bytes that `e` places (ASCII and 0xA0..0xFF): a lead byte is
// C2 or C3 by bit 6 of its byte; a continuation byte is the byte without that bit.
__attribute__((target("ssse3"))) inline __m128i utf8Form(__m128i placed, const Expansion& e) {
  const __m128i lead = load16(e.lead);
  const __m128i bit6 = _mm_set1_epi8(0x40);
  const __m128i rest = _mm_andnot_si128(_mm_and_si128(_mm_slli_si128(lead, 1), bit6), placed);
  const __m128i leads = _mm_or_si128(_mm_set1_epi8(static_cast<char>(0xC2)),
                                     _mm_and_si128(_mm_srli_epi16(placed, 6), _mm_set1_epi8(1)));
  return _mm_or_si128(_mm_andnot_si128(lead, rest), _mm_and_si128(lead, leads));
}

// Whether the UTF-8 at `b` starts with the forms of the bytes of `s` that `e` places, counted
// from byte `from` of `s`.
__attribute__((target("ssse3"))) inline bool sameForm(__m128i s, const Expansion& e, __m128i from,
                                                      const char* b) {
  const __m128i form = utf8Form(_mm_shuffle_epi8(s, _mm_add_epi8(load16(e.shuffle), from)), e);
  return (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(form, load16(b)))) | e.rest) ==
         0xFFFF;
}

}  // namespace

__attribute__((target("ssse3"))) bool sameAsUtf8Blocks(const char*& aAt, std::size_t& aLeft,
                                                       const char*& bAt, std::size_t& bLeft) {
  const char* a = aAt;
  const char* b = bAt;
  std::size_t n = aLeft, m = bLeft;
  const __m128i top3 = _mm_set1_epi8(static_cast<char>(0xE0)),
                c1 = _mm_set1_epi8(static_cast<char>(0x80)), eight = _mm_set1_epi8(8);
  bool differ = false;
  while (n >= 16 && m >= 16) {
    const __m128i s = load16(a);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(s, top3), c1)) != 0) break;  // 0x80..0x9F
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(s));
    const Expansion& lo = kExpansions[high & 0xFF];
    const Expansion& hi = kExpansions[high >> 8];
    if (m < lo.size + 16) break;
    if (!sameForm(s, lo, _mm_setzero_si128(), b)) {
      differ = true;
      break;
    }
    b += lo.size, m -= lo.size;
    if (!sameForm(s, hi, eight, b)) {
      differ = true;
      break;
    }
    a += 16, n -= 16;
    b += hi.size, m -= hi.size;
  }
  if (!differ && n >= 8 && n < 16 && m >= 16) {
    const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(s, top3), c1)) & 0xFF) == 0) {
      const Expansion& lo = kExpansions[static_cast<unsigned>(_mm_movemask_epi8(s))];
      if (!sameForm(s, lo, _mm_setzero_si128(), b)) {
        differ = true;
      } else {
        a += 8, n -= 8;
        b += lo.size, m -= lo.size;
      }
    }
  }
  aAt = a, aLeft = n, bAt = b, bLeft = m;
  return !differ;
}

namespace {

// Converts the first `width` bytes of `v` (16, or 8 with the rest 0), read at `p`, to code page
// bytes at `out`, moving both; false, having written nothing, for a block it doesn't take: any
// but ASCII and the two-byte forms of U+00A0..U+00FF.
__attribute__((target("ssse3"))) inline bool convertBlock(__m128i v, unsigned width, char*& out,
                                                          const char*& p, std::size_t& n) {
  const __m128i contTop = _mm_set1_epi8(-64), c1Top = _mm_set1_epi8(-96),
                leadC2 = _mm_set1_epi8(static_cast<char>(0xC2)),
                leadC3 = _mm_set1_epi8(static_cast<char>(0xC3)), low1 = _mm_set1_epi8(0x01),
                low6 = _mm_set1_epi8(0x3F), top2 = _mm_set1_epi8(static_cast<char>(0x80));
  const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
  // As signed bytes, continuation bytes are below -64, and 0x80..0x9F below -96.
  const auto cont = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, contTop)));
  const __m128i isC2 = _mm_cmpeq_epi8(v, leadC2);
  const __m128i leads = _mm_or_si128(isC2, _mm_cmpeq_epi8(v, leadC3));
  const auto lead = static_cast<unsigned>(_mm_movemask_epi8(leads));
  // A lead byte in the last place waits for the next block.
  const unsigned cut = (lead >> (width - 1)) & 1;
  const unsigned in = ((1u << width) - 1) >> cut;
  // Every byte from 0x80 on a lead byte right before its continuation byte, and no C2 before
  // 0x80..0x9F (U+0080..U+009F: most are not in the code page).
  const auto c1 = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, c1Top)));
  const auto c2 = static_cast<unsigned>(_mm_movemask_epi8(isC2));
  if (((lead | cont) & in) != (high & in) || (cont & in) != ((lead & in) << 1) ||
      (c1 & (c2 << 1) & in) != 0)
    return false;
  // Each lead byte becomes 0x80, with bit 6 from the lead byte and bits 0..5 from its
  // continuation byte; continuation bytes go.
  const __m128i bytes = _mm_or_si128(_mm_or_si128(top2, _mm_slli_epi16(_mm_and_si128(v, low1), 6)),
                                     _mm_and_si128(_mm_srli_si128(v, 1), low6));
  const __m128i merged = _mm_or_si128(_mm_and_si128(leads, bytes), _mm_andnot_si128(leads, v));
  const unsigned keep = ~cont & in;
  const Compaction& lo = kCompactions[keep & 0xFF];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(merged, load16(lo.shuffle)));
  out += lo.size;
  if (width == 16) {
    const Compaction& hi = kCompactions[keep >> 8];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_shuffle_epi8(merged, _mm_add_epi8(load16(hi.shuffle), _mm_set1_epi8(8))));
    out += hi.size;
  }
  p += width - cut, n -= width - cut;
  return true;
}

}  // namespace

__attribute__((target("ssse3"))) void writeFromUtf8Blocks(char*& outAt, const char*& pAt,
                                                          std::size_t& left) {
  char* out = outAt;
  const char* p = pAt;
  std::size_t n = left;
  // Blocks of ASCII alone go the same way: a branch on them would be mispredicted all the time.
  bool taken = true;
  while (n >= 16 && taken) taken = convertBlock(load16(p), 16, out, p, n);
  if (taken && n >= 8 && n < 16)
    convertBlock(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), 8, out, p, n);
  outAt = out, pAt = p, left = n;
}

bool haveBlocks() {
  return haveSsse3();
}
#else
bool haveBlocks() {
  return false;
}
bool sameAsUtf8Blocks(const char*&, std::size_t&, const char*&, std::size_t&) {
  return true;
}
void writeFromUtf8Blocks(char*&, const char*&, std::size_t&) {}
#endif

}  // namespace deffile::latin1
