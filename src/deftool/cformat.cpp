#include "cformat.h"

#include <cstddef>

#include "deffile/ascii.h"
#include "deffile/utf8.h"

namespace deftool {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A letter of a word, as far as telling words from directives goes: an ASCII letter, or any
// byte of a character beyond ASCII.
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}

constexpr std::string_view kFlags = "-+ #0'I";
constexpr std::string_view kSizes = "hlLqjzZt";
constexpr std::string_view kConversions = "diouxXeEfFgGaAcspnm";

// Argument types, one byte each: 0 for none; the integers (and the pointers to them that %n
// takes) by their size; then the others.
constexpr std::uint8_t kNoType = 0;
constexpr std::uint8_t kSized = 1;  // + 3 * size + kind, kind 0 int, 1 unsigned int, 2 int*
constexpr std::uint8_t kDouble = 25, kLongDouble = 26, kChar = 27, kWideChar = 28, kString = 29,
                       kWideString = 30, kPointer = 31;
// The sizes of integers: none, hh, h, l, ll (also q and L), j, z (also Z), t.
int sizeIndex(std::string_view size) {
  if (size.empty()) return 0;
  if (size == "hh") return 1;
  if (size == "h") return 2;
  if (size == "l") return 3;
  if (size == "ll" || size == "q" || size == "L") return 4;
  if (size == "j") return 5;
  if (size == "z" || size == "Z") return 6;
  if (size == "t") return 7;
  return -1;
}

// Reads digits at text[i] up to a '$': the argument number, or 0 where there is none (i then
// stays where it was).
std::size_t argumentNumber(std::string_view text, std::size_t& i) {
  // The bound keeps n below a million, so it can't overflow and a huge number can't make `take`
  // grow its lists without end.
  std::size_t j = i, n = 0;
  while (j < text.size() && isDigit(text[j]) && n < 100000) n = 10 * n + (text[j++] - '0');
  // In "%5d" no '$' follows the digits, so i stays and the 5 is read again as a width.
  if (j == i || j >= text.size() || text[j] != '$' || n == 0) return 0;
  i = j + 1;
  return n;
}

// The directive from `start` to its conversion at `last`, the whole character there included, as
// valid UTF-8 for a message (a byte that starts no character is written \xHH).
std::string quoted(std::string_view text, std::size_t start, std::size_t last) {
  std::size_t end = last + 1;
  if (static_cast<unsigned char>(text[last]) >= 0x80) {
    std::size_t i = last;
    if (deffile::decodeUtf8(text, i) != deffile::kBadUtf8) end = i;
  }
  std::string out;
  for (std::size_t i = start; i < end;) {
    const std::size_t at = i;
    if (deffile::decodeUtf8(text, i) == deffile::kBadUtf8) {
      const auto b = static_cast<unsigned char>(text[at]);
      out += "\\x";
      deffile::appendHexByte(out, b);
    } else {
      out.append(text, at, i - at);
    }
  }
  return out;
}

// Whether the '%' at text[at] stands for itself by the translators' rule: flags, then a word that
// is more than a directive's size and conversion letters.
bool literalPercent(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  const std::size_t flagsStart = i;
  while (i < text.size() && kFlags.find(text[i]) != std::string_view::npos) ++i;
  if (i == flagsStart || i >= text.size() || !isLetter(text[i])) return false;
  std::size_t wordEnd = i;
  while (wordEnd < text.size() && isLetter(text[wordEnd])) ++wordEnd;
  std::size_t j = i;
  while (j < wordEnd && kSizes.find(text[j]) != std::string_view::npos) ++j;
  // A directive: its sizes and one conversion make the whole word ("% d", "%-ld").
  return !(j + 1 == wordEnd && kConversions.find(text[j]) != std::string_view::npos);
}

// Reads the directives of `text` in turn: onArgument(index, type, start, last, numbered) for each
// argument taken (from 0, with the directive's first and last byte, and whether it was taken by
// its number; unnumbered arguments come in order, one each). Returns what is wrong, or "";
// `directives` tells whether any was met.
template <typename OnArgument>
std::string scan(std::string_view text, PercentSigns percents, bool& directives,
                 OnArgument&& onArgument) {
  directives = false;
  int numbered = -1;  // unknown: a string numbers all of its arguments or none
  std::size_t next = 0;
  // Takes argument `number` (0: the next one); false when the numbering clashes.
  const auto take = [&](std::size_t number, std::uint8_t type, std::size_t start,
                        std::size_t last) {
    const int isNumbered = number != 0 ? 1 : 0;
    if (numbered != -1 && numbered != isNumbered) return false;
    numbered = isNumbered;
    return onArgument(number != 0 ? number - 1 : next++, type, start, last, number != 0);
  };
  const char* const clash = "an argument taken as two types or numbered and not";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (percents == PercentSigns::kLiteralBeforeWords && literalPercent(text, i)) continue;
    const std::size_t start = i++;
    directives = true;
    if (i < text.size() && text[i] == '%') continue;
    const std::size_t number = argumentNumber(text, i);
    while (i < text.size() && kFlags.find(text[i]) != std::string_view::npos) ++i;
    // A width or precision of '*' takes an int argument of its own.
    const auto starOrDigits = [&]() {
      if (i < text.size() && text[i] == '*') {
        ++i;
        const std::size_t n = argumentNumber(text, i);
        return take(n, kSized, start, i - 1);
      }
      while (i < text.size() && isDigit(text[i])) ++i;
      return true;
    };
    if (!starOrDigits()) return clash;
    if (i < text.size() && text[i] == '.') {
      ++i;
      if (!starOrDigits()) return clash;
    }
    const std::size_t sizeStart = i;
    while (i < text.size() && kSizes.find(text[i]) != std::string_view::npos) ++i;
    const std::string_view size = text.substr(sizeStart, i - sizeStart);
    if (i >= text.size()) return "a directive without its conversion at its end";
    const char c = text[i];
    const int sized = sizeIndex(size);
    std::uint8_t type = kNoType;
    const auto integer = [&](int kind) {
      return sized < 0 ? kNoType : static_cast<std::uint8_t>(kSized + 3 * sized + kind);
    };
    if (c == 'd' || c == 'i')
      type = integer(0);
    else if (c == 'o' || c == 'u' || c == 'x' || c == 'X')
      type = integer(1);
    else if (std::string_view("eEfFgGaA").find(c) != std::string_view::npos)
      type = size.empty() || size == "l" ? kDouble : sized == 4 ? kLongDouble : kNoType;
    else if (c == 'c')
      type = size.empty() ? kChar : size == "l" ? kWideChar : kNoType;
    else if (c == 's')
      type = size.empty() ? kString : size == "l" ? kWideString : kNoType;
    else if (c == 'p')
      type = size.empty() ? kPointer : kNoType;
    else if (c == 'n')
      type = integer(2);
    else if (c == 'm' && size.empty())
      continue;  // glibc's error text: no argument
    if (type == kNoType) return "'" + quoted(text, start, i) + "', which is no directive";
    if (!take(number, type, start, i))
      return "'" + quoted(text, start, i) + "' takes an argument that is taken otherwise";
  }
  return {};
}

