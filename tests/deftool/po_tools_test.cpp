// deftool export-po and import-po against the tools translators use: gettext's msgfmt, msgcat
// and msgmerge, and a translation tool's edits made through python3-polib.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "pofile.h"
#include "support.h"
#include "tools.h"

namespace fs = std::filesystem;
using namespace deffile;
using namespace testsupport;

namespace {

struct Loaded {
  MemoryTable table;
  std::int32_t count = 0;
};

void load(const std::string& path, Loaded& into) {
  NullProgress progress;
  loadDefFile(path, into.table, progress, &into.count);
}

// What the editor's Save as writes for the table at `path` with some texts changed.
std::string savedWith(const TempDir& dir, const std::string& path,
                      const std::map<int, std::string>& texts) {
  Loaded t;
  load(path, t);
  for (const auto& [row, text] : texts) t.table.setCell(kColText, row, text);
  NullProgress progress;
  saveToFile(dir / "expected.def", t.table, t.count, progress);
  const std::string bytes = readAll(dir / "expected.def");
  fs::remove(dir / "expected.def");
  return bytes;
}

// The dump of a file, to compare tables line by line.
std::string dumpOf(const TempDir& dir, const std::string& path) {
  const Ran r = run(dir, deftoolCommand("dump --utf8 " + quoted(path)));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// Every fixture a PO must carry, with the entries export leaves out (end markers).
const std::vector<std::string> kTables = {
    "awkward.def",    "two-entries.def",      "ids.def", "filtered-bytes.def", "shared-texts.def",
    "count-zero.def", "header-high-bytes.def"};

// What an import that refused `n` entries of `po` says last: it wrote nothing.
std::string nothingWritten(const std::string& po, int n) {
  return po + ": " + std::to_string(n) + (n == 1 ? " entry" : " entries") +
         " refused, so nothing was written (--keep-going writes the table, with the source text "
         "for each of them)\n";
}
// The notes that follow faults: how a text that is no format string is marked, and where the
// code page came from when it lacks a character of a translation.
const std::string kNoFormatNote =
    "An entry whose text is no format string can be marked \"#, no-c-format\" in the PO file: "
    "its translation is then not checked against it.\n";
std::string codePageNote(const std::string& page, const std::string& why) {
  return "The translations were taken as " + page + " (" + why +
         "): --code-page names the code page of the table to write, for instance 1251 for "
         "Russian.\n";
}
const std::string kNoLanguage = "the source's: in.po names no Language";

int translatable(const std::string& path) {
  Loaded t;
  load(path, t);
  int n = 0;
  for (int r = 1; r <= t.count; ++r) n += t.table.text(r) != "EndOfFile!";
  return n;
}

}  // namespace

TEST(PoExport, WritesTheHeaderAndOneEntryPerTextButTheEndMarker) {
  TempDir dir;
  writeAll(dir / "Menu Texts.def",
           encode({{1004, "Quit"}, {7, "say \"\xe9\""}, {1004, ""}, {8, "EndOfFile!"}}));
  const Ran r = run(dir, "SOURCE_DATE_EPOCH=86400 " +
                             deftoolCommand("export-po 'Menu Texts.def' out.po --language pt_BR"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(readAll(dir / "out.po"),
            "# Texts of a definition file, for translation.\n"
            "# Each entry's context is its identifier; entries that share an identifier are told\n"
            "# apart as ID#2, ID#3, ... in entry order. Bring the translation back with\n"
            "# deftool import-po.\n"
            "msgid \"\"\n"
            "msgstr \"\"\n"
            "\"Project-Id-Version: Menu Texts\\n\"\n"
            "\"Report-Msgid-Bugs-To: \\n\"\n"
            "\"POT-Creation-Date: 1970-01-02 00:00+0000\\n\"\n"
            "\"PO-Revision-Date: 1970-01-02 00:00+0000\\n\"\n"
            "\"Last-Translator: \\n\"\n"
            "\"Language-Team: \\n\"\n"
            "\"Language: pt_BR\\n\"\n"
            "\"MIME-Version: 1.0\\n\"\n"
            "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
            "\"Content-Transfer-Encoding: 8bit\\n\"\n"
            "\"X-Generator: deftool\\n\"\n"
            "\"X-Karvo-Code-Page: windows-1252\\n\"\n"
            "\n"
            "#. entry 0001\n"
            "#. identifier 1004 is used by 2 entries: this is number 1\n"
            "#: 1004\n"
            "msgctxt \"1004\"\n"
            "msgid \"Quit\"\n"
            "msgstr \"\"\n"
            "\n"
            "#. entry 0002\n"
            "#: 7\n"
            "msgctxt \"7\"\n"
            "msgid \"say \\\"\xc3\xa9\\\"\"\n"
            "msgstr \"\"\n"
            "\n"
            "#. entry 0003\n"
            "#. identifier 1004 is used by 2 entries: this is number 2\n"
            "#: 1004#2\n"
            "msgctxt \"1004#2\"\n"
            "msgid \"\"\n"
            "msgstr \"\"\n");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"Menu Texts.def", "out.po"}));
}

TEST(PoExport, MsgfmtAcceptsEveryExport) {
  TempDir dir;
  for (const std::string& name : kTables) {
    const std::string src = fixture(name).string();
    ASSERT_EQ(
        run(dir, deftoolCommand("export-po " + quoted(src) + " fr.po --language fr")).exitCode, 0);
    const Ran strict = run(dir, "msgfmt --check -o /dev/null fr.po");
    EXPECT_EQ(strict.exitCode, 0) << name << ": " << strict.err;
    EXPECT_EQ(strict.err, "") << name;
    // Without a language the header lacks that field, which msgfmt only warns about.
    ASSERT_EQ(run(dir, deftoolCommand("export-po " + quoted(src) + " any.po")).exitCode, 0);
    const Ran plain = run(dir, "msgfmt --check -o /dev/null any.po");
    EXPECT_EQ(plain.exitCode, 0) << name << ": " << plain.err;
    EXPECT_EQ(plain.err.find("error"), std::string::npos) << plain.err;
  }
}

TEST(PoImport, AnUneditedExportGivesWhatSaveAsWrites) {
  TempDir dir;
  for (const std::string& name : kTables) {
    const std::string src = fixture(name).string();
    ASSERT_EQ(run(dir, deftoolCommand("export-po " + quoted(src) + " t.po")).exitCode, 0);
    const Ran r = run(dir, deftoolCommand("import-po " + quoted(src) + " t.po out.def"));
    ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "0 translated, 0 fuzzy or outdated (source kept), " +
                         std::to_string(translatable(src)) + " untranslated, 0 not in the table\n")
        << name;
    EXPECT_EQ(readAll(dir / "out.def"), savedWith(dir, src, {})) << name;
  }
}

