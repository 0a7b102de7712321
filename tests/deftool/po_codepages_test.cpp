// A game translated into a language of another code page than its own: the source table read in
// its code page, the translations and the table written in theirs, as a translator working
// between two code pages does it, with gettext's tools and a PO editor's edits (python3-polib).
#include <gtest/gtest.h>

#include <map>

#include "deffile/codepage.h"
#include "po.h"
#include "support.h"
#include "tools.h"

namespace fs = std::filesystem;
using namespace deffile;
using namespace testsupport;

namespace {

// An English game's table in windows-1252, with what English texts hold beyond ASCII: typographic
// quotes and dots, accented letters of loanwords and names, a multiplication sign.
const std::vector<Entry> kEnglish = {
    {1, "Don\x92t quit\x85"},  // ’ …
    {2, "\x93Quoted\x94"},     // “ ”
    {3,
     "Cura\xe7"
     "ao"},             // ç
    {4, "Caf\xe9"},     // é
    {5, "2 \xd7 3"},    // ×
    {6, "%d gold"},     //
    {7, "50% damage"},  // a percent sign of the text
    {8, "EndOfFile!"},
};

// The table's texts as the code page `cp` writes their UTF-8 forms.
std::string inCodePage(int cp, const std::string& utf8) {
  return CodePage(cp).fromUtf8(utf8);
}

std::string utf8Of(const std::string& windows1252) {
  return CodePage(1252).toUtf8(windows1252);
}

struct Language {
  std::string code;
  int codePage;
  // Translations of entries 1 to 7 (all but the end marker).
  std::vector<std::string> texts;
};

const std::vector<Language> kLanguages = {
    {"ru",
     1251,
     {"Не выходите…", "«В кавычках»", "Кюрасао", "Кафе", "2 x 3", "%d золота", "50 % урона"}},
    {"el",
     1253,
     {"Μην φεύγετε…", "«Σε εισαγωγικά»", "Κουρασάο", "Καφέ", "2 x 3", "%d χρυσός", "50 % ζημιά"}},
    {"ja",
     932,
     {"終了しないで…", "「引用」", "キュラソー", "カフェ", "2 × 3", "%d ゴールド", "50% ダメージ"}},
    {"zh_CN", 936, {"不要退出…", "“引用”", "库拉索", "咖啡馆", "2 × 3", "%d 金币", "50% 伤害"}},
};

// The PO file of the game's table for `language`, as msginit starts it, with the translations
// of the entries in `translated` filled in (as a PO editor saves it).
void translation(const TempDir& dir, const Language& language, const std::vector<int>& translated,
                 const std::string& po) {
  ASSERT_EQ(run(dir, deftoolCommand("export-po en.def en.pot")).exitCode, 0);
  const Ran init = run(dir, "msginit --no-translator -i en.pot -l " + language.code + " -o " + po);
  ASSERT_EQ(init.exitCode, 0) << init.err;
  std::string sets;
  for (int k : translated)
    sets += " --set " +
            quoted(std::to_string(k) + "=" + language.texts[static_cast<std::size_t>(k - 1)]);
  const Ran edit = run(dir, kTranslate + " " + po + " " + po + " --language " + language.code +
                                " --only-set" + sets);
  ASSERT_EQ(edit.exitCode, 0) << edit.err;
}

}  // namespace

