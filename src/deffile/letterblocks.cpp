#include "letterblocks.h"

#include <array>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KARVO_SSSE3_BLOCKS 1
#endif

namespace deffile::letters {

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

// The run's numbers in every byte of a register.
struct RunConstants {
  __m128i first;      // the run's first byte
  __m128i shiftLow;   // the shift's low six bits
  __m128i shiftHigh;  // the rest of it, counted in 64s
  __m128i leadBase;   // 0xC0 + shiftHigh
  __m128i leadLow;    // the lead bytes of the run's characters: leadLow..leadLow + leadSpan
  __m128i leadSpan;
};

__attribute__((target("ssse3"))) inline RunConstants constantsOf(const Run& run) {
  const auto byte = [](unsigned v) { return _mm_set1_epi8(static_cast<char>(v & 0xFF)); };
  const unsigned firstLead = (run.first + run.shift) >> 6, lastLead = (0xFFu + run.shift) >> 6;
  return {byte(run.first),         byte(run.shift & 0x3Fu),
          byte(run.shift >> 6u),   byte(0xC0u + (run.shift >> 6u)),
          byte(0xC0u | firstLead), byte(lastLead - firstLead)};
}

// The UTF-8 form of the code page bytes that `e` places (ASCII and the run): a lead byte and a
// continuation byte from each byte of the run, its character being the byte plus the shift.
__attribute__((target("ssse3"))) inline __m128i utf8Form(__m128i placed, const Expansion& e,
                                                         const RunConstants& k) {
  const __m128i lead = load16(e.lead);
  const __m128i cont = _mm_slli_si128(lead, 1);  // the place behind each lead byte
  const __m128i low6 = _mm_set1_epi8(0x3F);
  // The low six bits of the character, and the carry out of them.
  const __m128i sum = _mm_add_epi8(_mm_and_si128(placed, low6), k.shiftLow);
  const __m128i contBytes =
      _mm_or_si128(_mm_set1_epi8(static_cast<char>(0x80)), _mm_and_si128(sum, low6));
  const __m128i top2 = _mm_and_si128(_mm_srli_epi16(placed, 6), _mm_set1_epi8(0x03));
  const __m128i carry = _mm_and_si128(_mm_srli_epi16(sum, 6), _mm_set1_epi8(0x01));
  const __m128i leadBytes = _mm_add_epi8(k.leadBase, _mm_add_epi8(top2, carry));
  return _mm_or_si128(_mm_or_si128(_mm_and_si128(lead, leadBytes), _mm_and_si128(cont, contBytes)),
                      _mm_andnot_si128(_mm_or_si128(lead, cont), placed));
}

// Whether the UTF-8 at `b` starts with the forms of the bytes of `s` that `e` places, counted
// from byte `from` of `s`.
__attribute__((target("ssse3"))) inline bool sameForm(__m128i s, const Expansion& e, __m128i from,
                                                      const char* b, const RunConstants& k) {
  const __m128i form = utf8Form(_mm_shuffle_epi8(s, _mm_add_epi8(load16(e.shuffle), from)), e, k);
  return (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(form, load16(b)))) | e.rest) ==
         0xFFFF;
}

}  // namespace