TEST(PoImport, ATranslationToolsEditsComeBackExactly) {
  TempDir dir;
  const std::string src = fixture("awkward.def").string();
  ASSERT_EQ(run(dir, deftoolCommand("export-po " + quoted(src) + " t.po")).exitCode, 0);
  // Every text "[fr] "-prefixed but entry 2 (fuzzy) and entry 6 (its source text changed since)
  // and the end markers (rows 9 and 12), which keep theirs.
  Loaded t;
  load(src, t);
  std::map<int, std::string> expected;
  for (int r : {1, 3, 4, 5, 7, 8, 10, 11}) expected[r] = "[fr] " + std::string(t.table.text(r));
  const std::string want = savedWith(dir, src, expected);

  for (const char* extra : {"", " --drop-contexts"}) {
    SCOPED_TRACE(extra);
    const Ran edit = run(
        dir, kTranslate + " t.po fr.po --fuzzy 1001 --change-msgid 1004#2" + std::string(extra));
    ASSERT_EQ(edit.exitCode, 0) << edit.err;
    const Ran r = run(dir, deftoolCommand("import-po " + quoted(src) + " fr.po out.def"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "8 translated, 2 fuzzy or outdated (source kept), 0 untranslated, 0 not in "
              "the table\n");
    writeAll(dir / "want.def", want);
    EXPECT_EQ(dumpOf(dir, "out.def"), dumpOf(dir, "want.def"));
    EXPECT_EQ(readAll(dir / "out.def"), want);
  }
}

// The texts come out in table order whatever the order of the PO entries, with rows that have
// no entry between them, and from tables whose texts are shared, out of order or had bytes
// dropped by the load.
TEST(PoImport, EntriesInAnyOrderOrMissingGiveWhatSaveAsWrites) {
  TempDir dir;
  struct Case {
    std::string table, po, summary;
    std::map<int, std::string> texts;
  } cases[] = {
      {"shared-texts.def",
       "msgctxt \"30\"\nmsgid \"first\"\nmsgstr \"premier\"\n\n"
       "msgctxt \"10\"\nmsgid \"first\"\nmsgstr \"\"\n",
       "1 translated, 0 fuzzy or outdated (source kept), 2 untranslated, 0 not in the table\n",
       {{3, "premier"}}},
      // Entry 3 is "A", 0xFF, "B": once loaded as "AB" (0xFF dropped), now with its ÿ, so a
      // translation made for "AB" is outdated and one for "AÿB" is taken.
      {"filtered-bytes.def",
       "msgctxt \"3\"\nmsgid \"AB\"\nmsgstr \"ab, the third\"\n\n"
       "msgctxt \"1\"\nmsgid \"AB\"\nmsgstr \"ab\"\n",
       "1 translated, 1 fuzzy or outdated (source kept), 2 untranslated, 0 not in the table\n",
       {{1, "ab"}}},
      {"filtered-bytes.def",
       "msgctxt \"3\"\nmsgid \"A\xc3\xbf"
       "B\"\nmsgstr \"ab, the third\"\n\n"
       "msgctxt \"1\"\nmsgid \"AB\"\nmsgstr \"ab\"\n",
       "2 translated, 0 fuzzy or outdated (source kept), 2 untranslated, 0 not in the table\n",
       {{1, "ab"}, {3, "ab, the third"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string src = fixture(c.table).string();
    writeAll(dir / "in.po", c.po);
    const Ran r = run(dir, deftoolCommand("import-po " + quoted(src) + " in.po out.def"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, c.summary);
    EXPECT_EQ(readAll(dir / "out.def"), savedWith(dir, src, c.texts));
  }
}

TEST(PoImport, MsgcatOutputImportsAsItsInputDoes) {
  TempDir dir;
  const std::string src = fixture("awkward.def").string();
  ASSERT_EQ(run(dir, deftoolCommand("export-po " + quoted(src) + " t.po")).exitCode, 0);
  ASSERT_EQ(run(dir, kTranslate + " t.po fr.po --fuzzy 1003").exitCode, 0);
  const Ran cat = run(dir, "msgcat fr.po -o cat.po");
  ASSERT_EQ(cat.exitCode, 0) << cat.err;
  ASSERT_NE(readAll(dir / "cat.po"), readAll(dir / "fr.po"));  // msgcat writes it its own way

  const Ran direct = run(dir, deftoolCommand("import-po " + quoted(src) + " fr.po direct.def"));
  const Ran viaCat = run(dir, deftoolCommand("import-po " + quoted(src) + " cat.po cat.def"));
  ASSERT_EQ(direct.exitCode, 0) << direct.err;
  ASSERT_EQ(viaCat.exitCode, 0) << viaCat.err;
  EXPECT_EQ(viaCat.err, direct.err);
  EXPECT_EQ(
      direct.err,
      "9 translated, 1 fuzzy or outdated (source kept), 0 untranslated, 0 not in the table\n");
  EXPECT_EQ(readAll(dir / "cat.def"), readAll(dir / "direct.def"));
}

TEST(PoImport, MsgmergeCarriesTheTranslationToTheGamesNewTable) {
  TempDir dir;
  const std::vector<Entry> oldTable = {{1, "New game"},
                                       {2, "Load a saved game"},
                                       {3, "Sound effects volume"},
                                       {4, "Quit"},
                                       {5, "EndOfFile!"}};
  std::vector<Entry> newTable = oldTable;
  newTable[2].text = "Sound effects volume level";                    // changed
  newTable.insert(newTable.begin() + 4, Entry{9, "Zebra crossing"});  // added
  writeAll(dir / "old.def", encode(oldTable));
  writeAll(dir / "new.def", encode(newTable));

  ASSERT_EQ(run(dir, deftoolCommand("export-po old.def old.po")).exitCode, 0);
  ASSERT_EQ(run(dir, kTranslate + " old.po fr.po").exitCode, 0);
  ASSERT_EQ(run(dir, deftoolCommand("export-po new.def new.pot")).exitCode, 0);
  const Ran merge = run(dir, "msgmerge --quiet fr.po new.pot -o merged.po");
  ASSERT_EQ(merge.exitCode, 0) << merge.err;
  ASSERT_EQ(run(dir, "msgfmt --check -o /dev/null merged.po").exitCode, 0);

  const Ran r = run(dir, deftoolCommand("import-po new.def merged.po fr.def"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(
      r.err,
      "3 translated, 1 fuzzy or outdated (source kept), 1 untranslated, 0 not in the table\n");
  const std::string want =
      savedWith(dir, dir / "new.def",
                {{1, "[fr] New game"}, {2, "[fr] Load a saved game"}, {4, "[fr] Quit"}});
  EXPECT_EQ(readAll(dir / "fr.def"), want);
}

TEST(PoExport, APartlyTranslatedTableFillsTheMsgstrsAndComesBack) {
  TempDir dir;
  const std::vector<Entry> source = {
      {1, "Yes"}, {2, "No"}, {2, "Cancel"}, {3, "OK"}, {4, "EndOfFile!"}};
  std::vector<Entry> target = source;
  target[0].text = "Oui";
  target[2].text = "Annuler";  // the second entry with identifier 2
  writeAll(dir / "en.def", encode(source));
  writeAll(dir / "fr.def", encode(target));
  const Ran r =
      run(dir, deftoolCommand("export-po en.def fr.po --translation=fr.def --language=fr"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string po = readAll(dir / "fr.po");
  EXPECT_NE(po.find("msgctxt \"1\"\nmsgid \"Yes\"\nmsgstr \"Oui\"\n"), std::string::npos) << po;
  EXPECT_NE(po.find("msgctxt \"2\"\nmsgid \"No\"\nmsgstr \"\"\n"), std::string::npos) << po;
  EXPECT_NE(po.find("msgctxt \"2#2\"\nmsgid \"Cancel\"\nmsgstr \"Annuler\"\n"), std::string::npos);
  // "OK" is the same in both: left for the translator, as any text not yet translated.
  EXPECT_NE(po.find("msgctxt \"3\"\nmsgid \"OK\"\nmsgstr \"\"\n"), std::string::npos) << po;
  EXPECT_EQ(run(dir, "msgfmt --check -o /dev/null fr.po").exitCode, 0);

  const Ran back = run(dir, deftoolCommand("import-po en.def fr.po out.def"));
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(
      back.err,
      "2 translated, 0 fuzzy or outdated (source kept), 2 untranslated, 0 not in the table\n");
  EXPECT_EQ(readAll(dir / "out.def"), encode(target));
}

TEST(PoImport, RefusesWhatTheTableCannotTakeAndWritesNothing) {
  TempDir dir;
  writeAll(dir / "src.def", encode({{10, "Hello"}, {20, "World"}, {30, "EndOfFile!"}}));
  const std::string header =
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";  // 4 lines
  const std::string hello = "msgctxt \"10\"\nmsgid \"Hello\"\n";                      // 5, 6
  struct Case {
    std::string name, po, error;
  } cases[] = {
      {"bad syntax", header + hello + "msgstr \"Bonjour\n",
       "in.po:7: end-of-line within string.\n"},
      {"unknown keyword", header + hello + "msgstr \"\"\nmsgstring \"x\"\n",
       "in.po:8: keyword \"msgstring\" unknown.\n"},
      {"charset", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-15\\n\"\n",
       "in.po:2: the file's charset is ISO-8859-15; only UTF-8 PO files are read (msgconv "
       "--to-code=UTF-8 converts one)\n"},
      // Its header is in its charset too: the charset is what is wrong, not its UTF-8.
      {"charset, with a header in it",
       "msgid \"\"\nmsgstr \"\"\n\"Last-Translator: J\xf6rg\\n\"\n"
       "\"Content-Type: text/plain; charset=ISO-8859-15\\n\"\n\n" +
           hello + "msgstr \"\xe9t\xe9\"\n",
       "in.po:2: the file's charset is ISO-8859-15; only UTF-8 PO files are read (msgconv "
       "--to-code=UTF-8 converts one)\n"},
      // xgettext's placeholder, in a file that is not ASCII: which charset is it in?
      {"CHARSET beyond ASCII",
       "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CHARSET\\n\"\n\n" + hello +
           "msgstr \"\xc3\xa9t\xc3\xa9\"\n",
       "in.po:6: 'msgstr' holds a character beyond ASCII, but the file's charset is CHARSET, a "
       "template's placeholder: write the charset it is in into its header (and convert it with "
       "msgconv --to-code=UTF-8 where that is not UTF-8)\n"},
      {"plural", header + hello + "msgid_plural \"Hellos\"\nmsgstr[0] \"\"\n",
       "in.po:7: plural forms (msgid_plural) are not supported: a table entry has one text.\n"},
      {"outside the code page", header + hello + "msgstr \"\xce\xa9mega\"\n",
       "in.po:7: the translation of 10 holds '\xce\xa9' (U+03A9), which windows-1252 lacks.\n" +
           codePageNote("windows-1252", kNoLanguage) + nothingWritten("in.po", 1)},
      {"line break", header + hello + "msgstr \"Bon\\njour\"\n",
       "in.po:7: the translation of 10 holds U+000A, which becomes byte 0x0A, a byte that a load "
       "of the table drops.\n" +
           nothingWritten("in.po", 1)},
      {"a code page the header names that is none",
       "msgid \"\"\nmsgstr \"\"\n\"X-Karvo-Code-Page: koi8-r\\n\"\n\n" + hello + "msgstr \"x\"\n",
       "in.po:2: the header's code page 'koi8-r' is none of 874, 1250 to 1258, 932, 936, 949 and "
       "950.\n"},
      {"a header after entries read in another code page",
       hello + "msgstr \"x\"\n\nmsgid \"\"\nmsgstr \"X-Karvo-Code-Page: windows-1251\\n\"\n",
       "in.po:6: the header names windows-1251, but the entries before it were read as "
       "windows-1252: the header must come first.\n"},
      {"not UTF-8", header + hello + "msgstr \"Bonjour \\xe9\"\n",
       "in.po:7: 'msgstr' of 10 is not valid UTF-8 (malformed UTF-8 at byte 8)\n" +
           nothingWritten("in.po", 1)},
      {"two entries for one key",
       header + hello + "msgstr \"Salut\"\n\n#: 10\nmsgid \"Hello\"\nmsgstr \"Bonjour\"\n",
       "in.po:10: a second entry for 10 (the first is at line 5)\n" + nothingWritten("in.po", 1)},
  };
  // The full stop comes as behind every error: not behind a closing parenthesis.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeAll(dir / "in.po", c.po);
    const Ran r = run(dir, deftoolCommand("import-po src.def in.po out.def"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.error);
    EXPECT_FALSE(fs::exists(dir / "out.def"));
  }
  // An existing OUT stays as it was.
  writeAll(dir / "out.def", "old");
  EXPECT_EQ(run(dir, deftoolCommand("import-po src.def in.po out.def")).exitCode, 1);
  EXPECT_EQ(readAll(dir / "out.def"), "old");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.po", "out.def", "src.def"}));

  // A byte that a load drops is refused wherever it stands in the translation: a load would give
  // another text than the one the translator wrote.
  const std::string longer(40, 'x');
  for (const auto& [msgstr, byte] :
       std::vector<std::pair<std::string, std::string>>{{"Bonjour\\n", "000A"},
                                                        {"\\tBonjour", "0009"},
                                                        {"\\n", "000A"},
                                                        {longer + "\\r\\n", "000D"},
                                                        {longer + "\\n" + longer, "000A"},
                                                        {"Bon\\024jour", "0014"}}) {
    SCOPED_TRACE(msgstr);
    writeAll(dir / "in.po", header + hello + "msgstr \"" + msgstr + "\"\n");
    writeAll(dir / "out.def", "old");
    const Ran r = run(dir, deftoolCommand("import-po src.def in.po out.def"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "in.po:7: the translation of 10 holds U+" + byte + ", which becomes byte 0x" +
                         byte.substr(2) + ", a byte that a load of the table drops.\n" +
                         nothingWritten("in.po", 1));
    EXPECT_EQ(readAll(dir / "out.def"), "old");
  }
  // The first byte a load keeps, 0x15, goes in.
  writeAll(dir / "in.po", header + hello + "msgstr \"Bon\\025jour\"\n");
  EXPECT_EQ(run(dir, deftoolCommand("import-po src.def in.po out.def")).exitCode, 0);
  EXPECT_EQ(readAll(dir / "out.def"),
            encode({{10, "Bon\x15jour"}, {20, "World"}, {30, "EndOfFile!"}}));

  // 0xFF was refused here once, as a byte that a load dropped; a load keeps it now (it is ÿ in
  // windows-1252 and я in windows-1251), so the translation goes in.
  writeAll(dir / "in.po", header + "msgctxt \"20\"\nmsgid \"World\"\nmsgstr \"\xc3\xbf\"\n");
  const Ran ydiaeresis = run(dir, deftoolCommand("import-po src.def in.po out.def"));
  EXPECT_EQ(ydiaeresis.exitCode, 0) << ydiaeresis.err;
  EXPECT_EQ(readAll(dir / "out.def"), encode({{10, "Hello"}, {20, "\xff"}, {30, "EndOfFile!"}}));
}

namespace {
// The line of `text` in the file at `path` (from 1), 0 when it has none.
int lineOf(const std::string& path, const std::string& text) {
  const std::string all = readAll(path);
  const std::size_t at = all.find(text);
  return at == std::string::npos ? 0
                                 : 1 + static_cast<int>(std::count(
                                           all.begin(), all.begin() + static_cast<long>(at), '\n'));
}
}  // namespace

// A translator on a Russian desktop: the PO records windows-1251, the tool translates into
// Cyrillic, and the import gives the table in windows-1251 whatever the locale it runs in. A
// Greek word has no place there and is refused.
TEST(PoImport, ARussianTranslationComesBackInWindows1251) {
  TempDir dir;
  writeAll(dir / "en.def",
           encode({{1, "Load"}, {2, "Save as"}, {3, "Sound"}, {4, "Quit"}, {5, "EndOfFile!"}}));
  const Ran ex = run(dir, deftoolCommand("export-po en.def ru.po --language ru", "ru_RU.UTF-8"));
  ASSERT_EQ(ex.exitCode, 0) << ex.err;
  EXPECT_NE(readAll(dir / "ru.po").find("\"X-Karvo-Code-Page: windows-1251\\n\"\n"),
            std::string::npos);
  const std::string translate = kTranslate +
                                " ru.po tr.po --language ru --set '1=Загрузить' "
                                "--set '2=Сохранить как…' --set '4=Выход'";

  ASSERT_EQ(run(dir, translate + " --set '3=Ήχος'").exitCode, 0);
  ASSERT_EQ(run(dir, "msgfmt --check -o /dev/null tr.po").exitCode, 0);
  const Ran greek = run(dir, deftoolCommand("import-po en.def tr.po out.def"));
  EXPECT_EQ(greek.exitCode, 1);
  EXPECT_EQ(greek.err, "tr.po:" + std::to_string(lineOf(dir / "tr.po", "msgstr \"Ήχος\"")) +
                           ": the translation of 3 holds '\xce\x89' (U+0389), which windows-1251 "
                           "lacks.\n" +
                           codePageNote("windows-1251", "the one of its Language, ru") +
                           nothingWritten("tr.po", 1));
  EXPECT_FALSE(fs::exists(dir / "out.def"));

  ASSERT_EQ(run(dir, translate + " --set '3=Звук'").exitCode, 0);
  const std::vector<Entry> russian = {{1, "\xc7\xe0\xe3\xf0\xf3\xe7\xe8\xf2\xfc"},
                                      {2, "\xd1\xee\xf5\xf0\xe0\xed\xe8\xf2\xfc \xea\xe0\xea\x85"},
                                      {3, "\xc7\xe2\xf3\xea"},
                                      {4, "\xc2\xfb\xf5\xee\xe4"},
                                      {5, "EndOfFile!"}};
  // The PO's code page, in the C locale and in a Japanese one alike.
  for (const char* locale : {"C", "ja_JP.UTF-8"}) {
    const Ran r = run(dir, deftoolCommand("import-po en.def tr.po out.def", locale));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(
        r.err,
        "4 translated, 0 fuzzy or outdated (source kept), 0 untranslated, 0 not in the table\n");
    EXPECT_EQ(readAll(dir / "out.def"), encode(russian)) << locale;
    fs::remove(dir / "out.def");
  }
  ASSERT_EQ(run(dir, deftoolCommand("import-po en.def tr.po out.def")).exitCode, 0);
  EXPECT_EQ(run(dir, deftoolCommand("dump --utf8 out.def", "ru_RU.UTF-8")).out,
            "0001\t1\t48\tЗагрузить\n0002\t2\t58\tСохранить как…\n0003\t3\t73\tЗвук\n"
            "0004\t4\t78\tВыход\n0005\t5\t84\tEndOfFile!\n");
  // The code page given overrides the PO's.
  const Ran western = run(dir, deftoolCommand("import-po en.def tr.po w.def --code-page 1252"));
  EXPECT_EQ(western.exitCode, 1);
  EXPECT_NE(western.err.find(": the translation of 1 holds '\xd0\x97' (U+0417), which "
                             "windows-1252 lacks.\n"),
            std::string::npos)
      << western.err;
  EXPECT_FALSE(fs::exists(dir / "w.def"));

  // A PO that records no code page is read in the locale's.
  writeAll(dir / "plain.po", "msgctxt \"3\"\nmsgid \"Sound\"\nmsgstr \"Звук\"\n");
  ASSERT_EQ(run(dir, deftoolCommand("import-po en.def plain.po ru.def", "ru_RU.UTF-8")).exitCode,
            0);
  EXPECT_EQ(
      readAll(dir / "ru.def"),
      encode(
          {{1, "Load"}, {2, "Save as"}, {3, "\xc7\xe2\xf3\xea"}, {4, "Quit"}, {5, "EndOfFile!"}}));
  EXPECT_EQ(run(dir, deftoolCommand("import-po en.def plain.po c.def")).exitCode, 1);
}

// A Japanese table goes out and comes back whole: pairs whose trail byte is a backslash or a
// quote, pairs the code page writes otherwise, a lead byte alone.
TEST(PoImport, AJapaneseTableComesBackExactlyAndTakesItsTranslation) {
  TempDir dir;
  const std::vector<Entry> table = {{1, "\x93\xc7\x82\xdd\x8d\x9e\x82\xdd"},
                                    {2, "\x83\x5c\x95\x5c \x81\x22"},
                                    {3, "\x87\x90\xfa\x54 \x82"},
                                    {4, "EndOfFile!"}};
  writeAll(dir / "ja.def", encode(table));
  ASSERT_EQ(run(dir, deftoolCommand("export-po ja.def ja.po", "ja_JP.UTF-8")).exitCode, 0);
  const Ran strict = run(dir, "msgfmt --check -o /dev/null ja.po");
  EXPECT_EQ(strict.exitCode, 0) << strict.err;
  const std::string po = readAll(dir / "ja.po");
  EXPECT_NE(po.find("msgid \"読み込み\"\n"), std::string::npos) << po;
  // The lead byte without a trail byte is its stand-in, U+100081.
  EXPECT_NE(po.find("msgid \"ソ表 \xf4\x80\x82\x81\\\"\"\n"), std::string::npos) << po;
  const Ran same = run(dir, deftoolCommand("import-po ja.def ja.po out.def"));
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(readAll(dir / "out.def"), encode(table));

  ASSERT_EQ(run(dir, kTranslate + " ja.po tr.po --language ja --set '1=ロード' --set '2=セーブ'")
                .exitCode,
            0);
  const Ran r = run(dir, deftoolCommand("import-po ja.def tr.po out.def"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readAll(dir / "out.def"), encode({{1, "\x83\x8d\x81\x5b\x83\x68"},
                                              {2, "\x83\x5a\x81\x5b\x83\x75"},
                                              {3, "[fr] \x87\x90\xfa\x54 \x82"},
                                              {4, "EndOfFile!"}}));
}

TEST(PoImport, WhatIsNotUsedIsOnlyCounted) {
  TempDir dir;
  writeAll(dir / "src.def",
           encode({{10, "Hello"}, {20, "World"}, {30, "Again"}, {40, "EndOfFile!"}}));
  writeAll(dir / "in.po",
           "msgctxt \"10\"\nmsgid \"Hello\"\nmsgstr \"Bonjour\"\n\n"
           // fuzzy: not used, so its character outside the code page does no harm
           "#, fuzzy\nmsgctxt \"20\"\nmsgid \"World\"\nmsgstr \"\xce\xa9\"\n\n"
           // a key the table lacks, an end marker's, one that is no key, and none at all
           "msgctxt \"99\"\nmsgid \"Gone\"\nmsgstr \"Parti\"\n\n"
           "msgctxt \"40\"\nmsgid \"EndOfFile!\"\nmsgstr \"FinDuFichier!\"\n\n"
           "msgctxt \"010\"\nmsgid \"Hello\"\nmsgstr \"Salut\"\n\n"
           "#: menu.c:12\nmsgid \"Again\"\nmsgstr \"Encore\"\n");
  const Ran r = run(dir, deftoolCommand("import-po src.def in.po out.def"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            "1 translated, 1 fuzzy or outdated (source kept), 1 untranslated, 4 not in the table\n"
            "not in the table: in.po:10 (99), in.po:14 (40), in.po:18 (010), in.po:23 (#: "
            "menu.c:12)\n");
  EXPECT_EQ(readAll(dir / "out.def"),
            encode({{10, "Bonjour"}, {20, "World"}, {30, "Again"}, {40, "EndOfFile!"}}));
}

TEST(PoCommands, FailuresAndWrongUsage) {
  TempDir dir;
  writeAll(dir / "src.def", encode({{1, "Hi"}, {2, "EndOfFile!"}}));
  writeAll(dir / "ok.po", "msgctxt \"1\" msgid \"Hi\" msgstr \"Salut\"\n");
  // A usage error says what is wrong, then where to read more.
  const std::string more = "\nTry 'deftool --help' for more information.\n";
  struct Case {
    std::string args;
    int exitCode;
    std::string err;
  } cases[] = {
      {"export-po missing.def out.po", 1, "missing.def: File not found.\n"},
      {"export-po src.def no/such/folder/out.po", 1, "no/such/folder/out.po: Invalid filename.\n"},
      {"export-po src.def out.po --translation missing.def", 1, "missing.def: File not found.\n"},
      {"export-po src.def .", 1, ".: File access denied.\n"},
      {"import-po src.def missing.po out.po", 1, "missing.po: File not found.\n"},
      {"import-po missing.def ok.po out.def", 1, "missing.def: File not found.\n"},
      {"import-po src.def ok.po no/such/folder/out.def", 1,
       "no/such/folder/out.def: Invalid filename.\n"},
      {"export-po src.def out.po --language 'pt BR'", 2,
       "deftool: 'pt BR' is not a language code (fr, pt_BR, sr@latin, ...)" + more},
      {"export-po src.def out.po --translation=", 2, "deftool: --translation needs a file" + more},
      {"export-po src.def out.po --translation-source src.def", 2,
       "deftool: --translation-source needs a file and --translation" + more},
      {"export-po src.def out.po --lang fr", 2,
       "deftool: export-po: unknown option '--lang'" + more},
      {"export-po src.def out.po --language", 2,
       "deftool: export-po: --language needs a value" + more},
      {"export-po src.def out.po --language=fr --language=de", 2,
       "deftool: export-po: --language given twice" + more},
      {"export-po src.def", 2,
       "deftool: export-po takes SOURCE.def OUT.po, but 1 file was given" + more},
      {"import-po src.def ok.po", 2,
       "deftool: import-po takes SOURCE.def IN.po OUT.def, but 2 files were given" + more},
      {"import-po src.def ok.po out.def --utf8", 2,
       "deftool: import-po: unknown option '--utf8'" + more},
      {"import-po src.def ok.po out.def --keep-going=yes", 2,
       "deftool: import-po: --keep-going takes no value" + more},
      {"import-po - - out.def", 2, "deftool: standard input (-) can be read only once" + more},
      {"import-po src.def ok.po out.def --source-code-page 1200", 2,
       "deftool: '1200' is not a code page deftool knows: give one of 874, 1250 to 1258, 932, "
       "936, 949 and 950, as 1251, cp1251 or windows-1251\n"},
      {"impot-po src.def ok.po out.def", 2,
       "deftool: 'impot-po' is no command (dump, build, export-po, import-po, check)" + more},
      {"", 2, "deftool: no command given" + more},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Ran r = run(dir, deftoolCommand(c.args));
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"ok.po", "src.def"}));
  }
  const Ran version = run(dir, deftoolCommand("--version"));
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "deftool (Karvo Editor) 2.0\n");
  const Ran help = run(dir, deftoolCommand("--help"));
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("1004, 1004#2, 1004#3"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
}

// Entries that share one text write it once each: a small crafted table would make an export,
// or an import's save, write without end. Each is refused before anything is written, at the
// bound dump stops at.
TEST(PoCommands, SharedTextsThatWouldWriteWithoutEndAreRefused) {
  TempDir dir;
  const std::string file = sharedTextTable();
  writeAll(dir / "shared.def", file);
  const std::string header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  writeAll(dir / "header.po", header);
  const std::uint64_t table = 64 * file.size() + (64u << 20),
                      both = 64 * (file.size() + header.size()) + (64u << 20);
  const struct Case {
    std::string args, err;
  } cases[] = {
      {"export-po shared.def out.po",
       "Export refused: the PO file would pass " + std::to_string(table) +
           " bytes (64 times what the tables hold and 64 MiB more)\n"},
      {"export-po shared.def out.po --translation shared.def",
       "Export refused: the PO file would pass " +
           std::to_string(64 * 2 * file.size() + (64u << 20)) +
           " bytes (64 times what the tables hold and 64 MiB more)\n"},
      {"import-po shared.def header.po out.def",
       "Import refused: the table would pass " + std::to_string(both) +
           " bytes (64 times what the table and the PO file hold and 64 MiB more)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Ran r = run(dir, deftoolCommand(c.args));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"header.po", "shared.def"}));
  }
}

namespace {
// The PO files' messages by msgid, each with whether it is flagged c-format.
std::map<std::string, bool> cFormatFlags(const std::string& path) {
  std::map<std::string, bool> out;
  deftool::readPoFile(path, [&](const deftool::PoMessage& m) {
    out[std::string(m.id)] = m.format == deftool::PoFormatFlag::kCFormat;
  });
  return out;
}
}  // namespace

// An export flags "c-format" the texts xgettext flags in a C program, and only those.
TEST(PoExport, FlagsCFormatWhereXgettextDoes) {
  TempDir dir;
  const std::vector<std::string> texts = {
      "plain", "100%", "%%",  "%d items", "50%% off", "%5.2f",   "%s and %", "%1$s %2$d", "%2$d",
      "%y",    "%lld", "%*d", "%m",       "% d",      "%1$s %s", "%I",       "%c %ls %p"};
  std::vector<Entry> entries;
  std::string program = "const char *texts[] = {\n";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    entries.push_back({static_cast<std::int32_t>(i + 1), texts[i]});
    program += "  _(\"" + texts[i] + "\"),\n";
  }
  entries.push_back({99, "EndOfFile!"});
  writeAll(dir / "src.def", encode(entries));
  writeAll(dir / "texts.c", program + "};\n");
  ASSERT_EQ(run(dir,
                "xgettext -k_ -o - texts.c | sed s/charset=CHARSET/charset=UTF-8/ "
                ">xgettext.po")
                .exitCode,
            0);
  ASSERT_EQ(run(dir, deftoolCommand("export-po src.def out.po")).exitCode, 0);
  std::map<std::string, bool> theirs = cFormatFlags(dir / "xgettext.po");
  theirs.erase("");  // the header
  EXPECT_EQ(cFormatFlags(dir / "out.po"), theirs);
  EXPECT_EQ(run(dir, "msgfmt --check -o /dev/null out.po").exitCode, 0);
}

// A translation whose directives differ from its source's is refused where msgfmt --check
// refuses it, and taken where msgfmt takes it.
TEST(PoImport, TheDirectiveCheckAgreesWithMsgfmt) {
  TempDir dir;
  const std::pair<std::string, std::string> pairs[] = {
      {"%d", "%i"},           {"%d", "%u"},
      {"%x", "%u"},           {"%d", "%ld"},
      {"%s", "%d"},           {"%d %s", "%d"},
      {"%d", "%d %s"},        {"%1$s %2$d", "%2$d %1$s"},
      {"%s %d", "%2$d %1$s"}, {"50%% off", "50 off"},
      {"x %d", "x"},          {"%5.2f", "%f"},
      {"%f", "%Lf"},          {"%f", "%g"},
      {"%c", "%lc"},          {"%s", "%ls"},
      {"%*d", "%d"},          {"%*d", "%d %d"},
      {"%d", "100%"},         {"%lld", "%qd"},
      {"%zu", "%Zu"},         {"%hhd", "%hd"},
      {"%p", "%s"},           {"%d", "%'d"},
      {"%s", "%2$s"},         {"%d", "%1$d"},
      {"%s", "x %% y %s"},    {"%m", "x"},
      {"%d", "%d%"},          {"%s", "%1$s %s"}};
  const std::string header =
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  for (const auto& [source, translation] : pairs) {
    SCOPED_TRACE(source + " -> " + translation);
    writeAll(dir / "src.def", encode({{1, source}, {2, "EndOfFile!"}}));
    writeAll(dir / "in.po", header + "#, c-format\nmsgctxt \"1\"\nmsgid \"" + source +
                                "\"\nmsgstr \"" + translation + "\"\n");
    const bool msgfmt = run(dir, "msgfmt --check -o /dev/null in.po").exitCode == 0;
    const Ran ours = run(dir, deftoolCommand("import-po src.def in.po out.def"));
    EXPECT_EQ(ours.exitCode == 0, msgfmt) << ours.err;
    EXPECT_EQ(fs::exists(dir / "out.def"), msgfmt);
    fs::remove(dir / "out.def");
  }
}

// Every pair of directives, one in the source and one in its translation, of every type printf
// knows (each integer size, double and long double, characters and strings narrow and wide,
// pointers): refused where msgfmt --check-format refuses it, taken where it takes it, all in one
// file and one run.
TEST(PoImport, EveryPairOfArgumentTypesIsJudgedAsMsgfmtJudgesIt) {
  TempDir dir;
  const std::vector<std::string> directives = {
      "%d",  "%i", "%hhd", "%hd", "%ld", "%lld", "%qd", "%jd", "%zd", "%td", "%u", "%x",
      "%lu", "%f", "%e",   "%lf", "%Lf", "%Le",  "%c",  "%lc", "%s",  "%ls", "%p", "%n"};
  std::vector<Entry> table;
  std::string po = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  std::map<int, std::string> pairAt;  // msgstr line -> the pair
  int line = 3;
  for (const std::string& source : directives)
    for (const std::string& translation : directives) {
      const int id = static_cast<int>(table.size()) + 1;
      table.push_back({id, "a " + source + " b"});
      po += "\n#, c-format\nmsgctxt \"" + std::to_string(id) + "\"\nmsgid \"a " + source +
            " b\"\nmsgstr \"x " + translation + " y\"\n";
      line += 5;
      pairAt[line] = source + " -> " + translation;
    }
  table.push_back({static_cast<int>(table.size()) + 1, "EndOfFile!"});
  writeAll(dir / "src.def", encode(table));
  writeAll(dir / "in.po", po);
  // The msgstr lines each refuses.
  const auto refused = [&](const std::string& out) {
    std::set<std::string> pairs;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);)
      if (l.rfind("in.po:", 0) == 0) pairs.insert(pairAt[std::atoi(l.c_str() + 6)]);
    pairs.erase("");
    return pairs;
  };
  const Ran msgfmt = run(dir, "msgfmt --check-format -o /dev/null in.po");
  const Ran ours = run(dir, deftoolCommand("import-po --keep-going src.def in.po out.def"));
  const std::set<std::string> byMsgfmt = refused(msgfmt.err), byUs = refused(ours.err);
  // msgfmt takes each directive against itself and a few as their synonyms (%d and %i, %lld and
  // %qd, %f and %lf), and refuses the other pairs.
  ASSERT_GT(byMsgfmt.size(), directives.size() * (directives.size() - 3));
  std::vector<std::string> onlyMsgfmt, onlyUs;
  std::set_difference(byMsgfmt.begin(), byMsgfmt.end(), byUs.begin(), byUs.end(),
                      std::back_inserter(onlyMsgfmt));
  std::set_difference(byUs.begin(), byUs.end(), byMsgfmt.begin(), byMsgfmt.end(),
                      std::back_inserter(onlyUs));
  EXPECT_EQ(onlyMsgfmt, std::vector<std::string>{}) << "taken, but refused by msgfmt";
  EXPECT_EQ(onlyUs, std::vector<std::string>{}) << "refused, but taken by msgfmt";
}

// The flags a PO editor or xgettext writes decide the check as msgfmt --check-format reads
// them: c-format and possible-c-format (xgettext's guess) check the translation's directives,
// no-c-format and impossible-c-format leave it alone, whatever other flags stand beside them.
TEST(PoImport, FormatFlagsDecideTheCheckAsMsgfmtReadsThem) {
  TempDir dir;
  writeAll(dir / "src.def", encode({{1, "%d gold"}, {2, "EndOfFile!"}}));
  for (const std::string flags :
       {"c-format", "possible-c-format", "no-c-format", "impossible-c-format",
        "possible-c-format, no-wrap", "no-wrap, possible-c-format", "no-wrap,c-format"}) {
    SCOPED_TRACE(flags);
    for (const std::string translation : {"%s or", "%d or"}) {
      writeAll(dir / "in.po",
               "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n#, " + flags +
                   "\nmsgctxt \"1\"\nmsgid \"%d gold\"\nmsgstr \"" + translation + "\"\n");
      const bool msgfmt = run(dir, "msgfmt --check-format -o /dev/null in.po").exitCode == 0;
      const Ran ours = run(dir, deftoolCommand("import-po src.def in.po out.def"));
      EXPECT_EQ(ours.exitCode == 0, msgfmt) << translation << ": " << ours.err;
      EXPECT_EQ(fs::exists(dir / "out.def"), msgfmt) << translation;
      fs::remove(dir / "out.def");
    }
  }
}

// A percent sign before a word is the text's own: such a text is not flagged c-format, and its
// translation is taken however it writes it; a text with real directives is flagged, and its
// translation checked. msgfmt --check-format, reading the flags export-po writes, agrees with
// every verdict; and so does it where the translator marks an entry no-c-format.
TEST(PoImport, PercentSignsOfTheTextAreNotDirectivesAndMsgfmtAgrees) {
  TempDir dir;
  const struct Case {
    std::string source, translation;
    bool flagged;
  } cases[] = {
      {"50% damage", "50 % урона", false},
      {"+50% damage", "+50 % урона", false},
      {"93% of width", "93 % ширины", false},
      {"100% complete", "готово на 100 %", false},
      {"Invalid %-encoding", "Неверная %-кодировка", false},
      {"%d gold", "%d золота", true},
      {"%d gold", "%s золота", true},
      {"%5.2f%%", "%5.2f %%", true},
      {"%5.2f%%", "%5.2f %", true},
      {"%d%% done", "%d% готово", true},
      {"%1$s %2$d", "%2$d %1$s", true},
      {"%Lf", "%f", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " -> " + c.translation);
    writeAll(dir / "src.def", encode({{1, c.source}, {2, "EndOfFile!"}}));
    ASSERT_EQ(run(dir, deftoolCommand("export-po src.def src.pot")).exitCode, 0);
    EXPECT_EQ(readAll(dir / "src.pot").find("#, c-format") != std::string::npos, c.flagged);
    for (const char* flag : {"", "no-c-format"}) {
      ASSERT_EQ(run(dir, kTranslate + " src.pot ru.po --language ru --set " +
                             quoted("1=" + c.translation))
                    .exitCode,
                0);
      if (*flag) {
        std::string po = readAll(dir / "ru.po");
        const std::size_t at = po.find("msgctxt \"1\"");
        po.insert(at, "#, " + std::string(flag) + "\n");
        writeAll(dir / "ru.po", po);
      }
      const bool msgfmt = run(dir, "msgfmt --check-format -o /dev/null ru.po").exitCode == 0;
      const Ran ours = run(dir, deftoolCommand("import-po src.def ru.po out.def"));
      EXPECT_EQ(ours.exitCode == 0, msgfmt) << flag << ": " << ours.err;
      if (*flag) {
        EXPECT_TRUE(msgfmt);
      }
    }
  }
}

// Every translation the table cannot take is named in one run, each on its line with file,
// line and entry, however many; nothing is written. With --keep-going the table is written with
// every good translation, each refused entry keeping its source text, and the exit status is 1.
TEST(PoImport, EveryBadTranslationIsNamedInOneRunAndKeepGoingWritesTheRest) {
  TempDir dir;
  constexpr int kEntries = 45;
  std::vector<Entry> entries;
  for (int i = 1; i <= kEntries; ++i) entries.push_back({i, "%d gold"});
  entries.push_back({99, "EndOfFile!"});
  writeAll(dir / "src.def", encode(entries));
  std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  const std::vector<std::string> translations = {"%s or", "\xce\xa9 %d", "%d\\nor"};
  for (int i = 1; i <= kEntries; ++i)
    po += "\n#, c-format\nmsgctxt \"" + std::to_string(i) + "\"\nmsgid \"%d gold\"\nmsgstr \"" +
          (i <= 3    ? translations[static_cast<std::size_t>(i - 1)]
           : i <= 40 ? "%s"
                     : "%d or") +
          "\"\n";
  writeAll(dir / "in.po", po);
  std::string faults =
      "in.po:7: the translation of 1 has '%s' where the source has '%d' for argument 1.\n"
      "in.po:12: the translation of 2 holds '\xce\xa9' (U+03A9), which windows-1252 lacks.\n"
      "in.po:17: the translation of 3 holds U+000A, which becomes byte 0x0A, a byte that a load "
      "of the table drops.\n";
  for (int i = 4; i <= 40; ++i)
    faults += "in.po:" + std::to_string(5 * i + 2) + ": the translation of " + std::to_string(i) +
              " has '%s' where the source has '%d' for argument 1.\n";
  faults += kNoFormatNote + codePageNote("windows-1252", kNoLanguage);

  const Ran r = run(dir, deftoolCommand("import-po src.def in.po out.def"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, faults + nothingWritten("in.po", 40));
  EXPECT_FALSE(fs::exists(dir / "out.def"));

  const Ran going = run(dir, deftoolCommand("import-po src.def in.po out.def --keep-going"));
  EXPECT_EQ(going.exitCode, 1);
  EXPECT_EQ(going.err, faults +
                           "5 translated, 0 fuzzy or outdated (source kept), 0 untranslated, 0 "
                           "not in the table, 40 refused (source kept)\n");
  for (auto& e : entries)
    if (e.id > 40 && e.id <= kEntries) e.text = "%d or";
  EXPECT_EQ(readAll(dir / "out.def"), encode(entries));
}

// Second entries for a key and strings that are not UTF-8 are named with the translations the
// table can't take, in file order, each second entry with the line of the first.
TEST(PoImport, SecondEntriesAndMalformedStringsAreNamedWithTheRest) {
  TempDir dir;
  writeAll(dir / "src.def",
           encode({{1, "One"}, {2, "Two"}, {3, "%d gold"}, {4, "Four"}, {9, "EndOfFile!"}}));
  const std::string po =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"  // 1, 2
      "\nmsgctxt \"1\"\nmsgid \"One\"\nmsgstr \"Un \\xe9\"\n"                // 4-6
      "\nmsgctxt \"2\"\nmsgid \"Two\"\nmsgstr \"Deux\"\n"                    // 8-10
      "\nmsgctxt \"4\"\nmsgid \"Old \\xff\"\nmsgstr \"Quatre\"\n"            // 12-14
      "\nmsgctxt \"2\"\nmsgid \"Two\"\nmsgstr \"Deux\"\n"                    // 16-18
      "\n#, c-format\nmsgctxt \"3\"\nmsgid \"%d gold\"\nmsgstr \"%s or\"\n"  // 21-23
      "\n#: 2\nmsgid \"Two\"\nmsgstr \"Zwei\"\n"                             // 25-27
      "\nmsgctxt \"77\"\nmsgid \"x\"\nmsgstr \"\\xe9\"\n";                   // 29-31
  writeAll(dir / "in.po", po);
  const Ran r = run(dir, deftoolCommand("import-po src.def in.po out.def"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "in.po:6: 'msgstr' of 1 is not valid UTF-8 (malformed UTF-8 at byte 3)\n"
            "in.po:13: 'msgid' of 4 is not valid UTF-8 (malformed UTF-8 at byte 4)\n"
            "in.po:16: a second entry for 2 (the first is at line 8)\n"
            "in.po:23: the translation of 3 has '%s' where the source has '%d' for argument 1.\n"
            "in.po:26: a second entry for 2 (the first is at line 8)\n"
            "in.po:31: 'msgstr' of 77 is not valid UTF-8 (malformed UTF-8 at byte 0)\n" +
                kNoFormatNote + nothingWritten("in.po", 6));
  EXPECT_FALSE(fs::exists(dir / "out.def"));
}

// An entry without a context (a tool dropped it) is named by the first of its "#:" references
// that is a key, whatever stands before or after it: file references, other keys, a key
// percent-encoded as translate-toolkit writes it.
TEST(PoImport, WithoutAContextTheFirstReferenceThatIsAKeyNamesTheEntry) {
  TempDir dir;
  writeAll(dir / "src.def", encode({{7, "Seven"},
                                    {8, "Eight"},
                                    {1004, "First"},
                                    {1004, "Second"},
                                    {1005, "Five"},
                                    {9, "EndOfFile!"}}));
  writeAll(dir / "in.po",
           "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
           "\n#: 1004%232 src/menu.c:12\nmsgid \"Second\"\nmsgstr \"Zweite\"\n"
           "\n#: src/menu.c:40\n#: 1005\nmsgid \"Five\"\nmsgstr \"Fünf\"\n"
           "\n#: 7 8\nmsgid \"Seven\"\nmsgstr \"Sieben\"\n");
  const Ran r = run(dir, deftoolCommand("import-po --code-page 1252 src.def in.po out.def"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readAll(dir / "out.def"), encode({{7, "Sieben"},
                                              {8, "Eight"},
                                              {1004, "First"},
                                              {1004, "Zweite"},
                                              {1005, "F\xfcnf"},
                                              {9, "EndOfFile!"}}));
}

// Translations reach CAT tools and spreadsheets through translate-toolkit: PO -> XLIFF -> PO
// and PO -> CSV -> PO drop the contexts (the references come back percent-encoded, and
// xliff2po marks the header fuzzy), and pot2po carries a translation to a new export. Every
// translation comes back, those of two entries that share an identifier included.
TEST(PoImport, TranslateToolkitRoundTripsKeepEveryTranslation) {
  TempDir dir;
  const std::vector<Entry> source = {
      {107, "Trade"}, {107, "Sell %d"}, {200, "Hello"}, {300, "EndOfFile!"}};
  writeAll(dir / "src.def", encode(source));
  ASSERT_EQ(run(dir, deftoolCommand("export-po src.def t.po")).exitCode, 0);
  ASSERT_EQ(run(dir, kTranslate + " t.po fr.po").exitCode, 0);
  const std::string expected = encode(
      {{107, "[fr] Trade"}, {107, "[fr] Sell %d"}, {200, "[fr] Hello"}, {300, "EndOfFile!"}});
  const struct Case {
    std::string tools;
  } cases[] = {
      {"po2xliff fr.po fr.xlf && xliff2po fr.xlf back.po"},
      {"po2csv fr.po fr.csv && csv2po fr.csv back.po"},
      {"cp t.po t.pot && pot2po -t fr.po t.pot back.po"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tools);
    ASSERT_EQ(run(dir, c.tools).exitCode, 0);
    const Ran r = run(dir, deftoolCommand("import-po src.def back.po out.def"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "3 translated, 0 fuzzy or outdated (source kept), 0 untranslated, 0 not in the "
              "table\n");
    EXPECT_EQ(readAll(dir / "out.def"), expected);
  }
  // The references came back encoded and the header fuzzy, as translate-toolkit writes them.
  ASSERT_EQ(run(dir, "xliff2po fr.xlf back.po").exitCode, 0);
  const std::string back = readAll(dir / "back.po");
  EXPECT_NE(back.find("#: 107%232\n"), std::string::npos) << back;
  EXPECT_EQ(back.find("msgctxt"), std::string::npos) << back;
  EXPECT_NE(back.find("#, fuzzy\nmsgid \"\"\n"), std::string::npos) << back;
}

// A translation made for the game's previous version, exported with the source it was made
// from: the entries whose source text changed since (or that it lacked) come out fuzzy, a
// changed one with its old text as the previous msgid, as msgmerge --previous writes it; the
// others as translated. msgfmt --check takes the file, and an import keeps the fuzzy ones'
// source texts.
TEST(PoExport, TheTranslationSourceMarksWhatChangedSinceFuzzy) {
  TempDir dir;
  writeAll(dir / "old.def",
           encode({{1, "Trade"}, {2, "Hello %s"}, {3, "Same"}, {9, "EndOfFile!"}}));
  const std::vector<Entry> now = {
      {1, "Sell"}, {2, "Hello %s"}, {3, "Same"}, {4, "Brand new"}, {9, "EndOfFile!"}};
  writeAll(dir / "new.def", encode(now));
  writeAll(
      dir / "fr.def",
      encode(
          {{1, "Echanger"}, {2, "Bonjour %s"}, {3, "Pareil"}, {4, "Nouveau"}, {9, "EndOfFile!"}}));
  ASSERT_EQ(run(dir, deftoolCommand("export-po new.def out.po --translation fr.def "
                                    "--translation-source old.def"))
                .exitCode,
            0);
  const std::string po = readAll(dir / "out.po");
  EXPECT_NE(po.find("#: 1\n#, fuzzy\n#| msgid \"Trade\"\nmsgctxt \"1\"\nmsgid \"Sell\"\n"
                    "msgstr \"Echanger\"\n"),
            std::string::npos)
      << po;
  EXPECT_NE(po.find("#: 4\n#, fuzzy\nmsgctxt \"4\"\nmsgid \"Brand new\"\n"), std::string::npos)
      << po;
  EXPECT_EQ(run(dir, "msgfmt --check -o /dev/null out.po").exitCode, 0);
  const Ran fuzzy = run(dir, "msgattrib --only-fuzzy --no-wrap out.po | grep '^msgctxt'");
  EXPECT_EQ(fuzzy.out, "msgctxt \"1\"\nmsgctxt \"4\"\n");
  const Ran r = run(dir, deftoolCommand("import-po new.def out.po back.def"));
  EXPECT_EQ(
      r.err,
      "2 translated, 2 fuzzy or outdated (source kept), 0 untranslated, 0 not in the table\n");
  EXPECT_EQ(
      readAll(dir / "back.def"),
      encode({{1, "Sell"}, {2, "Bonjour %s"}, {3, "Pareil"}, {4, "Brand new"}, {9, "EndOfFile!"}}));
  // Without the source it was made from, rows are paired by their keys alone.
  ASSERT_EQ(run(dir, deftoolCommand("export-po new.def plain.po --translation fr.def")).exitCode,
            0);
  EXPECT_EQ(readAll(dir / "plain.po").find("fuzzy"), std::string::npos);
}

// A translation typed as letters and combining marks, as some tools save text, goes in as the
// composed letters the code page holds; windows-1258, which holds Vietnamese letters as a
// letter and a tone mark, takes them so. A msgid saved composed or not still names its source.
TEST(PoImport, LettersTypedWithCombiningMarksGoInComposed) {
  TempDir dir;
  const std::string header =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  const struct Case {
    int codePage;
    std::string source, msgid, msgstr, text;
  } cases[] = {
      {1252, "Cafe", "Cafe", "Cafe\xcc\x81", "Caf\xe9"},
      {1252, "Caf\xe9", "Cafe\xcc\x81", "Bistro", "Bistro"},      // the msgid decomposed
      {1258, "Cafe\xec", "Caf\xc3\xa9", "Bistro", "Bistro"},      // the msgid composed
      {1251, "Nacht", "Nacht", "\xd0\x98\xcc\x86", "\xc9"},       // И + U+0306: Й
      {1258, "Hello", "Hello", "a\xcc\x82\xcc\x81", "\xe2\xec"},  // ấ: â + U+0301
      {1258, "Hello", "Hello", "\xe1\xba\xa5", "\xe2\xec"},
      // Composed, these become characters the code page lacks (U+00C5 and two unified
      // ideographs): they go in as they are.
      {932, "Hello", "Hello", "\xe2\x84\xab", "\x81\xf0"},  // U+212B ANGSTROM SIGN
      {932, "Hello", "Hello", "\xef\xa8\x95", "\xfb\x58"},  // U+FA15
      {949, "Hello", "Hello", "\xef\xa4\xac", "\xd2\xab"},  // U+F92C
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msgstr);
    writeAll(dir / "src.def", encode({{1, c.source}, {2, "EndOfFile!"}}));
    writeAll(dir / "in.po",
             header + "msgctxt \"1\"\nmsgid \"" + c.msgid + "\"\nmsgstr \"" + c.msgstr + "\"\n");
    // The source is in the code page too.
    const std::string page = std::to_string(c.codePage);
    const Ran r = run(dir, deftoolCommand("import-po --code-page " + page + " --source-code-page " +
                                          page + " src.def in.po out.def"));
    EXPECT_EQ(r.err,
              "1 translated, 0 fuzzy or outdated (source kept), 0 untranslated, 0 not in the "
              "table\n");
    EXPECT_EQ(readAll(dir / "out.def"), encode({{1, c.text}, {2, "EndOfFile!"}}));
  }
  // A letter the code page lacks is named whole, not as a lone mark.
  writeAll(dir / "src.def", encode({{1, "Hello"}, {2, "EndOfFile!"}}));
  writeAll(dir / "in.po",
           header + "msgctxt \"1\"\nmsgid \"Hello\"\nmsgstr \"a\xcc\x82\xcc\x81\"\n");
  EXPECT_EQ(run(dir, deftoolCommand("import-po src.def in.po out.def")).err,
            "in.po:6: the translation of 1 holds '\xe1\xba\xa5' (U+1EA5), which windows-1252 "
            "lacks.\n" +
                codePageNote("windows-1252", kNoLanguage) + nothingWritten("in.po", 1));
  // Where neither form converts, the character named is one the text holds as it was typed.
  writeAll(dir / "in.po",
           header + "msgctxt \"1\"\nmsgid \"Hello\"\nmsgstr \"\xe2\x84\xab \xc3\xa9\"\n");
  EXPECT_EQ(run(dir, deftoolCommand("import-po --code-page 932 src.def in.po out.def")).err,
            "in.po:6: the translation of 1 holds '\xc3\xa9' (U+00E9), which windows-932 lacks.\n" +
                nothingWritten("in.po", 1));
}
