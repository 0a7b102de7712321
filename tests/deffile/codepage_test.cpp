// The code pages and the conversions built on them: every byte string converts to Unicode and
// back to the same bytes in every code page, whole texts at a time.
#include "deffile/codepage.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unicode/uchar.h>
#endif

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "combiningclasses.h"
#include "deffile/normalize.h"
#include "support.h"

using namespace deffile;
using testsupport::errorOf;

namespace {

const int kAllCodePages[] = {874,  1250, 1251, 1252, 1253, 1254, 1255,
                             1256, 1257, 1258, 932,  936,  949,  950};

// Each code page built once for all the tests.
const CodePage& page(int number) {
  static std::map<int, std::unique_ptr<CodePage>> pages;
  auto& p = pages[number];
  if (!p) p = std::make_unique<CodePage>(number);
  return *p;
}

std::u16string utf16(const CodePage& cp, std::string_view bytes) {
  std::u16string out(2 * bytes.size(), u'\0');
  out.resize(cp.writeUtf16(out.data(), bytes));
  return out;
}

// What a round trip through UTF-8 and through UTF-16 must give back: the same bytes.
void expectRoundTrip(const CodePage& cp, const std::string& bytes) {
  const std::string utf8 = cp.toUtf8(bytes);
  ASSERT_EQ(findBadUtf8(utf8), std::string::npos) << cp.name();
  ASSERT_LE(utf8.size(), 4 * bytes.size());
  ASSERT_EQ(cp.fromUtf8(utf8), bytes) << cp.name();
  ASSERT_TRUE(cp.sameAsUtf8(bytes, utf8)) << cp.name();
  bool exact = false;
  ASSERT_EQ(cp.fromUtf16(utf16(cp, bytes), &exact), bytes) << cp.name();
  ASSERT_TRUE(exact) << cp.name();
}

std::vector<char32_t> characters(const CodePage& cp, std::string_view bytes) {
  std::vector<char32_t> out;
  cp.forEachCharacter(bytes, [&](char32_t c, std::string_view) { out.push_back(c); });
  return out;
}

}  // namespace

