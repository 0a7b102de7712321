// The code page table and the UTF-8 conversions built on it.
#include "deffile/codepage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support.h"

using namespace deffile;
using testsupport::errorOf;

TEST(CodePage, EveryByteHasOneCharacterAndBack) {
  for (int b = 0; b < 256; ++b) {
    const char32_t c = toUnicode(static_cast<unsigned char>(b));
    EXPECT_EQ(fromUnicode(c), b) << b;
  }
  // Windows-1252 where it differs from Latin-1, and the five bytes it leaves undefined.
  EXPECT_EQ(toUnicode(0x80), U'\u20AC');
  EXPECT_EQ(toUnicode(0x9C), U'\u0153');
  EXPECT_EQ(toUnicode(0x9F), U'\u0178');
  for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(toUnicode(b), char32_t{b});
  EXPECT_EQ(toUnicode(0xE9), U'\u00E9');
  EXPECT_EQ(toUnicode(0xFF), U'\u00FF');
}

TEST(CodePage, CharactersItLacksHaveNoByte) {
  for (char32_t c : {U'\u0080', U'\u0082', U'\u009F', U'\u03A9', U'\u20AD', U'\uFFFD',
                     U'\U0001F600', char32_t{0x110000}})
    EXPECT_EQ(fromUnicode(c), -1) << static_cast<unsigned>(c);
}

TEST(CodePage, Utf8RoundTripOfEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = toUtf8(all);
  EXPECT_EQ(findBadUtf8(utf8), std::string::npos);
  EXPECT_EQ(fromUtf8(utf8), all);
  EXPECT_EQ(toUtf8("caf\xe9 \x80"), "caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(toUtf8(""), "");
}

TEST(CodePage, MalformedUtf8IsFoundWhereItStarts) {
  struct Case {
    std::string text;
    std::size_t at;
  } cases[] = {
      {"ok\x80", 2},                 // a continuation byte with no lead
      {"ab\xc3", 2},                 // cut short at the end
      {"\xc3(x", 0},                 // lead byte without its continuation
      {"a\xc0\x80", 1},              // overlong form of U+0000
      {"\xe0\x80\xaf", 0},           // overlong three-byte form
      {"\xed\xa0\x80", 0},           // a surrogate
      {"\xf4\x90\x80\x80", 0},       // past U+10FFFF
      {"\xf5\x80\x80\x80", 0},       // a lead byte that can't start anything
      {"\xe2\x82\xac\xff", 3},       // 0xFF is never UTF-8
      {"0123456789abcdef\xa9", 16},  // behind a long run of ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findBadUtf8(c.text), c.at) << c.text;
    EXPECT_EQ(errorOf([&] { fromUtf8(c.text); }), "malformed UTF-8 at byte " + std::to_string(c.at))
        << c.text;
  }
  std::size_t i = 0;
  EXPECT_EQ(decodeUtf8("\xf0\x9f\x98\x80", i), U'\U0001F600');
  EXPECT_EQ(i, 4u);
  i = 0;
  EXPECT_EQ(decodeUtf8("\xe2\x82", i), kBadUtf8);
  EXPECT_EQ(i, 1u);
}

TEST(CodePage, ACharacterItLacksIsNamed) {
  EXPECT_EQ(errorOf([] { fromUtf8("ab\xce\xa9"); }), "'\xce\xa9' (U+03A9) is not in the code page");
  EXPECT_EQ(errorOf([] { fromUtf8("\xc2\x80"); }), "U+0080 is not in the code page");
  EXPECT_EQ(errorOf([] { fromUtf8("\xf0\x9f\x98\x80"); }),
            "'\xf0\x9f\x98\x80' (U+1F600) is not in the code page");
  EXPECT_EQ(describeCharacter(U'\n'), "U+000A");
  EXPECT_EQ(describeCharacter(U'\u00FF'), "'\xc3\xbf' (U+00FF)");
  // Whatever comes before the fault is kept.
  std::string out = "x";
  Utf8Fault fault;
  EXPECT_FALSE(appendFromUtf8(out, "caf\xc3\xa9\xe2\x84\xa2\xce\xa9z", fault));
  EXPECT_EQ(out, "xcaf\xe9\x99");
  EXPECT_EQ(fault.at, 8u);
  EXPECT_EQ(fault.character, U'\u03A9');
}

TEST(CodePage, SameAsUtf8IsExactlyTheEncoding) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = toUtf8(all);
  EXPECT_TRUE(sameAsUtf8(all, utf8));
  EXPECT_TRUE(sameAsUtf8("", ""));
  EXPECT_FALSE(sameAsUtf8("", "a"));
  EXPECT_FALSE(sameAsUtf8("a", ""));
  // One byte changed anywhere, inside or across blocks of sixteen, makes them differ.
  for (std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{31},
                         std::size_t{100}, utf8.size() - 1}) {
    std::string other = utf8;
    other[at] = static_cast<char>(other[at] ^ 1);
    EXPECT_FALSE(sameAsUtf8(all, other)) << at;
  }
  EXPECT_FALSE(sameAsUtf8(all, utf8 + "x"));
  EXPECT_FALSE(sameAsUtf8(all, utf8.substr(0, utf8.size() - 1)));  // the last form cut short
  EXPECT_FALSE(sameAsUtf8("caf\xe9", "caf\xc3\xa8"));
  EXPECT_FALSE(sameAsUtf8("\x80", "\xe2\x82"));
  EXPECT_TRUE(sameAsUtf8("0123456789abcdef\x80xyz", "0123456789abcdef\xe2\x82\xacxyz"));
  EXPECT_EQ(errorOf([] { fromUtf8("0123456789abcdef\xce\xa9"); }),
            "'\xce\xa9' (U+03A9) is not in the code page");
  Utf8Fault fault;
  std::string out;
  EXPECT_FALSE(appendFromUtf8(out, "0123456789abcdefghij\xe9", fault));
  EXPECT_EQ(out, "0123456789abcdefghij");
  EXPECT_EQ(fault.at, 20u);
}

