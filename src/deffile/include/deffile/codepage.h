// The code page of a table's texts, to and from Unicode. A table holds bytes in the code page of
// its translator's language, as Windows picks the ANSI code page of a user's language: a single-
// byte one (windows-874, windows-1250 to windows-1258) or a double-byte one (windows-932, 936,
// 949, 950), where a lead byte and the trail byte after it are one character.
//
// Every byte string converts to a text and back to the same bytes. A byte the code page leaves
// undefined, a lead byte without a trail byte it pairs with, and each byte of a pair whose
// character the code page writes as another pair, show as a stand-in: a character of the private
// use area, U+100000 plus the byte, which converts back to that byte. Texts are converted whole,
// never a byte at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "utf8.h"

namespace deffile {

// The number of a code page named by its number ("1251"), "cpNNNN" or "windows-NNNN" (in any
// case), or 0 for a name that is none of the code pages a table can be in.
int codePageNumber(std::string_view name);
// "windows-1251".
std::string codePageName(int number);
// The code pages a table can be in, for messages: "874, 1250 to 1258, 932, 936, 949 and 950".
extern const char* const kKnownCodePages;

// The stand-in of a byte that is no character of its own, and the way back. Byte 0 is always
// the character U+0000, so no stand-in gives it (a text never holds one).
inline constexpr char32_t kStandInBase = 0x100000;
inline constexpr char32_t standIn(unsigned char byte) {
  return kStandInBase + byte;
}
inline constexpr bool isStandIn(char32_t c) {
  return c > kStandInBase && c <= kStandInBase + 0xFF;
}

// Why a UTF-8 text has no code page form: the byte offset and the character at fault
// (kBadUtf8 for malformed UTF-8).
struct Utf8Fault {
  std::size_t at = 0;
  char32_t character = 0;
};

class CodePage {
 public:
  // Code page `number` (see codePageNumber()), its tables built from the system's converter.
  // Raises Exception for a number that is none of them, or one the system can't convert.
  explicit CodePage(int number);

  int number() const { return t_->number; }
  const std::string& name() const { return t_->name; }
  bool isDoubleByte() const { return t_->doubleByte; }

  // --- Bytes to Unicode -------------------------------------------------------------------
  // Appends `bytes` as UTF-8 (at most four bytes each).
  void appendUtf8(std::string& out, std::string_view bytes) const;
  std::string toUtf8(std::string_view bytes) const {
    std::string out;
    appendUtf8(out, bytes);
    return out;
  }
  // Writes `bytes` as UTF-16 at `out`, which has room for two units a byte; returns the units.
  std::size_t writeUtf16(char16_t* out, std::string_view bytes) const;
  // Calls f(character, piece) for each character of `bytes` in turn, `piece` the bytes it
  // stands for: one byte or a pair, a stand-in always one byte.
  template <typename F>
  void forEachCharacter(std::string_view bytes, F&& f) const;
  // The character that forEachCharacter() meets where one starts at bytes[i] (so that texts
  // that share their end can be walked from there back): `size` bytes, one or two; a pair the
  // code page writes as another pair is two stand-ins, `second` that of its trail byte (0 for
  // everything else).
  struct Character {
    char32_t character;
    char32_t second;
    std::size_t size;
  };
  Character characterAt(std::string_view bytes, std::size_t i) const;
  // Whether `utf8` is exactly the UTF-8 form of `bytes`.
  bool sameAsUtf8(std::string_view bytes, std::string_view utf8) const;

  // --- Unicode to bytes -------------------------------------------------------------------
  // A character the code page has goes in as its own byte or pair. One it lacks goes in as the
  // system's converter writes it, where it does (windows-1258 writes "ấ" as "â" and a combining
  // acute), and is refused otherwise. A stand-in gives back its byte.

  // Writes the bytes of `c` at `out` (room for three); returns their number, 0 when the code
  // page lacks it.
  std::size_t encode(char32_t c, char* out) const;
  // Writes the code page bytes of `utf8` at `out` (room for utf8.size() bytes, the most it can
  // take) and moves it. Stops at the first malformed sequence or character the code page lacks,
  // fills `fault` and returns false.
  bool writeFromUtf8(char*& out, std::string_view utf8, Utf8Fault& fault) const;
  bool appendFromUtf8(std::string& out, std::string_view utf8, Utf8Fault& fault) const;
  // Calls f(c) for each character that goes in (encode() gives it bytes), stand-ins aside, in
  // order.
  template <typename F>
  void forEachEncodable(F&& f) const;
  // The code page bytes of `utf8`; raises EConvertError naming the fault.
  std::string fromUtf8(std::string_view utf8) const;
  // The code page bytes of a UTF-16 text, where a character the code page lacks (or a lone
  // surrogate) becomes "?"; `exact`, when given, tells whether none did.
  std::string fromUtf16(std::u16string_view text, bool* exact = nullptr) const;