TEST(CodePage, NamesAndNumbers) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {
      {"1251", 1251},         {"cp1251", 1251}, {"CP1251", 1251}, {"windows-1251", 1251},
      {"Windows-1251", 1251}, {"932", 932},     {"cp874", 874},   {"windows-950", 950},
      {"koi8-r", 0},          {"utf-8", 0},     {"1249", 0},      {"65001", 0},
      {"01251", 0},           {"1251 ", 0},     {"cp", 0},        {"", 0},
      {"windows1251", 0},     {"-1251", 0},     {"12510", 0},     {"cp-1251", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(codePageNumber(c.name), c.number) << c.name;
  EXPECT_EQ(page(1251).name(), "windows-1251");
  EXPECT_EQ(page(932).number(), 932);
  EXPECT_TRUE(page(949).isDoubleByte());
  EXPECT_FALSE(page(1258).isDoubleByte());
  EXPECT_EQ(errorOf([] { CodePage(1249); }),
            "Code page 1249 is none of 874, 1250 to 1258, 932, 936, 949 and 950");
}

// The characters of each code page where it differs from the others, read from whole texts.
TEST(CodePage, TextsShowTheirLanguagesCharacters) {
  struct Case {
    int page;
    std::string bytes, utf8;
  } cases[] = {
      {874, "\xa1\xd2\xc3", "การ"},
      {1250, "\x8a\xe8\xf5", "Ščő"},
      {1251, "\xc7\xe0\xe3\xf0\xf3\xe7\xe8\xf2\xfc", "Загрузить"},
      {1251, "\xff", "я"},
      {1252, "caf\xe9 \x80 \x9c \xff", "café € œ ÿ"},
      {1253, "\xd9\xec\xdd", "Ωμέ"},
      {1254, "\xd0\xfe\xdd", "Ğşİ"},
      {1255, "\xf9\xec\xe5\xed", "שלום"},
      {1256, "\xc7\xe1\xda\xd1\xc8\xed\xc9", "العربية"},
      {1257, "\xc0\xe8\xfe", "Ąčž"},
      // A tone mark stays a character of its own: the bytes show as they are.
      {1258, "Vi\xea\xf2t", "Viê\xcc\xa3t"},
      {932, "\x93\xc7\x82\xdd\x8d\x9e\x82\xdd", "読み込み"},
      {932, "\x83\x5c", "ソ"},  // a trail byte that is a backslash
      {936, "\xc4\xe3\xba\xc3", "你好"},
      {949, "\xc7\xd1\xb1\xb9\xbe\xee", "한국어"},
      {950, "\xa4\xa4\xa4\xe5", "中文"},
  };
  for (const Case& c : cases) {
    const CodePage& cp = page(c.page);
    EXPECT_EQ(cp.toUtf8(c.bytes), c.utf8) << cp.name();
    EXPECT_EQ(cp.fromUtf8(c.utf8), c.bytes) << cp.name();
  }
}

// Bytes that are no character of their own each show as a stand-in that gives the byte back.
TEST(CodePage, BytesWithoutACharacterShowAsStandIns) {
  const auto si = [](unsigned char b) { return standIn(b); };
  struct Case {
    int page;
    std::string bytes;
    std::vector<char32_t> shown;
  } cases[] = {
      // Undefined bytes.
      {1252, "a\x81", {U'a', si(0x81)}},
      {1252, "\x8d\x8f\x90\x9d", {si(0x8d), si(0x8f), si(0x90), si(0x9d)}},
      {1251, "\x98", {si(0x98)}},
      {1253, "\xaa", {si(0xaa)}},
      {936, "\xff", {si(0xff)}},
      // A lead byte at the end, and one whose next byte is no trail byte.
      {932, "A\x82", {U'A', si(0x82)}},
      {932, "\x82 x", {si(0x82), U' ', U'x'}},
      {949, "\xb0\x0a", {si(0xb0), U'\n'}},
      // A lead byte before a byte that is no trail byte, which is read again on its own.
      {932, "\x82\xff\x82\xa0", {si(0x82), si(0xff), U'あ'}},
      // Pairs whose characters windows-932 and windows-950 write as other pairs: two stand-ins.
      {932, "\x87\x90", {si(0x87), si(0x90)}},
      {932, "\xfa\x54", {si(0xfa), si(0x54)}},
      {950, "\xa2\xcc", {si(0xa2), si(0xcc)}},
  };
  for (const Case& c : cases) {
    const CodePage& cp = page(c.page);
    EXPECT_EQ(characters(cp, c.bytes), c.shown)
        << cp.name() << " " << testing::PrintToString(c.bytes);
    expectRoundTrip(cp, c.bytes);
  }
  // Where such a pair's character goes.
  EXPECT_EQ(page(932).fromUtf8("≒"), "\x81\xe0");
#ifdef _WIN32
  // Windows' converter writes no look-alike ("best fit") for a character the page lacks.
  EXPECT_EQ(errorOf([] { page(932).fromUtf8("¬"); }), "'¬' (U+00AC) is not in windows-932");
#else
  // glibc's converter writes the not sign as the full-width one.
  EXPECT_EQ(page(932).fromUtf8("¬"), "\x81\xca");
#endif
  // Byte 0 has no stand-in: a text never holds one.
  EXPECT_EQ(errorOf([] { page(1252).fromUtf8("\xf4\x80\x80\x80"); }),
            "'\xf4\x80\x80\x80' (U+100000) is not in windows-1252");
}

TEST(CodePage, EveryByteAndEveryPairComesBackInEveryCodePage) {
  for (int number : kAllCodePages) {
    const CodePage& cp = page(number);
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    expectRoundTrip(cp, all);
    for (int a = 0; a < 256; ++a) {
      expectRoundTrip(cp, std::string(1, static_cast<char>(a)));
      for (int b = 0; b < 256; ++b) {
        const std::string two = {static_cast<char>(a), static_cast<char>(b)};
        expectRoundTrip(cp, two);
        // Every piece a text splits into converts back to its own bytes.
        cp.forEachCharacter(two, [&](char32_t c, std::string_view piece) {
          char bytes[3];
          ASSERT_EQ(std::string_view(bytes, cp.encode(c, bytes)), piece) << number;
        });
      }
    }
  }
}

TEST(CodePage, RandomByteStringsComeBackInEveryCodePage) {
  std::mt19937 rng(14);
  for (int number : kAllCodePages) {
    const CodePage& cp = page(number);
    for (int round = 0; round < 3000; ++round) {
      std::string bytes(rng() % 50, '\0');
      // Mostly bytes from 0x80 on, where the code pages differ, lead and trail bytes.
      for (char& b : bytes) b = static_cast<char>(rng() % 4 ? 0x80 + rng() % 128 : rng() % 256);
      expectRoundTrip(cp, bytes);
    }
  }
}

// Walked a character at a time from any place where one starts, a text gives what a walk of
// the whole text gives: texts that share their end can be measured from the end back.
TEST(CodePage, ACharacterAtAPlaceIsTheOneAWalkOfTheTextMeets) {
  std::mt19937 rng(18);
  for (int number : kAllCodePages) {
    const CodePage& cp = page(number);
    for (int round = 0; round < 2000; ++round) {
      std::string bytes(1 + rng() % 20, '\0');
      for (char& b : bytes) b = static_cast<char>(rng() % 4 ? 0x80 + rng() % 128 : 1 + rng() % 255);
      std::vector<std::pair<char32_t, std::size_t>> walked, stepped;
      cp.forEachCharacter(
          bytes, [&](char32_t c, std::string_view piece) { walked.emplace_back(c, piece.size()); });
      for (std::size_t i = 0; i < bytes.size();) {
        const CodePage::Character c = cp.characterAt(bytes, i);
        if (c.second != 0) {
          stepped.emplace_back(c.character, 1);
          stepped.emplace_back(c.second, 1);
        } else {
          stepped.emplace_back(c.character, c.size);
        }
        i += c.size;
      }
      ASSERT_EQ(stepped, walked) << number;
    }
  }
}

// A character the page lacks goes in as the system's converter writes it where it does, and
// only then: a character the page has goes in as its own byte, whatever could stand for it.
TEST(CodePage, CharactersThePageLacksGoInAsTheConverterWritesThem) {
  struct Case {
    int page;
    std::string utf8, bytes;
  } cases[] = {
      {1258, "ấ", "\xe2\xec"},       // â and a combining acute
      {1258, "ậ", "\xe2\xf2"},       // â and a combining dot below
      {1258, "á", "\xe1"},           // the page has it
      {1258, "a\xcc\x81", "a\xec"},  // as typed: a and the mark
      {1258, "Việt", "Vi\xea\xf2t"},
#ifndef _WIN32  // glibc's look-alike; Windows' converter writes none (see above)
      {932, "¥", "\x5c"},
#endif
      {932, "\xef\xbf\xa5", "\x81\x8f"},  // the full-width yen sign is its own
  };
  for (const Case& c : cases) EXPECT_EQ(page(c.page).fromUtf8(c.utf8), c.bytes) << c.utf8;
#ifdef _WIN32
  EXPECT_EQ(errorOf([] { page(932).fromUtf8("¥"); }), "'¥' (U+00A5) is not in windows-932");
#endif
}

TEST(CodePage, ACharacterItLacksIsNamedWithTheCodePage) {
  struct Case {
    int page;
    std::string utf8, error;
  } cases[] = {
      {1252, "ab\xce\xa9", "'\xce\xa9' (U+03A9) is not in windows-1252"},
      {1252, "\xc2\x80", "U+0080 is not in windows-1252"},
      {1252, "\xc2\x81", "U+0081 is not in windows-1252"},
      {1252, "\xf0\x9f\x98\x80", "'\xf0\x9f\x98\x80' (U+1F600) is not in windows-1252"},
      {1251, "caf\xc3\xa9", "'\xc3\xa9' (U+00E9) is not in windows-1251"},
      {1253, "\xd0\x96", "'\xd0\x96' (U+0416) is not in windows-1253"},
      {932, "\xc3\xa9", "'\xc3\xa9' (U+00E9) is not in windows-932"},
      {936, "\xea\xb0\x80", "'\xea\xb0\x80' (U+AC00) is not in windows-936"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([&] { page(c.page).fromUtf8(c.utf8); }), c.error) << c.utf8;
  EXPECT_EQ(describeCharacter(U'\n'), "U+000A");
  EXPECT_EQ(describeCharacter(U'\u00FF'), "'\xc3\xbf' (U+00FF)");
  // Whatever comes before the fault is kept.
  std::string out = "x";
  Utf8Fault fault;
  EXPECT_FALSE(page(1252).appendFromUtf8(out, "caf\xc3\xa9\xe2\x84\xa2\xce\xa9z", fault));
  EXPECT_EQ(out, "xcaf\xe9\x99");
  EXPECT_EQ(fault.at, 8u);
  EXPECT_EQ(fault.character, U'\u03A9');
  // From UTF-16, such a character becomes "?", and says so.
  bool exact = true;
  EXPECT_EQ(page(1251).fromUtf16(u"Привет, Ω😀!", &exact),
            "\xcf\xf0\xe8\xe2\xe5\xf2, ?"
            "?!");
  EXPECT_FALSE(exact);
  EXPECT_EQ(page(1251).fromUtf16(std::u16string(1, char16_t{0xD800}), &exact), "?");
  EXPECT_FALSE(exact);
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
    for (int number : {1252, 1251})
      EXPECT_EQ(errorOf([&] { page(number).fromUtf8(c.text); }),
                "malformed UTF-8 at byte " + std::to_string(c.at))
          << c.text;
  }
  std::size_t i = 0;
  EXPECT_EQ(decodeUtf8("\xf0\x9f\x98\x80", i), U'\U0001F600');
  EXPECT_EQ(i, 4u);
  i = 0;
  EXPECT_EQ(decodeUtf8("\xe2\x82", i), kBadUtf8);
  EXPECT_EQ(i, 1u);
}

TEST(CodePage, SameAsUtf8IsExactlyTheEncoding) {
  for (int number : {1252, 1251, 932}) {
    const CodePage& cp = page(number);
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = cp.toUtf8(all);
    EXPECT_TRUE(cp.sameAsUtf8(all, utf8));
    EXPECT_TRUE(cp.sameAsUtf8("", ""));
    EXPECT_FALSE(cp.sameAsUtf8("", "a"));
    EXPECT_FALSE(cp.sameAsUtf8("a", ""));
    // One byte changed anywhere, inside or across blocks of sixteen, makes them differ.
    for (std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{31},
                           std::size_t{100}, utf8.size() - 1}) {
      std::string other = utf8;
      other[at] = static_cast<char>(other[at] ^ 1);
      EXPECT_FALSE(cp.sameAsUtf8(all, other)) << number << " " << at;
    }
    EXPECT_FALSE(cp.sameAsUtf8(all, utf8 + "x"));
    EXPECT_FALSE(cp.sameAsUtf8(all, utf8.substr(0, utf8.size() - 1)));  // the last form cut short
  }
  const CodePage& cp = page(1252);
  EXPECT_FALSE(cp.sameAsUtf8("caf\xe9", "caf\xc3\xa8"));
  EXPECT_FALSE(cp.sameAsUtf8("\x80", "\xe2\x82"));
  EXPECT_TRUE(cp.sameAsUtf8("0123456789abcdef\x80xyz", "0123456789abcdef\xe2\x82\xacxyz"));
  // A text that converts to the same bytes is not the same text: a stand-in is not the pair.
  EXPECT_FALSE(page(932).sameAsUtf8("\x87\x90", "≒"));
  EXPECT_FALSE(page(1258).sameAsUtf8("\xe2\xec", "ấ"));
  Utf8Fault fault;
  std::string out;
  EXPECT_FALSE(cp.appendFromUtf8(out, "0123456789abcdefghij\xe9", fault));
  EXPECT_EQ(out, "0123456789abcdefghij");
  EXPECT_EQ(fault.at, 20u);
}