// The directive that takes argument `index` of `text` (the first where several take it).
std::string directiveTaking(std::string_view text, PercentSigns percents, std::size_t index) {
  std::string out;
  bool directives = false;
  scan(text, percents, directives,
       [&](std::size_t k, std::uint8_t, std::size_t start, std::size_t last, bool) {
         if (k == index && out.empty()) out = quoted(text, start, last);
         return true;
       });
  return out;
}

}  // namespace

CFormat readCFormat(std::string_view text, PercentSigns percents) {
  CFormat f;
  std::vector<std::uint8_t> types;
  f.fault = scan(text, percents, f.directives,
                 [&](std::size_t index, std::uint8_t type, std::size_t, std::size_t, bool) {
                   // Argument numbers stop at 100,000, and each unnumbered one takes a directive
                   // of the text: the array stays within the text's size.
                   if (index >= types.size()) types.resize(index + 1, kNoType);
                   if (types[index] != kNoType && types[index] != type) return false;
                   types[index] = type;
                   return true;
                 });
  if (!f.fault.empty()) return f;
  for (std::size_t k = 0; k < types.size(); ++k)
    if (types[k] == kNoType) {
      f.fault = "no directive takes argument " + std::to_string(k + 1);
      return f;
    }
  f.valid = true;
  f.types = std::move(types);
  return f;
}

bool isCFormat(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return false;
  const CFormat f = readCFormat(text);
  return f.valid && f.directives;
}

std::string compareCFormat(std::string_view sourceText, const CFormat& source,
                           std::string_view translation) {
  // Unnumbered arguments are compared with the source's as they come, so that a translation of
  // millions of directives keeps nothing of its own; numbered ones (at most 100,000) are kept.
  std::vector<std::uint8_t> numbered;
  std::size_t count = 0, mismatch = SIZE_MAX;  // the first argument of another type
  bool directives = false, isNumbered = false;
  std::string fault = scan(
      translation, PercentSigns::kDirectives, directives,
      [&](std::size_t index, std::uint8_t type, std::size_t, std::size_t, bool byNumber) {
        if (!byNumber) {
          if (index < source.types.size() && source.types[index] != type && mismatch == SIZE_MAX)
            mismatch = index;
          count = index + 1;
          return true;
        }
        isNumbered = true;
        if (index >= numbered.size()) numbered.resize(index + 1, kNoType);
        if (numbered[index] != kNoType && numbered[index] != type) return false;
        numbered[index] = type;
        return true;
      });
  if (fault.empty() && isNumbered) {
    for (std::size_t k = 0; k < numbered.size(); ++k)
      if (numbered[k] == kNoType) {
        fault = "no directive takes argument " + std::to_string(k + 1);
        break;
      }
  }
  if (!fault.empty()) {
    std::string wrong = "is no valid format string: " + fault;
    // A percent sign the translator meant as one.
    if (fault.find("which is no directive") != std::string::npos)
      wrong += " (a percent sign is written %% in a format string)";
    return wrong;
  }
  const auto theirs = [&](std::size_t k) {
    return directiveTaking(translation, PercentSigns::kDirectives, k);
  };
  const auto ours = [&](std::size_t k) {
    return directiveTaking(sourceText, PercentSigns::kLiteralBeforeWords, k);
  };
  if (isNumbered) {
    count = numbered.size();
    mismatch = SIZE_MAX;
    for (std::size_t k = 0; k < std::min(count, source.types.size()) && mismatch == SIZE_MAX; ++k)
      if (numbered[k] != source.types[k]) mismatch = k;
  }
  if (mismatch != SIZE_MAX)
    return "has '" + theirs(mismatch) + "' where the source has '" + ours(mismatch) +
           "' for argument " + std::to_string(mismatch + 1);
  const std::size_t n = std::min(count, source.types.size());
  if (count < source.types.size())
    return "lacks argument " + std::to_string(n + 1) + " ('" + ours(n) + "' in the source)";
  if (count > source.types.size())
    return "takes argument " + std::to_string(n + 1) + " ('" + theirs(n) +
           "'), which the source lacks";
  return {};
}

}  // namespace deftool
