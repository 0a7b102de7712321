// The system's converter on Windows' own (MultiByteToWideChar, WideCharToMultiByte): what the
// other systems read from glibc's iconv.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <utility>

#include "deffile/errors.h"
#include "systemcodepage.h"

namespace deffile {

namespace {

// The one character of `n` bytes (a byte or a pair), or kNoCharacter where they are none or
// more than one.
char32_t decode(UINT codePage, const char* bytes, int n) {
  wchar_t out[4];
  const int units = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, n, out, 4);
  if (units == 1 && !(out[0] >= 0xD800 && out[0] <= 0xDFFF)) return out[0];
  if (units == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF)
    return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (out[1] - 0xDC00);
  return kNoCharacter;
}

int toUtf16(char32_t c, wchar_t* out) {
  if (c < 0x10000) {
    out[0] = static_cast<wchar_t>(c);
    return 1;
  }
  out[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
  out[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  return 2;
}

// The bytes Windows writes for `units`, only where every character has its own bytes (no
// stand-in default character, no "best fit" look-alike); empty otherwise.
std::string encode(UINT codePage, const wchar_t* units, int n) {
  char out[16];
  BOOL usedDefault = FALSE;
  const int bytes = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, units, n, out, sizeof out,
                                          nullptr, &usedDefault);
  if (bytes <= 0 || usedDefault) return {};
  return std::string(out, static_cast<std::size_t>(bytes));
}

// The pairs `lead` starts, into `pairs`. Trail bytes are 0x40 and up in every double-byte code
// page.
void decodePairs(UINT codePage, int lead, std::vector<char32_t>& pairs) {
  for (int trail = 0x40; trail < 256; ++trail) {
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    pairs[static_cast<std::size_t>((lead - 0x80) * 256 + trail)] = decode(codePage, pair, 2);
  }
}

// Whether `bytes` read back are the text `decomposed` (canonically decomposed): marks of the same
// class composed in another order would be another text.
bool sameText(UINT codePage, const std::string& bytes, const wchar_t* decomposed, int n) {
  wchar_t text[8], back[16];
  const int units = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                          static_cast<int>(bytes.size()), text, 8);
  const int size = units > 0 ? ::NormalizeString(NormalizationD, text, units, back, 16) : 0;
  return size > 0 && std::equal(back, back + size, decomposed, decomposed + n);
}

// What the code page writes for `c`, which no byte or pair gives: a canonical equivalent whose
// characters it has, as windows-1258 writes Vietnamese (a letter with as many of its marks as
// the code page has it with, then the others as combining marks) and windows-1255 pointed
// Hebrew; empty where there is none.
std::string equivalent(UINT codePage, char32_t c) {
  wchar_t units[2];
  const int n = toUtf16(c, units);
  wchar_t parts[8];
  const int got = ::NormalizeString(NormalizationD, units, n, parts, 8);
  if (got <= 0 || std::equal(parts, parts + got, units, units + n)) return {};
  // The letter with a choice of its marks composed, the most marks first, then each other mark
  // alone, in their order.
  const int marks = got - 1;
  if (marks > 4) return {};
  std::string best;
  int bestComposed = -1;
  for (unsigned chosen = 0; chosen < 1u << marks; ++chosen) {
    const int composedMarks = std::popcount(chosen);
    if (composedMarks <= bestComposed) continue;
    wchar_t head[8] = {parts[0]};
    int length = 1;
    for (int i = 0; i < marks; ++i)
      if (chosen >> i & 1) head[length++] = parts[1 + i];
    wchar_t composed[8];
    const int size = ::NormalizeString(NormalizationC, head, length, composed, 8);
    std::string bytes = size > 0 ? encode(codePage, composed, size) : std::string();
    for (int i = 0; i < marks && !bytes.empty(); ++i) {
      if (chosen >> i & 1) continue;
      const std::string mark = encode(codePage, parts + 1 + i, 1);
      bytes = mark.empty() ? std::string() : bytes + mark;
    }
    if (!bytes.empty() && sameText(codePage, bytes, parts, got)) {
      best = std::move(bytes);
      bestComposed = composedMarks;
    }
  }
  return best;
}

}  // namespace

struct SystemConverter::System {
  UINT codePage;
};

SystemConverter::SystemConverter(int number)
    : system_(std::make_unique<System>(static_cast<UINT>(number))) {
  if (!::IsValidCodePage(system_->codePage))
    throw Exception("The system has no converter for code page " + std::to_string(number));
}

SystemConverter::~SystemConverter() = default;

char32_t SystemConverter::readByte(int b, bool& lead) {
  const char byte = static_cast<char>(b);
  lead = b >= 0x80 && ::IsDBCSLeadByteEx(system_->codePage, static_cast<BYTE>(b));
  return lead ? kNoCharacter : decode(system_->codePage, &byte, 1);
}

void SystemConverter::readPairs(int lead, std::vector<char32_t>& pairs) {
  decodePairs(system_->codePage, lead, pairs);
}

// The character's own bytes, else a canonical equivalent the code page has.
std::string SystemConverter::write(char32_t c) {
  wchar_t units[2];
  std::string bytes = encode(system_->codePage, units, toUtf16(c, units));
  return bytes.empty() ? equivalent(system_->codePage, c) : bytes;
}

}  // namespace deffile