__attribute__((target("ssse3"))) bool sameAsUtf8Blocks(const Run& run, const char*& aAt,
                                                       std::size_t& aLeft, const char*& bAt,
                                                       std::size_t& bLeft) {
  const RunConstants k = constantsOf(run);
  const char* a = aAt;
  const char* b = bAt;
  std::size_t n = aLeft, m = bLeft;
  const __m128i eight = _mm_set1_epi8(8);
  // As signed bytes, those from 0x80 up to the run's first are below it, and no others.
  const auto outsideRun = [&](__m128i s) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(s, k.first)));
  };
  bool differ = false;
  while (n >= 16 && m >= 16) {
    const __m128i s = load16(a);
    if (outsideRun(s) != 0) break;
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(s));
    const Expansion& lo = kExpansions[high & 0xFF];
    const Expansion& hi = kExpansions[high >> 8];
    if (m < lo.size + 16) break;
    if (!sameForm(s, lo, _mm_setzero_si128(), b, k)) {
      differ = true;
      break;
    }
    b += lo.size, m -= lo.size;
    if (!sameForm(s, hi, eight, b, k)) {
      differ = true;
      break;
    }
    a += 16, n -= 16;
    b += hi.size, m -= hi.size;
  }
  if (!differ && n >= 8 && n < 16 && m >= 16) {
    const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    if ((outsideRun(s) & 0xFF) == 0) {
      const Expansion& lo = kExpansions[static_cast<unsigned>(_mm_movemask_epi8(s))];
      if (!sameForm(s, lo, _mm_setzero_si128(), b, k)) {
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
// but ASCII and the two-byte forms of the run's characters.
__attribute__((target("ssse3"))) inline bool convertBlock(__m128i v, unsigned width, char*& out,
                                                          const char*& p, std::size_t& n,
                                                          const RunConstants& k) {
  const __m128i low5 = _mm_set1_epi8(0x1F), low6 = _mm_set1_epi8(0x3F);
  const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
  // As signed bytes, continuation bytes are below -64.
  const auto cont = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
  const __m128i fromLow = _mm_sub_epi8(v, k.leadLow);
  const __m128i leads = _mm_cmpeq_epi8(_mm_min_epu8(fromLow, k.leadSpan), fromLow);
  const auto lead = static_cast<unsigned>(_mm_movemask_epi8(leads));
  // A lead byte in the last place waits for the next block.
  const unsigned cut = (lead >> (width - 1)) & 1;
  const unsigned in = ((1u << width) - 1) >> cut;
  // Every byte from 0x80 on a lead byte right before its continuation byte.
  if (((lead | cont) & in) != (high & in) || (cont & in) != ((lead & in) << 1)) return false;
  // Each lead byte becomes its character less the shift: the low six bits from its continuation
  // byte (with a borrow), the top two from the lead byte. That must be a byte of the run.
  const __m128i lowPart = _mm_sub_epi8(_mm_and_si128(_mm_srli_si128(v, 1), low6), k.shiftLow);
  const __m128i borrow = _mm_and_si128(_mm_srli_epi16(lowPart, 7), _mm_set1_epi8(0x01));
  const __m128i top =
      _mm_sub_epi8(_mm_sub_epi8(_mm_and_si128(v, low5), k.shiftHigh), borrow);  // 2 or 3
  const __m128i bytes =
      _mm_or_si128(_mm_and_si128(_mm_slli_epi16(top, 6), _mm_set1_epi8(static_cast<char>(0xC0))),
                   _mm_and_si128(lowPart, low6));
  const __m128i inRun =
      _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(top, _mm_set1_epi8(static_cast<char>(0xFE))),
                                   _mm_set1_epi8(0x02)),
                    _mm_cmpeq_epi8(_mm_max_epu8(bytes, k.first), bytes));
  if ((static_cast<unsigned>(_mm_movemask_epi8(inRun)) & lead & in) != (lead & in)) return false;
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

__attribute__((target("ssse3"))) void writeFromUtf8Blocks(const Run& run, char*& outAt,
                                                          const char*& pAt, std::size_t& left) {
  const RunConstants k = constantsOf(run);
  char* out = outAt;
  const char* p = pAt;
  std::size_t n = left;
  // Blocks of ASCII alone go the same way: a branch on them would be mispredicted all the time.
  bool taken = true;
  while (n >= 16 && taken) taken = convertBlock(load16(p), 16, out, p, n, k);
  if (taken && n >= 8 && n < 16)
    convertBlock(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), 8, out, p, n, k);
  outAt = out, pAt = p, left = n;
}

bool haveBlocks() {
  return haveSsse3();
}
#else
bool haveBlocks() {
  return false;
}
bool sameAsUtf8Blocks(const Run&, const char*&, std::size_t&, const char*&, std::size_t&) {
  return true;
}
void writeFromUtf8Blocks(const Run&, char*&, const char*&, std::size_t&) {}
#endif

}  // namespace deffile::letters