// The conversions take texts of ASCII and letters in blocks or in runs without a branch on each
// form's length where the processor and the code page allow, and everything else a character at
// a time; both ways must give what a plain reading of one character at a time gives, wherever a
// form starts or is cut.
TEST(CodePage, FastPathsAgreeWithOneCharacterAtATime) {
  // Code page texts of every kind of form: mostly ASCII and letters (two or three bytes in
  // UTF-8), now and then a control, a byte with no character or a typographic character.
  struct Pieces {
    int page;
    std::vector<std::string> common, rare;
  } pages[] = {
      {1252,
       {"a", "Z", " ", "0", "~", "\xa0", "\xbf", "\xc0", "\xe9", "\xff"},
       {"\x01", "\x15", "\x7f", "\x80", "\x81", "\x85", "\x8d", "\x9f"}},
      {1251,
       {"a", " ", "\xc0", "\xe9", "\xef", "\xf0", "\xff", "\xa8", "\xb8"},
       {"\x01", "\x85", "\x88", "\x98", "\xbf"}},
      {932,
       {"a", " ", "\x82\xa0", "\x83\x5c", "\x93\xc7", "\xb1", "\x81\x40"},
       {"\x01", "\x80", "\x87\x90", "\x82", "\xfa\x54", "\xa0"}},
  };
  // UTF-8 pieces that no code page text gives: characters it lacks, malformed sequences.
  const std::vector<std::string> foreign = {
      "\xc2\x80", "\xc2\x9f", "\xce\xa9", "\xe2\x82",     "\xf0\x9f\x98\x80", "\xc0\x80",
      "\xc3",     "\xbf",     "\xff",     "\xed\xa0\x80", "\xea\xb0\x80",     "\xe0\x80\xaf",
      "\xd0\x80", "\xd1\x90", "\xd1\xbf", "\xcf\xbf"};
  for (const Pieces& pieces : pages) {
    const CodePage& cp = page(pieces.page);
    // One character at a time.
    const auto plain = [&](std::string_view utf8, std::string& out, Utf8Fault& fault) {
      for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t at = i;
        const char32_t c = decodeUtf8(utf8, i);
        char bytes[3];
        const std::size_t n = c == kBadUtf8 ? 0 : cp.encode(c, bytes);
        if (n == 0) {
          fault = {at, c};
          return false;
        }
        out.append(bytes, n);
      }
      return true;
    };
    std::mt19937 rng(42);
    for (int round = 0; round < 20000; ++round) {
      std::string bytes;
      for (std::size_t k = rng() % 50; k > 0; --k)
        bytes += rng() % 16 ? pieces.common[rng() % pieces.common.size()]
                            : pieces.rare[rng() % pieces.rare.size()];
      const std::string utf8 = cp.toUtf8(bytes);
      ASSERT_TRUE(cp.sameAsUtf8(bytes, utf8)) << round;
      ASSERT_EQ(cp.fromUtf8(utf8), bytes) << round;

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
      ASSERT_EQ(cp.appendFromUtf8(got, other, fault), wantOk) << pieces.page << " " << round;
      ASSERT_EQ(got, want) << pieces.page << " " << round;  // up to the fault, if any
      if (!wantOk) {
        ASSERT_EQ(fault.at, wantFault.at) << round;
        ASSERT_EQ(fault.character, wantFault.character) << round;
      }
      ASSERT_EQ(cp.sameAsUtf8(bytes, other), other == utf8) << pieces.page << " " << round;
    }
  }
}

