#include "codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KARVO_SSSE3_BLOCKS 1
#endif

#include "errors.h"

namespace deffile {

namespace {

// 0x80..0x9F; every other byte is the character of the same number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct Reverse {
  char16_t character;
  unsigned char byte;
};

// kHigh by character, for the way back.
constexpr std::array<Reverse, 32> kReverse = [] {
  std::array<Reverse, 32> r{};
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    r[i] = {kHigh[i], static_cast<unsigned char>(0x80 + i)};
  std::sort(r.begin(), r.end(),
            [](const Reverse& a, const Reverse& b) { return a.character < b.character; });
  return r;
}();

// The UTF-8 form of every byte: up to three bytes and their count.
struct Utf8Form {
  char bytes[3];
  unsigned char size;
};

constexpr std::array<Utf8Form, 256> kUtf8 = [] {
  std::array<Utf8Form, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const char32_t c = b >= 0x80 && b < 0xA0 ? kHigh[static_cast<std::size_t>(b - 0x80)]
                                             : static_cast<char32_t>(b);
    Utf8Form& f = t[static_cast<std::size_t>(b)];
    if (c < 0x80) {
      f = {{static_cast<char>(c), 0, 0}, 1};
    } else if (c < 0x800) {
      f = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
    } else {
      f = {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))},
           3};
    }
  }
  return t;
}();

// The length of the run of ASCII bytes at the start of [p, p + n).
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

// The character of the well-formed two-byte sequence at p (with two bytes there), else 0.
inline char32_t twoByteCharacter(const char* p) {
  const auto b0 = static_cast<unsigned char>(p[0]), b1 = static_cast<unsigned char>(p[1]);
  if (b0 < 0xC2 || b0 > 0xDF || (b1 & 0xC0) != 0x80) return 0;
  return static_cast<char32_t>((b0 & 0x1Fu) << 6 | (b1 & 0x3Fu));
}

// Whether the UTF-8 at `b` (m bytes) starts with the form of code page byte `c`; moves past it.
inline bool matchForm(unsigned char c, const char*& b, std::size_t& m) {
  const Utf8Form& f = kUtf8[c];
  if (m < f.size || b[0] != f.bytes[0] ||
      (f.size > 1 && (b[1] != f.bytes[1] || (f.size == 3 && b[2] != f.bytes[2]))))
    return false;
  b += f.size;
  m -= f.size;
  return true;
}

#if defined(KARVO_SSSE3_BLOCKS)
// Texts of Western languages mix ASCII with Latin-1 letters (0xA0..0xFF), each two bytes in
// UTF-8: C2 or C3, then a continuation byte. Where the processor has SSSE3, blocks of such
// characters are converted with shuffles, eight code page bytes or sixteen UTF-8 bytes at a time,
// rather than a character at a time; blocks holding anything else go the slow way.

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

// sameAsUtf8 over blocks of sixteen code page bytes of ASCII and 0xA0..0xFF, then one of eight,
// while the UTF-8 holds enough bytes for them; false as soon as they differ. Moves both past what
// it compared.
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

// writeFromUtf8 over blocks of sixteen UTF-8 bytes, then one of eight, holding ASCII and the
// two-byte forms of U+00A0..U+00FF only; stops at any other block. Moves both past what it wrote.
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
#endif

// At least four hex digits, as characters are named: 000A, 03A9, 1F600.
std::string hex4(char32_t c) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (int shift = 20; shift >= 0; shift -= 4)
    if (shift < 16 || (c >> shift) != 0) out += digits[(c >> shift) & 15];
  return out;
}

}  // namespace

char32_t toUnicode(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80u] : byte;
}

int fromUnicode(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
    return static_cast<int>(character);
  if (character > 0xFFFF) return -1;
  const auto it = std::lower_bound(
      kReverse.begin(), kReverse.end(), character,
      [](const Reverse& r, char32_t c) { return static_cast<char32_t>(r.character) < c; });
  return it != kReverse.end() && it->character == character ? it->byte : -1;
}