// Every translation into Russian, Greek, Japanese and Chinese comes back in the language's code
// page, which the PO file's Language alone chooses, whatever the locale; the source's characters
// beyond ASCII take nothing from it. Texts left untranslated are carried into that code page.
TEST(PoCodePages, AnEnglishGameTakesEveryTranslationInTheLanguagesCodePage) {
  TempDir dir;
  writeAll(dir / "en.def", encode(kEnglish));
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.code);
    translation(dir, language, {1, 2, 3, 4, 5, 6, 7}, "all.po");
    ASSERT_EQ(run(dir, "msgfmt --check -o /dev/null all.po").exitCode, 0);
    // In the C locale (windows-1252) and in Korean (windows-949) alike.
    for (const char* locale : {"C", "ko_KR.UTF-8"}) {
      const Ran r = run(dir, deftoolCommand("import-po en.def all.po out.def", locale));
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err,
                "7 translated, 0 fuzzy or outdated (source kept), 0 untranslated, 0 not in the "
                "table\n");
      std::vector<Entry> expected = kEnglish;
      for (std::size_t i = 0; i + 1 < expected.size(); ++i)
        expected[i].text = inCodePage(language.codePage, language.texts[i]);
      EXPECT_EQ(readAll(dir / "out.def"), encode(expected));
    }
    EXPECT_EQ(run(dir, deftoolCommand("check --code-page " + std::to_string(language.codePage) +
                                      " out.def"))
                  .out,
              "");

    // Untranslated, the texts whose characters the code page has go in as those characters.
    translation(dir, language, {3, 4, 5, 6, 7}, "part.po");
    const Ran part = run(dir, deftoolCommand("import-po en.def part.po out.def"));
    ASSERT_EQ(part.exitCode, 0) << part.err;
    EXPECT_EQ(part.err,
              "5 translated, 0 fuzzy or outdated (source kept), 2 untranslated, 0 not in the "
              "table\n");
    std::vector<Entry> expected = kEnglish;
    for (std::size_t i = 0; i + 1 < expected.size(); ++i)
      expected[i].text =
          inCodePage(language.codePage, i < 2 ? utf8Of(kEnglish[i].text) : language.texts[i]);
    EXPECT_EQ(readAll(dir / "out.def"), encode(expected));
  }
}

