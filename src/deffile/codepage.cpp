#include "deffile/codepage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "deffile/ascii.h"
#include "deffile/errors.h"
#include "letterblocks.h"
#include "systemcodepage.h"

namespace deffile {

namespace {

constexpr int kCodePages[] = {874,  1250, 1251, 1252, 1253, 1254, 1255,
                              1256, 1257, 1258, 932,  936,  949,  950};

bool isCodePage(int number) {
  return std::find(std::begin(kCodePages), std::end(kCodePages), number) != std::end(kCodePages);
}

// How a byte or pair goes in, as CodePage::encoding() gives it.
constexpr std::uint32_t packed(std::string_view bytes) {
  std::uint32_t e = static_cast<std::uint32_t>(bytes.size()) << 24;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    e |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return e;
}

// Writes the bytes of an encoding at `out`; returns their number.
inline std::size_t putEncoding(char* out, std::uint32_t e) {
  const std::size_t n = e >> 24;
  out[0] = static_cast<char>(e);
  if (n > 1) out[1] = static_cast<char>(e >> 8);
  if (n > 2) out[2] = static_cast<char>(e >> 16);
  return n;
}

// The character of the well-formed two-byte sequence at p (with two bytes there), else 0.
inline char32_t twoByteCharacter(const char* p) {
  const auto b0 = static_cast<unsigned char>(p[0]), b1 = static_cast<unsigned char>(p[1]);
  if (b0 < 0xC2 || b0 > 0xDF || (b1 & 0xC0) != 0x80) return 0;
  return static_cast<char32_t>((b0 & 0x1Fu) << 6 | (b1 & 0x3Fu));
}

// The character of the well-formed three-byte sequence at p (with three bytes there), else 0.
inline char32_t threeByteCharacter(const char* p) {
  const auto b0 = static_cast<unsigned char>(p[0]), b1 = static_cast<unsigned char>(p[1]),
             b2 = static_cast<unsigned char>(p[2]);
  if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
  const auto c = static_cast<char32_t>((b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu));
  return c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? 0 : c;
}

// A character the system gives that a table can show: no C1 control (windows-1252 on Windows
// gives its undefined bytes as those; here they show as stand-ins alike), no surrogate, nothing
// past Unicode and nothing among the stand-ins.
bool showable(char32_t c) {
  return !(c >= 0x80 && c < 0xA0) && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) &&
         !isStandIn(c);
}

}  // namespace

const char* const kKnownCodePages = "874, 1250 to 1258, 932, 936, 949 and 950";