void appendUtf8(std::string& out, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  while (n > 0) {
    const std::size_t run = asciiRun(p, n);
    out.append(p, run);
    p += run;
    n -= run;
    for (; n > 0 && static_cast<unsigned char>(*p) >= 0x80; ++p, --n) {
      const Utf8Form& f = kUtf8[static_cast<unsigned char>(*p)];
      out.append(f.bytes, f.size);
    }
  }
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

bool sameAsUtf8(std::string_view bytes, std::string_view utf8) {
  if (utf8.size() < bytes.size()) return false;
  const char* a = bytes.data();
  const char* b = utf8.data();
  std::size_t n = bytes.size(), m = utf8.size();
#if defined(KARVO_SSSE3_BLOCKS)
  const bool blocks = haveSsse3();
#endif
  while (n > 0) {
#if defined(KARVO_SSSE3_BLOCKS)
    if (blocks && n >= 8 && m >= 16) {
      if (!sameAsUtf8Blocks(a, n, b, m)) return false;
      if (n == 0) break;
    }
#endif
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the first that differs or is not ASCII.
    if (n >= 16 && m >= 16) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
      const auto stop = static_cast<unsigned>((_mm_movemask_epi8(_mm_cmpeq_epi8(va, vb)) ^ 0xFFFF) |
                                              _mm_movemask_epi8(va));
      if (stop == 0) {
        a += 16, b += 16, n -= 16, m -= 16;
        continue;
      }
      const auto k = static_cast<std::size_t>(__builtin_ctz(stop));
      a += k, b += k, n -= k, m -= k;
    }
#endif
    if (!matchForm(static_cast<unsigned char>(*a), b, m)) return false;
    ++a, --n;
  }
  return m == 0;
}

bool writeFromUtf8(char*& out, std::string_view utf8, Utf8Fault& fault) {
  const char* p = utf8.data();
  std::size_t n = utf8.size();
#if defined(KARVO_SSSE3_BLOCKS)
  const bool blocks = haveSsse3();
#endif
  while (n > 0) {
#if defined(KARVO_SSSE3_BLOCKS)
    if (blocks && n >= 8) {
      writeFromUtf8Blocks(out, p, n);
      if (n == 0) break;
    }
#endif
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the first that is not ASCII; the output has room for them
    // as long as the input does, since no character takes less than a byte.
    if (n >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
      const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
      if (high == 0) {
        p += 16, out += 16, n -= 16;
        continue;
      }
      const auto k = static_cast<std::size_t>(__builtin_ctz(high));
      p += k, out += k, n -= k;
    }
#endif
    if (static_cast<unsigned char>(*p) < 0x80) {
      *out++ = *p++;
      --n;
      continue;
    }
    // Latin-1 letters come as two bytes and are their own byte.
    if (n >= 2) {
      const char32_t c = twoByteCharacter(p);
      if (c >= 0xA0 && c <= 0xFF) {
        *out++ = static_cast<char>(c);
        p += 2, n -= 2;
        continue;
      }
    }
    std::size_t i = static_cast<std::size_t>(p - utf8.data());
    const std::size_t start = i;
    const char32_t c = decodeUtf8(utf8, i);
    const int b = c == kBadUtf8 ? -1 : fromUnicode(c);
    if (b < 0) {
      fault = {start, c};
      return false;
    }
    *out++ = static_cast<char>(b);
    p = utf8.data() + i;
    n = utf8.size() - i;
  }
  return true;
}

bool appendFromUtf8(std::string& out, std::string_view utf8, Utf8Fault& fault) {
  const std::size_t old = out.size();
  out.resize(old + utf8.size());  // a character is at least one byte
  char* end = out.data() + old;
  const bool ok = writeFromUtf8(end, utf8, fault);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return ok;
}

std::string fromUtf8(std::string_view utf8) {
  std::string out;
  Utf8Fault fault;
  if (!appendFromUtf8(out, utf8, fault)) throw EConvertError(describeFault(fault));
  return out;
}

std::string describeCharacter(char32_t character) {
  const std::string code = "U+" + hex4(character);
  // Control characters and the undefined bytes' stand-ins show nothing useful.
  if (character < 0x20 || (character >= 0x7F && character < 0xA0)) return code;
  std::string shown;
  if (character < 0x80) {
    shown = static_cast<char>(character);
  } else {
    // Encode it directly: it may be a character the code page lacks.
    char32_t c = character;
    if (c < 0x800) {
      shown += static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      shown += static_cast<char>(0xE0 | (c >> 12));
      shown += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      shown += static_cast<char>(0xF0 | (c >> 18));
      shown += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      shown += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    shown += static_cast<char>(0x80 | (c & 0x3F));
  }
  return "'" + shown + "' (" + code + ")";
}

std::string describeFault(const Utf8Fault& fault) {
  if (fault.character == kBadUtf8) return "malformed UTF-8 at byte " + std::to_string(fault.at);
  return describeCharacter(fault.character) + " is not in the code page";
}

}  // namespace deffile