// The composed form comes from the system's Unicode library; a text already composed, or not
// UTF-8 at all, is given back as it is, without a copy.
TEST(Composed, LettersAndMarksBecomeTheComposedLetters) {
  const struct Case {
    std::string text, composed;
  } cases[] = {
      {"Cafe\xcc\x81", "Caf\xc3\xa9"},               // e + U+0301: é
      {"a\xcc\x82\xcc\x81", "\xe1\xba\xa5"},         // a + U+0302 + U+0301: ấ
      {"\xe1\x84\x80\xe1\x85\xa1", "\xea\xb0\x80"},  // Hangul jamo: 가
      {"\xe3\x81\x8b\xe3\x82\x99", "\xe3\x81\x8c"},  // か + U+3099: が
      {"\xd0\x98\xcc\x86", "\xd0\x99"},              // И + U+0306: Й
      {"\xea\xb0\x80\xe1\x86\xa8", "\xea\xb0\x81"},  // 가 + a final jamo: 각
      {"\xcc\x81 alone", "\xcc\x81 alone"},          // a mark with nothing before it
  };
  deffile::Composer composer;
  for (const Case& c : cases) EXPECT_EQ(composer.composed(c.text), c.composed) << c.text;
  for (const std::string text : {"plain", "Caf\xc3\xa9 \xd0\x99", "bad \xcc", "bad \xff\xcc\x81"}) {
    EXPECT_EQ(composer.composed(text).data(), text.data()) << text;
  }
}