// An untranslated text with a character the table's code page lacks is named, with its entry,
// character and code page, never written as other characters: on the PO file's line where it
// has one, else by its entry in the source. --keep-going writes the rest, with "?" for it.
TEST(PoCodePages, AnUntranslatedTextTheCodePageCannotHoldIsNamed) {
  TempDir dir;
  writeAll(dir / "en.def", encode(kEnglish));
  const Language& russian = kLanguages[0];
  translation(dir, russian, {1, 2, 4, 6, 7}, "ru.po");
  // Entry 5 is not in the PO file at all.
  std::string po = readAll(dir / "ru.po");
  const std::size_t five = po.find("#. entry 0005");
  ASSERT_NE(five, std::string::npos);
  po.erase(five, po.find("#. entry 0006") - five);
  writeAll(dir / "ru.po", po);
  const auto lineOf = [&](const std::string& text) {
    return std::to_string(
        1 + std::count(po.begin(), po.begin() + static_cast<long>(po.find(text)), '\n'));
  };
  const std::string faults =
      "ru.po:" + lineOf("msgctxt \"3\"") +
      ": the source text of 3 holds '\xc3\xa7' (U+00E7), which windows-1251 lacks: it needs a "
      "translation.\n"
      "en.def: entry 0005 (5) holds '\xc3\x97' (U+00D7), which windows-1251 lacks, and ru.po has "
      "no translation for it.\n";
  const Ran r = run(dir, deftoolCommand("import-po en.def ru.po out.def"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, faults +
                       "ru.po: 2 entries refused, so nothing was written (--keep-going writes the "
                       "table, with the source text for each of them)\n");
  EXPECT_FALSE(fs::exists(dir / "out.def"));

  const Ran going = run(dir, deftoolCommand("import-po en.def ru.po out.def --keep-going"));
  EXPECT_EQ(going.exitCode, 1);
  EXPECT_EQ(going.err, faults +
                           "5 translated, 0 fuzzy or outdated (source kept), 0 untranslated, 0 "
                           "not in the table, 2 refused (source kept)\n");
  std::vector<Entry> expected = kEnglish;
  for (int i : {0, 1, 3, 5, 6})
    expected[static_cast<std::size_t>(i)].text =
        inCodePage(1251, russian.texts[static_cast<std::size_t>(i)]);
  expected[2].text = "Cura?ao";
  expected[4].text = "2 ? 3";
  EXPECT_EQ(readAll(dir / "out.def"), encode(expected));
}

// Untranslated texts that share their bytes (an entry whose text is the end of another's, as a
// game's tables have them) are carried into the table's code page each as the text it is: in
// windows-932, where "…", "×" and "°" take two bytes each, every text reads as its own
// characters; in windows-1250, which lacks "ñ", the texts that hold it are named, each with
// that character, and the others go in.
TEST(PoCodePages, UntranslatedTextsSharingTheirBytesAreEachCarriedAsThemselves) {
  TempDir dir;
  // "Wait… 5×3°" and three of its ends; "Un ñandú é" and three of its ends.
  const std::string wait =
      "Wait\x85 5\xd7"
      "3\xb0";
  const std::string nandu =
      "Un \xf1"
      "and\xfa \xe9";
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> entries = {
      {1, 0}, {2, 4}, {3, 7}, {4, 8}, {5, 11}, {6, 14}, {7, 15}, {8, 20}};
  std::string table;
  putLe32(table, static_cast<std::uint32_t>(entries.size() + 1));
  putLe32(table, 0);
  const std::uint32_t area = 8 * static_cast<std::uint32_t>(entries.size() + 2);
  for (const auto& [id, at] : entries) {
    putLe32(table, id);
    putLe32(table, area + at);
  }
  putLe32(table, 9);
  putLe32(table, area + 22);
  table += wait + '\0' + nandu + '\0' + "EndOfFile!" + '\0';
  ASSERT_EQ(wait.size() + 1 + nandu.size() + 1, 22u);
  writeAll(dir / "en.def", table);
  const std::string header =
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";

  // The texts of entries first..last of a table written, as its code page reads them.
  const auto textsOf = [&](const char* file, int codePage, int first, int last) {
    MemoryTable written;
    NullProgress progress;
    loadDefFile(dir / file, written, progress);
    const CodePage page(codePage);
    std::vector<std::string> texts;
    for (int r = first; r <= last; ++r) texts.push_back(page.toUtf8(written.cell(kColText, r)));
    return texts;
  };

  // windows-932: every character has its pair ("ñandú é" can't go, and --keep-going writes it).
  writeAll(dir / "ja.po", header + "\"Language: ja\\n\"\n");
  run(dir, deftoolCommand("import-po --keep-going en.def ja.po ja.def"));
  EXPECT_EQ(textsOf("ja.def", 932, 1, 4),
            (std::vector<std::string>{"Wait… 5×3°", "… 5×3°", "×3°", "3°"}));

  // windows-1250: the texts with "ñ" are named.
  writeAll(dir / "pl.po", header + "\"Language: pl\\n\"\n");
  const Ran pl = run(dir, deftoolCommand("import-po en.def pl.po pl.def"));
  EXPECT_EQ(pl.exitCode, 1);
  EXPECT_EQ(pl.err,
            "en.def: entry 0005 (5) holds '\xc3\xb1' (U+00F1), which windows-1250 lacks, and pl.po "
            "has no translation for it.\n"
            "en.def: entry 0006 (6) holds '\xc3\xb1' (U+00F1), which windows-1250 lacks, and pl.po "
            "has no translation for it.\n"
            "pl.po: 2 entries refused, so nothing was written (--keep-going writes the table, with "
            "the source text for each of them)\n");
  ASSERT_EQ(run(dir, deftoolCommand("import-po --keep-going en.def pl.po pl.def")).exitCode, 1);
  EXPECT_EQ(textsOf("pl.def", 1250, 5, 8),
            (std::vector<std::string>{"Un ?andú é", "?andú é", "andú é", "é"}));
}

// Which code page the table is written in, and the source read in: each option and header field
// in its turn. A PO file records the source's (X-Karvo-Code-Page), export-po with a
// translation the translation's as well; Language gives the code page of its language.
TEST(PoCodePages, TheCodePagesComeFromTheOptionsTheHeaderAndTheLanguage) {
  TempDir dir;
  // "Café" and "Кафе" in the table's code page each.
  writeAll(dir / "en.def", encode({{1, "Caf\xe9"}, {2, "EndOfFile!"}}));
  writeAll(dir / "ru-src.def", encode({{1, "\xca\xe0\xf4\xe5"}, {2, "EndOfFile!"}}));
  const auto po = [](const std::string& fields, const std::string& msgid,
                     const std::string& msgstr) {
    return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n" + fields +
           "\nmsgctxt \"1\"\nmsgid \"" + msgid + "\"\nmsgstr \"" + msgstr + "\"\n";
  };
  const std::string cafe = "Café", kafe = "Кафе", greek = "Καφές";
  struct Case {
    std::string name, source, po, options;
    std::string text;  // entry 1 of the table written; empty: refused
  } cases[] = {
      {"Language gives the table's", "en.def", po("\"Language: ru\\n\"\n", cafe, kafe), "",
       "\xca\xe0\xf4\xe5"},
      {"a language code as BCP 47 writes it", "en.def", po("\"Language: el-GR\\n\"\n", cafe, greek),
       "", "\xca\xe1\xf6\xdd\xf2"},
      {"no Language: the source's", "en.def", po("", cafe, kafe), "", ""},
      {"--code-page over Language", "en.def", po("\"Language: el\\n\"\n", cafe, kafe),
       " --code-page 1251", "\xca\xe0\xf4\xe5"},
      {"the translation's recorded over Language", "en.def",
       po("\"Language: el\\n\"\n\"X-Karvo-Translation-Code-Page: windows-1251\\n\"\n", cafe, kafe),
       "", "\xca\xe0\xf4\xe5"},
      // The source read in the locale's (windows-1252 here) or the one named.
      {"a Russian source, named", "ru-src.def", po("\"Language: fr\\n\"\n", kafe, cafe),
       " --source-code-page 1251", "Caf\xe9"},
      {"a Russian source, not named: its msgid is another text", "ru-src.def",
       po("\"Language: fr\\n\"\n", kafe, cafe), "", "\xca\xe0\xf4\xe5"},
      {"a Russian source, recorded", "ru-src.def",
       po("\"Language: fr\\n\"\n\"X-Karvo-Code-Page: windows-1251\\n\"\n", kafe, cafe), "",
       "Caf\xe9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeAll(dir / "in.po", c.po);
    fs::remove(dir / "out.def");
    const Ran r = run(dir, deftoolCommand("import-po " + c.source + " in.po out.def" + c.options));
    if (c.text.empty()) {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_FALSE(fs::exists(dir / "out.def"));
      continue;
    }
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readAll(dir / "out.def"), encode({{1, c.text}, {2, "EndOfFile!"}}));
  }
  // Without Language, a refused translation says where its code page came from.
  writeAll(dir / "in.po", po("", cafe, kafe));
  EXPECT_NE(run(dir, deftoolCommand("import-po en.def in.po out.def"))
                .err.find("The translations were taken as windows-1252 (the source's: in.po names "
                          "no Language): --code-page names the code page of the table to write"),
            std::string::npos);
  // A source code page named beside the one recorded: the recorded one, in which the msgids
  // were written, is used, and the user told.
  writeAll(dir / "in.po",
           po("\"Language: fr\\n\"\n\"X-Karvo-Code-Page: windows-1251\\n\"\n", kafe, cafe));
  const Ran twice =
      run(dir, deftoolCommand("import-po ru-src.def in.po out.def --source-code-page 1252"));
  EXPECT_EQ(twice.exitCode, 0);
  EXPECT_EQ(twice.err,
            "in.po records windows-1251 as its source's code page, in which its msgids were "
            "written: --source-code-page windows-1252 is not used.\n"
            "1 translated, 0 fuzzy or outdated (source kept), 0 untranslated, 0 not in the "
            "table\n");
}

TEST(PoCodePages, LanguageCodesGiveTheCodePagesOfTheirLanguages) {
  const std::pair<const char*, int> cases[] = {
      {"ru", 1251}, {"ru_RU", 1251},    {"uk", 1251},   {"el", 1253},     {"ja", 932},
      {"ko", 949},  {"zh_CN", 936},     {"zh_TW", 950}, {"zh-Hant", 950}, {"zh_Hans", 936},
      {"pl", 1250}, {"sr@latin", 1250}, {"sr", 1251},   {"pt-BR", 1252},  {"fr", 1252},
      {"tr", 1254}, {"he", 1255},       {"ar", 1256},   {"vi", 1258},     {"th", 874},
      {"", 0},      {"pt BR", 0},       {"1251", 0},    {"-ru", 0}};
  for (const auto& [code, page] : cases) EXPECT_EQ(deftool::languageCodePage(code), page) << code;
}

// A Russian table translated beside the English game, exported with it: the PO file holds the
// English msgids and the Russian msgstrs, both in characters (msgfmt --check takes it), records
// both code pages, and comes back as the Russian table with no option. A text the translation
// has the same as the source, as characters, is left to translate.
TEST(PoCodePages, ATranslatedTableOfAnotherCodePageExportsBesideItsSource) {
  TempDir dir;
  const std::vector<Entry> english = {
      {1, "Don\x92t quit"}, {2, "Load"}, {3, "OK"}, {4, "\x85"}, {5, "EndOfFile!"}};
  const std::vector<Entry> russian = {{1, "\xcd\xe5 \xe2\xfb\xf5\xee\xe4\xe8\xf2\xe5"},
                                      {2, "\xc7\xe0\xe3\xf0\xf3\xe7\xea\xe0"},
                                      {3, "OK"},
                                      {4, "\x85"},  // … in both, as different bytes in neither
                                      {5, "EndOfFile!"}};
  writeAll(dir / "en.def", encode(english));
  writeAll(dir / "ru.def", encode(russian));
  const Ran ex =
      run(dir, deftoolCommand("export-po en.def ru.po --translation ru.def --language ru"));
  ASSERT_EQ(ex.exitCode, 0) << ex.err;
  const std::string po = readAll(dir / "ru.po");
  EXPECT_NE(po.find("\"X-Karvo-Code-Page: windows-1252\\n\"\n"
                    "\"X-Karvo-Translation-Code-Page: windows-1251\\n\"\n"),
            std::string::npos)
      << po;
  EXPECT_NE(po.find("msgid \"Don’t quit\"\nmsgstr \"Не выходите\"\n"), std::string::npos) << po;
  EXPECT_NE(po.find("msgid \"OK\"\nmsgstr \"\"\n"), std::string::npos) << po;
  EXPECT_NE(po.find("msgid \"…\"\nmsgstr \"\"\n"), std::string::npos) << po;
  const Ran check = run(dir, "msgfmt --check -o /dev/null ru.po");
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.err, "");
  // --translation-code-page names it where --language is another (or none).
  ASSERT_EQ(run(dir, deftoolCommand("export-po en.def other.po --translation ru.def "
                                    "--translation-code-page 1251"))
                .exitCode,
            0);
  EXPECT_NE(readAll(dir / "other.po").find("msgstr \"Не выходите\""), std::string::npos);

  const Ran back = run(dir, deftoolCommand("import-po en.def ru.po back.def"));
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(back.err,
            "2 translated, 0 fuzzy or outdated (source kept), 2 untranslated, 0 not in the "
            "table\n");
  EXPECT_EQ(readAll(dir / "back.def"), encode(russian));
}

// windows-1258 holds Vietnamese letters as a base and a tone mark: a translated table's
// msgstrs are written composed, as a PO editor and msgmerge compare them.
TEST(PoCodePages, AReExportWritesComposedTranslations) {
  TempDir dir;
  writeAll(dir / "en.def", encode({{1, "Coffee"}, {2, "EndOfFile!"}}));
  writeAll(dir / "vi.def", encode({{1, "C\xe0 ph\xea"}, {2, "EndOfFile!"}}));    // "cà phê"
  writeAll(dir / "vi2.def", encode({{1, "Ca\xcc ph\xea"}, {2, "EndOfFile!"}}));  // a + U+0300
  for (const char* table : {"vi.def", "vi2.def"}) {
    SCOPED_TRACE(table);
    ASSERT_EQ(run(dir, deftoolCommand(std::string("export-po en.def vi.po --language vi "
                                                  "--translation ") +
                                      table))
                  .exitCode,
              0);
    EXPECT_NE(readAll(dir / "vi.po").find("msgstr \"C\xc3\xa0 ph\xc3\xaa\"\n"), std::string::npos)
        << readAll(dir / "vi.po");
  }
}