int codePageNumber(std::string_view name) {
  std::string digits = lowerAscii(name);
  for (std::string_view prefix : {"windows-", "cp"})
    if (digits.rfind(prefix, 0) == 0) {
      digits.erase(0, prefix.size());
      break;
    }
  if (digits.empty() || digits.size() > 4 ||
      digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0')
    return 0;
  const int number = std::stoi(digits);
  return isCodePage(number) ? number : 0;
}

std::string codePageName(int number) {
  return "windows-" + std::to_string(number);
}

// --- Building the tables ------------------------------------------------------------------------

CodePage::CodePage(int number) {
  if (!isCodePage(number))
    throw Exception("Code page " + std::to_string(number) + " is none of " + kKnownCodePages);
  auto t = std::make_shared<Tables>();
  t->number = number;
  t->name = codePageName(number);
  t_ = t;
  build(*t);
}

void CodePage::build(Tables& t) {
  const SystemCodePage sys = readSystemCodePage(t.number);
  t.doubleByte = std::find(sys.leads.begin(), sys.leads.end(), true) != sys.leads.end();

  // Every byte and pair that is a character, in byte order; then the one each character goes
  // in as: the one the system's converter writes, where several give it, else the first.
  struct Source {
    char32_t character;
    std::uint32_t bytes;
    int order;
  };
  std::vector<Source> sources;
  for (int b = 0; b < 256; ++b) {
    const char32_t c = sys.bytes[static_cast<std::size_t>(b)];
    if (c != kNoCharacter && showable(c))
      sources.push_back({c, packed(std::string(1, static_cast<char>(b))), b});
  }
  if (t.doubleByte) {
    for (std::size_t at = 0; at < sys.pairs.size(); ++at) {
      const char32_t c = sys.pairs[at];
      if (c == kNoCharacter || c == kNotAPair || !showable(c) || !sys.leads[0x80 + (at >> 8)])
        continue;
      const char pair[2] = {static_cast<char>(0x80 + (at >> 8)), static_cast<char>(at & 0xFF)};
      sources.push_back({c, packed(std::string_view(pair, 2)), 256 + static_cast<int>(at)});
    }
  }
  std::unordered_map<char32_t, std::uint32_t> written;
  for (const SystemCodePage::Write& w : sys.writes)
    // A character never takes more bytes than its UTF-8 form: a conversion from UTF-8 needs no
    // more room than its input.
    if (showable(w.character) && !w.bytes.empty() && w.bytes.size() <= 3 &&
        w.bytes.size() <= utf8Length(w.character))
      written.emplace(w.character, packed(w.bytes));

  std::vector<std::pair<char32_t, std::uint32_t>> encodings;
  std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) {
    return a.character != b.character ? a.character < b.character : a.order < b.order;
  });
  std::vector<bool> own(256 + sys.pairs.size());
  for (std::size_t i = 0; i < sources.size();) {
    std::size_t j = i;
    while (j < sources.size() && sources[j].character == sources[i].character) ++j;
    std::uint32_t chosen = sources[i].bytes;
    const auto w = written.find(sources[i].character);
    if (j - i > 1 && w != written.end())
      for (std::size_t k = i; k < j; ++k)
        if (sources[k].bytes == w->second) chosen = w->second;
    // A character never takes more bytes than its UTF-8 form (a pair that is an ASCII letter
    // has the letter's own byte besides): where it would, its bytes show as stand-ins.
    const bool fits = chosen >> 24 <= utf8Length(sources[i].character);
    if (fits) encodings.emplace_back(sources[i].character, chosen);
    for (std::size_t k = i; k < j; ++k)
      own[static_cast<std::size_t>(sources[k].order)] = fits && sources[k].bytes == chosen;
    i = j;
  }
  // What the converter writes for characters that no byte or pair gives.
  for (const auto& [c, bytes] : written) {
    const auto it =
        std::lower_bound(sources.begin(), sources.end(), c,
                         [](const Source& s, char32_t value) { return s.character < value; });
    if (it == sources.end() || it->character != c) encodings.emplace_back(c, bytes);
  }

  // Bytes to characters.
  for (int b = 0; b < 256; ++b) {
    const auto ub = static_cast<unsigned char>(b);
    char32_t c = standIn(ub);
    if (own[ub])
      c = sys.bytes[ub];
    else if (sys.leads[ub] && t.doubleByte)
      c = kLead;
    t.byteChar[ub] = c;
    Tables::Form& f = t.byteUtf8[ub];
    f.size = static_cast<std::uint8_t>(writeUtf8(f.bytes, c == kLead ? standIn(ub) : c));
    const unsigned char ones[4] = {0xFF, static_cast<unsigned char>(f.size > 1 ? 0xFF : 0),
                                   static_cast<unsigned char>(f.size > 2 ? 0xFF : 0),
                                   static_cast<unsigned char>(f.size > 3 ? 0xFF : 0)};
    std::memcpy(&f.word, f.bytes, 4);
    std::memcpy(&f.mask, ones, 4);
    f.word &= f.mask;
  }
  if (t.doubleByte) {
    t.pairChar.assign(sys.pairs.size(), kNotAPair);
    for (std::size_t at = 0; at < sys.pairs.size(); ++at) {
      const char32_t c = sys.pairs[at];
      if (c == kNoCharacter || c == kNotAPair || !showable(c) || !sys.leads[0x80 + (at >> 8)])
        continue;
      t.pairChar[at] = own[256 + at] ? c : kTwin;
    }
    t.pairUtf8.assign(t.pairChar.size(), 0);
    for (std::size_t at = 0; at < t.pairChar.size(); ++at)
      if (t.pairChar[at] != kNotAPair && t.pairChar[at] != kTwin) {
        char form[4] = {};
        writeUtf8(form, t.pairChar[at]);
        std::memcpy(&t.pairUtf8[at], form, 4);
      }
  }

  // Characters to bytes.
  t.blocks.assign(1, {});
  std::sort(encodings.begin(), encodings.end());
  for (const auto& [c, bytes] : encodings) {
    if (c > 0xFFFF) {
      t.beyondBmp.emplace_back(c, bytes);
      continue;
    }
    std::uint16_t& block = t.blockOf[c >> 8];
    if (block == 0) {
      block = static_cast<std::uint16_t>(t.blocks.size());
      t.blocks.emplace_back();
      t.blocks.back().fill(0);
    }
    t.blocks[block][c & 0xFF] = bytes;
    if (c < t.low.size()) t.low[c] = bytes;
  }

  t.asciiBelow80 = true;
  for (char32_t c = 0; c < 0x80; ++c)
    if (t.byteChar[c] != c || encoding(c) != packed(std::string(1, static_cast<char>(c))))
      t.asciiBelow80 = false;
  if (t.asciiBelow80 && !t.doubleByte) {
    const auto inRun = [&](int b) {
      const auto c = static_cast<std::int64_t>(t.byteChar[0xFF]) - (0xFF - b);
      return c >= 0x80 && c < 0x800 && t.byteChar[static_cast<std::size_t>(b)] == c &&
             encoding(static_cast<char32_t>(c)) == packed(std::string(1, static_cast<char>(b)));
    };
    int first = 0x100;
    while (first > 0x81 && inRun(first - 1)) --first;
    if (0x100 - first >= 32) {
      t.runFirst = static_cast<unsigned char>(first);
      t.runShift = static_cast<std::uint16_t>(t.byteChar[static_cast<std::size_t>(first)] -
                                              static_cast<char32_t>(first));
    }
  }
}