// Runs of combining marks longer than Unicode's stream-safe texts hold (30) are put in their
// canonical order and composed as any other, in a time that grows with their length alone (see
// bench/measure_deftool.py): the marks of the lower class come first, and a mark composes with
// the letter where no mark of its own class or higher stands between them.
TEST(Composed, LongRunsOfMarksComposeAsShortOnesDo) {
  const std::string acute = "\xcc\x81", graveBelow = "\xcc\x96", dotBelow = "\xcc\xa3";
  const auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const struct Case {
    const char* name;
    std::string text, composed;
  } cases[] = {
      {"alternating classes, 31 pairs", "a" + times(acute + graveBelow, 31),
       "\xc3\xa1" + times(graveBelow, 31) + times(acute, 30)},
      {"alternating classes, 10,000 pairs", "a" + times(acute + graveBelow, 10000),
       "\xc3\xa1" + times(graveBelow, 10000) + times(acute, 9999)},
      {"a mark of a higher class after 40 of a lower one", "e" + acute + times(dotBelow, 40),
       "\xe1\xba\xb9" + times(dotBelow, 39) + acute},
      {"runs between letters, one composed, one not",
       "x" + times(graveBelow + acute, 40) + "e" + acute,
       "x" + times(graveBelow, 40) + times(acute, 40) + "\xc3\xa9"},
      {"many runs", times("a" + times(acute + graveBelow, 31), 1000),
       times("\xc3\xa1" + times(graveBelow, 31) + times(acute, 30), 1000)},
  };
  deffile::Composer composer;
  for (const Case& c : cases) EXPECT_EQ(composer.composed(c.text), c.composed) << c.name;
  // Composed already: given back as it is.
  const std::string ordered = "\xc3\xa1" + times(graveBelow, 40) + times(acute, 40);
  EXPECT_EQ(composer.composed(ordered).data(), ordered.data());
}

#ifndef _WIN32
// Windows gives no combining classes: its build takes them from a table made from ICU, which
// must be ICU's for every character (remade by scripts/combining-classes.cpp where ICU moves
// to a newer Unicode).
TEST(Composed, TheTableOfCombiningClassesIsIcus) {
  int differ = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c)
    if (deffile::combiningClass(c) != u_getCombiningClass(static_cast<UChar32>(c)) && ++differ < 5)
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c);
  EXPECT_EQ(differ, 0);
}
#endif
