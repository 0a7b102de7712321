#include "codepage.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "errors.h"
#include "latin1blocks.h"
#include "systemcodepage.h"

namespace deffile {

namespace {

constexpr int kCodePages[] = {874,  1250, 1251, 1252, 1253, 1254, 1255,
                              1256, 1257, 1258, 932,  936,  949,  950};

bool isCodePage(int number) {
  return std::find(std::begin(kCodePages), std::end(kCodePages), number) != std::end(kCodePages);
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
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
  }
  if (t.doubleByte) {
    t.pairChar.assign(sys.pairs.size(), kNotAPair);
    for (std::size_t at = 0; at < sys.pairs.size(); ++at) {
      const char32_t c = sys.pairs[at];
      if (c == kNoCharacter || c == kNotAPair || !showable(c) || !sys.leads[0x80 + (at >> 8)])
        continue;
      t.pairChar[at] = own[256 + at] ? c : kTwin;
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
  }

  t.asciiBelow80 = true;
  for (char32_t c = 0; c < 0x80; ++c)
    if (t.byteChar[c] != c || encoding(c) != packed(std::string(1, static_cast<char>(c))))
      t.asciiBelow80 = false;
  t.latin1Above9F = t.asciiBelow80 && !t.doubleByte;
  for (char32_t c = 0xA0; c < 0x100; ++c)
    if (t.byteChar[c] != c || encoding(c) != packed(std::string(1, static_cast<char>(c))))
      t.latin1Above9F = false;
}

// --- Bytes to Unicode ---------------------------------------------------------------------------

void CodePage::appendUtf8(std::string& out, std::string_view bytes) const {
  const Tables& t = *t_;
  if (t.doubleByte || !t.asciiBelow80) {
    appendUtf8Slowly(out, bytes);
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

void CodePage::appendUtf8Slowly(std::string& out, std::string_view bytes) const {
  const std::size_t old = out.size();
  out.resize(old + 4 * bytes.size());
  char* o = out.data() + old;
  forEachCharacter(bytes, [&](char32_t c, std::string_view) { o += writeUtf8(o, c); });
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
  const char* a = bytes.data();
  const char* b = utf8.data();
  std::size_t n = bytes.size(), m = utf8.size();
  if (t.doubleByte || !t.asciiBelow80) {
    bool same = true;
    forEachCharacter(bytes, [&](char32_t c, std::string_view) {
      if (!same) return;
      char form[4];
      const std::size_t k = writeUtf8(form, c);
      same = m >= k && std::memcmp(form, b, k) == 0;
      b += k, m -= k;
    });
    return same && m == 0;
  }
  const bool blocks = t.latin1Above9F && latin1::haveBlocks();
  while (n > 0) {
    if (blocks && n >= 8 && m >= 16) {
      if (!latin1::sameAsUtf8Blocks(a, n, b, m)) return false;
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
    const Tables::Form& f = t.byteUtf8[static_cast<unsigned char>(*a)];
    if (m < f.size || std::memcmp(b, f.bytes, f.size) != 0) return false;
    b += f.size, m -= f.size;
    ++a, --n;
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

bool CodePage::writeFromUtf8(char*& out, std::string_view utf8, Utf8Fault& fault) const {
  const Tables& t = *t_;
  const char* p = utf8.data();
  std::size_t n = utf8.size();
  const bool ascii = t.asciiBelow80;
  const bool blocks = t.latin1Above9F && latin1::haveBlocks();
  while (n > 0) {
    if (blocks && n >= 8) {
      latin1::writeFromUtf8Blocks(out, p, n);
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
    if (ascii && static_cast<unsigned char>(*p) < 0x80) {
      *out++ = *p++;
      --n;
      continue;
    }
    // Two-byte forms (Latin, Greek, Cyrillic, Hebrew, Arabic letters) read at a glance.
    if (n >= 2) {
      if (const char32_t c = twoByteCharacter(p); c != 0) {
        if (const std::uint32_t e = t.blocks[t.blockOf[c >> 8]][c & 0xFF]; e != 0) {
          out += putEncoding(out, e);
          p += 2, n -= 2;
          continue;
        }
      }
    }
    std::size_t i = static_cast<std::size_t>(p - utf8.data());
    const std::size_t start = i;
    const char32_t c = decodeUtf8(utf8, i);
    const std::uint32_t e = c == kBadUtf8 ? 0 : encoding(c);
    if (e == 0) {
      fault = {start, c};
      return false;
    }
    out += putEncoding(out, e);
    p = utf8.data() + i;
    n = utf8.size() - i;
  }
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