// --- Bytes to Unicode ---------------------------------------------------------------------------

namespace {

// The length of the UTF-8 form whose first byte is `b`.
inline std::size_t formLength(unsigned char b) {
  return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

}  // namespace

void CodePage::appendUtf8(std::string& out, std::string_view bytes) const {
  const Tables& t = *t_;
  if (t.doubleByte || !t.asciiBelow80) {
    appendPairsAsUtf8(out, bytes);
    return;
  }
  const std::size_t old = out.size();
  out.resize(old + 4 * bytes.size() + 4);
  char* o = out.data() + old;
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  while (n > 0) {
    const std::size_t run = asciiRun(p, n);
    std::memcpy(o, p, run);
    o += run, p += run, n -= run;
    for (; n > 0 && static_cast<unsigned char>(*p) >= 0x80; ++p, --n) {
      const Tables::Form& f = t.byteUtf8[static_cast<unsigned char>(*p)];
      std::memcpy(o, f.bytes, 4);
      o += f.size;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

void CodePage::appendPairsAsUtf8(std::string& out, std::string_view bytes) const {
  const Tables& t = *t_;
  const std::size_t old = out.size();
  out.resize(old + 4 * bytes.size() + 4);
  char* o = out.data() + old;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const Tables::Form& f = t.byteUtf8[p[i]];
    if (t.byteChar[p[i]] != kLead) {
      std::memcpy(o, f.bytes, 4);
      o += f.size;
      ++i;
      continue;
    }
    const std::size_t at = i + 1 < n ? static_cast<std::size_t>(p[i] - 0x80) << 8 | p[i + 1] : 0;
    const char32_t c = i + 1 < n ? t.pairChar[at] : kNotAPair;
    if (c == kNotAPair || c == kTwin) {
      // A stand-in for the lead byte; a twin's trail byte gets its own.
      std::memcpy(o, f.bytes, 4);
      o += f.size;
      if (c == kTwin) o += writeUtf8(o, standIn(p[i + 1]));
      i += c == kTwin ? 2 : 1;
      continue;
    }
    std::memcpy(o, &t.pairUtf8[at], 4);
    o += formLength(static_cast<unsigned char>(*o));
    i += 2;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

std::size_t CodePage::writeUtf16(char16_t* out, std::string_view bytes) const {
  char16_t* const start = out;
  forEachCharacter(bytes, [&](char32_t c, std::string_view) {
    if (c < 0x10000) {
      *out++ = static_cast<char16_t>(c);
    } else {
      *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  });
  return static_cast<std::size_t>(out - start);
}

bool CodePage::sameAsUtf8(std::string_view bytes, std::string_view utf8) const {
  const Tables& t = *t_;
  if (utf8.size() < bytes.size()) return false;
  if (t.doubleByte || !t.asciiBelow80) return samePairsAsUtf8(bytes, utf8);
  const char* a = bytes.data();
  const char* b = utf8.data();
  std::size_t n = bytes.size(), m = utf8.size();
  const letters::Run run{t.runFirst, t.runShift};
  const bool blocks = run.first != 0 && letters::haveBlocks();
  while (n > 0) {
    if (blocks && n >= 8 && m >= 16) {
      // Through copies: the locals' addresses are never taken (see writeFromUtf8).
      const char *a2 = a, *b2 = b;
      std::size_t n2 = n, m2 = m;
      if (!letters::sameAsUtf8Blocks(run, a2, n2, b2, m2)) return false;
      a = a2, b = b2, n = n2, m = m2;
      if (n == 0) break;
    }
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
    // Then each byte against its form, a word at a time while the UTF-8 has four bytes, up to
    // sixteen bytes before the next look for ASCII.
    for (const char* end = a + std::min<std::size_t>(n, 16); a < end; ++a, --n) {
      const Tables::Form& f = t.byteUtf8[static_cast<unsigned char>(*a)];
      if (m >= 4) {
        std::uint32_t w;
        std::memcpy(&w, b, 4);
        if ((w & f.mask) != f.word) return false;
      } else if (m < f.size || std::memcmp(b, f.bytes, f.size) != 0) {
        return false;
      }
      b += f.size, m -= f.size;
    }
  }
  return m == 0;
}

bool CodePage::samePairsAsUtf8(std::string_view bytes, std::string_view utf8) const {
  const Tables& t = *t_;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const char* b = utf8.data();
  std::size_t m = utf8.size();
  // The word of a form against the UTF-8 at b, moving past it.
  const auto same = [&](std::uint32_t word, std::size_t size) {
    if (m < size) return false;
    if (m >= 4) {
      std::uint32_t w;
      std::memcpy(&w, b, 4);
      const std::uint32_t mask = size == 4 ? 0xFFFFFFFFu : ((1u << (8 * size)) - 1);
      if (std::endian::native == std::endian::little ? (w & mask) != word
                                                     : std::memcmp(&w, &word, size) != 0)
        return false;
    } else if (std::memcmp(b, &word, size) != 0) {
      return false;
    }
    b += size, m -= size;
    return true;
  };
  static constexpr std::uint32_t kMasks[5] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};
  for (std::size_t i = 0; i < n;) {
    // The units of their own (ASCII, single bytes, pairs) with no branch on which, each form
    // compared a word at a time; a lead byte without its pair, or a twin, stops the run (their
    // pair has no form: word 0).
    if constexpr (std::endian::native == std::endian::little) {
      while (t.doubleByte && i + 1 < n && m >= 4) {
        const unsigned char c0 = p[i];
        const bool lead = t.byteChar[c0] == kLead;
        const std::size_t at = static_cast<std::size_t>(c0 & 0x7F) << 8 | p[i + 1];
        const std::uint32_t word = lead ? t.pairUtf8[at] : t.byteUtf8[c0].word;
        if (word == 0) break;
        const std::size_t size = formLength(static_cast<unsigned char>(word));
        std::uint32_t w;
        std::memcpy(&w, b, 4);
        if ((w & kMasks[size]) != word) return false;
        b += size, m -= size, i += lead ? 2 : 1;
      }
      if (i >= n) break;
    }
    const unsigned char c0 = p[i];
    if (c0 < 0x80 && t.asciiBelow80) {
      if (m == 0 || *b != static_cast<char>(c0)) return false;
      ++b, --m, ++i;
      continue;
    }
    const Tables::Form& f = t.byteUtf8[c0];
    const std::size_t at = i + 1 < n ? static_cast<std::size_t>(c0 - 0x80) << 8 | p[i + 1] : 0;
    const char32_t c = t.byteChar[c0] != kLead ? 0 : i + 1 < n ? t.pairChar[at] : kNotAPair;
    if (t.byteChar[c0] != kLead || c == kNotAPair || c == kTwin) {
      if (!same(f.word, f.size)) return false;
      if (c == kTwin) {  // the trail byte's stand-in
        char form[4];
        writeUtf8(form, standIn(p[i + 1]));
        if (m < 4 || std::memcmp(b, form, 4) != 0) return false;
        b += 4, m -= 4;
      }
      i += c == kTwin ? 2 : 1;
      continue;
    }
    const std::uint32_t word = t.pairUtf8[at];
    if (!same(word, formLength(static_cast<unsigned char>(word)))) return false;
    i += 2;
  }
  return m == 0;
}

// --- Unicode to bytes ---------------------------------------------------------------------------

std::uint32_t CodePage::encoding(char32_t c) const {
  const Tables& t = *t_;
  if (c < 0x10000) return t.blocks[t.blockOf[c >> 8]][c & 0xFF];
  if (isStandIn(c)) return 1u << 24 | (c - kStandInBase);
  const auto it =
      std::lower_bound(t.beyondBmp.begin(), t.beyondBmp.end(), std::make_pair(c, std::uint32_t{0}));
  return it != t.beyondBmp.end() && it->first == c ? it->second : 0;
}

std::size_t CodePage::encode(char32_t c, char* out) const {
  const std::uint32_t e = encoding(c);
  return e == 0 ? 0 : putEncoding(out, e);
}

bool CodePage::writeFromUtf8(char*& outAt, std::string_view utf8, Utf8Fault& fault) const {
  const Tables& t = *t_;
  // Where the loop writes, what is left and where it reads are locals whose address is never
  // taken: bytes written through `out` could otherwise be the caller's pointer or the count, and
  // each would be read again from memory after every byte.
  char* out = outAt;
  const char* p = utf8.data();
  std::size_t n = utf8.size();
  const bool ascii = t.asciiBelow80;
  const letters::Run run{t.runFirst, t.runShift};
  const bool blocks = run.first != 0 && letters::haveBlocks();
  while (n > 0) {
    if (blocks && n >= 8) {
      char* o = out;
      const char* q = p;
      std::size_t left = n;
      letters::writeFromUtf8Blocks(run, o, q, left);
      out = o, p = q, n = left;
      if (n == 0) break;
    }
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the first that is not ASCII; the output has room for them
    // as long as the input does, since no character takes less than a byte.
    if (ascii && n >= 16) {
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
    if (!t.doubleByte) {
      // Then ASCII and the two-byte forms of characters that are one byte each (Cyrillic, Greek,
      // Hebrew, Arabic letters and the spaces between them) with no branch on which is which.
      // Anything else stops the run.
      while (n >= 2) {
        const auto b0 = static_cast<unsigned char>(p[0]), b1 = static_cast<unsigned char>(p[1]);
        const bool one = b0 < 0x80;
        const std::uint32_t e = t.low[one ? b0 : (b0 & 0x1Fu) << 6 | (b1 & 0x3Fu)];
        const bool twoByteForm = static_cast<unsigned>(b0 - 0xC2) < 30u && (b1 & 0xC0) == 0x80;
        if (!(one || twoByteForm) || e >> 24 != 1) break;
        *out++ = static_cast<char>(e);
        const std::size_t size = one ? 1 : 2;
        p += size, n -= size;
      }
    } else {
      // Then the forms of one to three bytes (the Basic Multilingual Plane: letters of every
      // script and the spaces between them) with no branch on their length: in a text of letters
      // and spaces the lengths alternate too often for a guess to pay. A malformed form, one of
      // four bytes or a character the code page lacks stops the run.
      while (n >= 3) {
        const auto b0 = static_cast<unsigned char>(p[0]), b1 = static_cast<unsigned char>(p[1]),
                   b2 = static_cast<unsigned char>(p[2]);
        const unsigned length = 1u + (b0 >= 0xC0) + (b0 >= 0xE0);
        const char32_t c = length == 1   ? b0
                           : length == 2 ? (b0 & 0x1Fu) << 6 | (b1 & 0x3Fu)
                                         : (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
        const std::uint32_t e = t.blocks[t.blockOf[c >> 8]][c & 0xFF];
        const bool wellFormed = (b0 < 0x80) | ((b0 - 0xC2u) < 30u && (b1 & 0xC0) == 0x80) |
                                ((b0 & 0xF0) == 0xE0 && (b1 & 0xC0) == 0x80 &&
                                 (b2 & 0xC0) == 0x80 && c >= 0x800 && (c < 0xD800 || c > 0xDFFF));
        if (!wellFormed || e == 0) break;
        out[0] = static_cast<char>(e);
        out[1] = static_cast<char>(e >> 8);
        out[2] = static_cast<char>(e >> 16);
        out += e >> 24;
        p += length, n -= length;
      }
    }
    // Then a character at a time, up to sixteen bytes before the next look for ASCII.
    for (const char* end = p + std::min<std::size_t>(n, 16); p < end;) {
      const auto b0 = static_cast<unsigned char>(*p);
      if (ascii && b0 < 0x80) {
        *out++ = *p++;
        --n;
        continue;
      }
      // Two-byte forms (Latin, Greek, Cyrillic, Hebrew, Arabic letters) and three-byte ones
      // (the rest of the Basic Multilingual Plane: kana, kanji, hangul) read at a glance.
      std::uint32_t e = 0;
      std::size_t size = 0;
      if (n >= 2) {
        if (const char32_t c = twoByteCharacter(p); c != 0) {
          e = t.low[c];
          size = 2;
        } else if (n >= 3) {
          if (const char32_t c3 = threeByteCharacter(p); c3 != 0) {
            e = t.blocks[t.blockOf[c3 >> 8]][c3 & 0xFF];
            size = 3;
          }
        }
      }
      if (e == 0) {
        std::size_t i = static_cast<std::size_t>(p - utf8.data());
        const std::size_t start = i;
        const char32_t c = decodeUtf8(utf8, i);
        e = c == kBadUtf8 ? 0 : encoding(c);
        if (e == 0) {
          fault = {start, c};
          outAt = out;
          return false;
        }
        size = i - start;
      }
      out += putEncoding(out, e);
      p += size, n -= size;
    }
  }
  outAt = out;
  return true;
}

bool CodePage::appendFromUtf8(std::string& out, std::string_view utf8, Utf8Fault& fault) const {
  const std::size_t old = out.size();
  out.resize(old + utf8.size());  // a character takes no more bytes than its UTF-8 form
  char* end = out.data() + old;
  const bool ok = writeFromUtf8(end, utf8, fault);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return ok;
}

std::string CodePage::fromUtf8(std::string_view utf8) const {
  std::string out;
  Utf8Fault fault;
  if (!appendFromUtf8(out, utf8, fault)) throw EConvertError(describeFault(fault));
  return out;
}

std::string CodePage::fromUtf16(std::u16string_view text, bool* exact) const {
  std::string out;
  out.reserve(text.size());
  bool lost = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    const std::uint32_t e = c >= 0xD800 && c <= 0xDFFF ? 0 : encoding(c);
    if (e == 0) {
      out += '?';
      lost = true;
      continue;
    }
    char bytes[3];
    out.append(bytes, putEncoding(bytes, e));
  }
  if (exact) *exact = !lost;
  return out;
}

std::string CodePage::describeFault(const Utf8Fault& fault) const {
  if (fault.character == kBadUtf8) return "malformed UTF-8 at byte " + std::to_string(fault.at);
  return describeCharacter(fault.character) + " is not in " + name();
}

}  // namespace deffile