  // "malformed UTF-8 at byte 3", or "'Ω' (U+03A9) is not in windows-1252".
  std::string describeFault(const Utf8Fault& fault) const;

 private:
  // The first of a pair's bytes, in byteChar; a pair that is a character whose bytes are
  // another pair, in pairChar.
  static constexpr char32_t kLead = 0xFFFFFFFE;
  static constexpr char32_t kTwin = 0xFFFFFFFD;
  static constexpr char32_t kNotAPair = 0;

  struct Tables;
  // How a character goes in: its bytes (low byte first) and their number in the top byte; 0
  // when the code page lacks it.
  std::uint32_t encoding(char32_t c) const;
  void build(Tables& t);
  void appendPairsAsUtf8(std::string& out, std::string_view bytes) const;
  bool samePairsAsUtf8(std::string_view bytes, std::string_view utf8) const;

  struct Tables {
    int number = 0;
    std::string name;
    bool doubleByte = false;
    // Bytes 0x00..0x7F are ASCII both ways.
    bool asciiBelow80 = false;
    // In a single-byte code page, the run of bytes up to 0xFF whose characters follow each
    // other, two bytes each in UTF-8 (windows-1252: 0xA0 on, windows-1251: 0xC0 on), both ways
    // (letterblocks.h): its first byte, 0 where there is none of 32 bytes at least, and what
    // its characters add to its bytes.
    unsigned char runFirst = 0;
    std::uint16_t runShift = 0;
    // The character of each byte alone: its own, a stand-in, or kLead.
    std::array<char32_t, 256> byteChar{};
    // Its UTF-8 form (a lead byte: its stand-in's), also as the word its bytes make (in memory
    // order) and the mask of its bytes in a word, to compare four bytes at once.
    struct Form {
      char bytes[4];
      std::uint8_t size;
      std::uint32_t word;
      std::uint32_t mask;
    };
    std::array<Form, 256> byteUtf8{};
    // The character of each pair at (lead - 0x80) * 256 + trail: its own, kTwin, or kNotAPair;
    // and the word of its UTF-8 form (its length told by its first byte).
    std::vector<char32_t> pairChar;
    std::vector<std::uint32_t> pairUtf8;
    // encoding() of U+0000..U+07FF (the two-byte forms: Latin, Greek, Cyrillic, Hebrew, Arabic
    // letters) at a glance, of U+0000..U+FFFF in blocks of 256 (block 0 is empty), of the rest
    // sorted.
    std::array<std::uint32_t, 0x800> low{};
    std::array<std::uint16_t, 256> blockOf{};
    std::vector<std::array<std::uint32_t, 256>> blocks;
    std::vector<std::pair<char32_t, std::uint32_t>> beyondBmp;
  };
  std::shared_ptr<const Tables> t_;
};

inline CodePage::Character CodePage::characterAt(std::string_view bytes, std::size_t i) const {
  const Tables& t = *t_;
  const auto b = static_cast<unsigned char>(bytes[i]);
  const char32_t c = t.byteChar[b];
  if (c != kLead) return {c, 0, 1};
  const char32_t pc = i + 1 < bytes.size() ? t.pairChar[static_cast<std::size_t>(b - 0x80) << 8 |
                                                        static_cast<unsigned char>(bytes[i + 1])]
                                           : kNotAPair;
  if (pc == kNotAPair) return {standIn(b), 0, 1};
  if (pc == kTwin) return {standIn(b), standIn(static_cast<unsigned char>(bytes[i + 1])), 2};
  return {pc, 0, 2};
}

template <typename F>
void CodePage::forEachEncodable(F&& f) const {
  const Tables& t = *t_;
  for (std::size_t high = 0; high < t.blockOf.size(); ++high)
    if (const std::uint16_t block = t.blockOf[high]; block != 0)
      for (std::size_t low = 0; low < 256; ++low)
        if (t.blocks[block][low] != 0) f(static_cast<char32_t>(high << 8 | low));
  for (const auto& [c, bytes] : t.beyondBmp) f(c);
}

template <typename F>
void CodePage::forEachCharacter(std::string_view bytes, F&& f) const {
  const Tables& t = *t_;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    const char32_t c = t.byteChar[b];
    if (c != kLead) {
      f(c, bytes.substr(i, 1));
      ++i;
      continue;
    }
    const char32_t pc =
        i + 1 < n ? t.pairChar[static_cast<std::size_t>(b - 0x80) << 8 | p[i + 1]] : kNotAPair;
    if (pc == kNotAPair) {
      f(standIn(b), bytes.substr(i, 1));
      ++i;
    } else if (pc == kTwin) {
      f(standIn(b), bytes.substr(i, 1));
      f(standIn(p[i + 1]), bytes.substr(i + 1, 1));
      i += 2;
    } else {
      f(pc, bytes.substr(i, 2));
      i += 2;
    }
  }
}

}  // namespace deffile
