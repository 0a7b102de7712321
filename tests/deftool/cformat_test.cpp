// Printf directives as translators read a game's texts: a percent sign before flags and a word is
// the text's own; a translation of a format string is read as printf reads it.
#include "cformat.h"

#include <gtest/gtest.h>

#include "deffile/utf8.h"

TEST(CFormat, APercentSignBeforeAWordIsTheTextsOwn) {
  const std::pair<const char*, bool> cases[] = {
      // The text's own percent signs: a blank or a flag, then a word.
      {"50% damage", false},
      {"+50% damage", false},
      {"93% of width", false},
      {"100% complete", false},
      {"Invalid %-encoding", false},
      {"% done", false},
      {"93% \xd1\x88\xd0\xb8\xd1\x80\xd0\xb8\xd0\xbd\xd1\x8b", false},  // "93% ширины"
      {"100%", false},  // no directive, as xgettext reads it
      // Directives: the word is a conversion with its size, or there is no blank or flag.
      {"% d", true},
      {"% ld items", true},
      {"%-5s|", true},
      {"% 5d", true},
      {"%+d damage", true},
      {"%'d items", true},
      {"%damage", true},
      {"%d gold", true},
      {"%s", true},
      {"%5.2f%%", true},
      {"%1$s and %2$d", true},
      {"%Lf", true},
      {"%%", true},
      {"50%% off, %d left", true},
  };
  for (const auto& [text, flagged] : cases) EXPECT_EQ(deftool::isCFormat(text), flagged) << text;
}

TEST(CFormat, ATranslationIsReadAsPrintfReadsIt) {
  const auto compare = [](const char* source, const char* translation) {
    return deftool::compareCFormat(source, deftool::readCFormat(source), translation);
  };
  EXPECT_EQ(compare("%d gold", "%d \xd0\xb7\xd0\xbe\xd0\xbb\xd0\xbe\xd1\x82\xd0\xb0"), "");
  EXPECT_EQ(compare("%d%% more", "\xd0\xbd\xd0\xb0 %d%%"), "");
  EXPECT_EQ(compare("%1$s %2$d", "%2$d %1$s"), "");
  EXPECT_EQ(compare("%d gold", "%s"), "has '%s' where the source has '%d' for argument 1");
  EXPECT_EQ(compare("%d of %d", "%d"), "lacks argument 2 ('%d' in the source)");
  // A percent sign of its own in a format string is "%%": printf would take this one for a
  // directive. The message quotes the whole character after it, in valid UTF-8.
  const std::string wrong = compare("%d gold", "%d \xd0\xb7\xd0\xbe\xd0\xbb. 50%-\xd0\xb6\xd1\x91");
  EXPECT_EQ(wrong,
            "is no valid format string: '%-\xd0\xb6', which is no directive (a percent sign is "
            "written %% in a format string)");
  EXPECT_EQ(deffile::findBadUtf8(wrong), std::string_view::npos);
  // What is not UTF-8 is shown as its bytes.
  EXPECT_EQ(compare("%d", "%-\xd0"),
            "is no valid format string: '%-\\xd0', which is no directive "
            "(a percent sign is written %% in a format string)");
}

// A text of many directives takes a byte an argument, whatever their number.
TEST(CFormat, ManyDirectivesAreReadWhole) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "%d";
  const deftool::CFormat f = deftool::readCFormat(text);
  ASSERT_TRUE(f.valid);
  EXPECT_EQ(f.types.size(), 200000u);
  EXPECT_EQ(deftool::compareCFormat(text, f, text), "");
  EXPECT_EQ(deftool::compareCFormat(text, f, text + "%s"),
            "takes argument 200001 ('%s'), which the source lacks");
}