// The conversions take texts of ASCII and Latin-1 letters in blocks where the processor allows,
// and everything else a character at a time; both ways must give what a plain reading of one
// character at a time gives, wherever in a block a form starts or is cut.
TEST(CodePage, BlocksAgreeWithOneCharacterAtATime) {
  // Code page bytes on every kind of form: mostly ASCII and Latin-1 letters (two bytes), now and
  // then a control or a byte of 0x80..0x9F (two or three bytes, or undefined).
  const std::string common = "aZ 0~\xa0\xbf\xc0\xe9\xff", rare = "\x01\x15\x7f\x80\x81\x85\x8d\x9f";
  // UTF-8 pieces that no code page text gives: characters it lacks, malformed sequences.
  const std::vector<std::string> foreign = {
      "\xc2\x80", "\xc2\x9f", "\xce\xa9", "\xe2\x82", "\xf0\x9f\x98\x80",
      "\xc0\x80", "\xc3",     "\xbf",     "\xff",     "\xed\xa0\x80"};
  // One character at a time.
  const auto plain = [](std::string_view utf8, std::string& out, Utf8Fault& fault) {
    for (std::size_t i = 0; i < utf8.size();) {
      const std::size_t at = i;
      const char32_t c = decodeUtf8(utf8, i);
      const int b = c == kBadUtf8 ? -1 : fromUnicode(c);
      if (b < 0) {
        fault = {at, c};
        return false;
      }
      out += static_cast<char>(b);
    }
    return true;
  };
  std::mt19937 rng(42);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(rng() % 70, '\0');
    for (char& b : bytes)
      b = rng() % 16 ? common[rng() % common.size()] : rare[rng() % rare.size()];
    const std::string utf8 = toUtf8(bytes);
    ASSERT_TRUE(sameAsUtf8(bytes, utf8)) << round;
    ASSERT_EQ(fromUtf8(utf8), bytes) << round;

    // A byte changed, or a foreign piece put anywhere, in the UTF-8.
    std::string other = utf8;
    if (!other.empty() && rng() % 2) {
      other[rng() % other.size()] ^= static_cast<char>(1u << (rng() % 8));
    } else {
      other.insert(rng() % (other.size() + 1), foreign[rng() % foreign.size()]);
    }
    std::string want, got;
    Utf8Fault wantFault, fault;
    const bool wantOk = plain(other, want, wantFault);
    ASSERT_EQ(appendFromUtf8(got, other, fault), wantOk) << round;
    ASSERT_EQ(got, want) << round;  // up to the fault, if any
    if (!wantOk) {
      ASSERT_EQ(fault.at, wantFault.at) << round;
      ASSERT_EQ(fault.character, wantFault.character) << round;
    }
    ASSERT_EQ(sameAsUtf8(bytes, other), other == utf8) << round;
  }
}
