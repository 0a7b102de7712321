// The PO reader and the PO strings deftool writes, and the keys that name entries in them.
#include "pofile.h"

#include <gtest/gtest.h>

#include <exception>
#include <random>
#include <string>
#include <vector>

#include "deffile/codepage.h"
#include "keys.h"
#include "support.h"
#include "textmeasure.h"

using namespace deftool;
using testsupport::errorOf;

namespace {

// A message with owned strings, to compare after the reader's callback returned.
struct Message {
  bool hasContext;
  std::string context, id, str;
  std::vector<std::string> references;
  bool fuzzy;
  PoLine line, strLine;
  bool operator==(const Message&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Message& m) {
  os << "{" << (m.hasContext ? "ctx '" + m.context + "' " : "no ctx ") << "id '" << m.id
     << "' str '" << m.str << "' refs";
  for (const auto& r : m.references) os << " " << r;
  return os << (m.fuzzy ? " fuzzy" : "") << " lines " << m.line << "/" << m.strLine << "}";
}

// What a reading gave: the messages and where each ended, or the error.
struct Reading {
  std::vector<Message> messages;
  std::vector<std::size_t> ends;
  std::string error;
  std::exception_ptr raised;
};

std::vector<std::string> words(const PoReferences& references) {
  const std::vector<std::string_view> views = references.words();
  return {views.begin(), views.end()};
}

template <typename Reader>
Reading reading(const Reader& reader) {
  Reading r;
  try {
    reader([&](const PoMessage& m) {
      r.messages.push_back({m.hasContext, std::string(m.context), std::string(m.id),
                            std::string(m.str), words(m.references), m.fuzzy, m.line, m.strLine});
      r.ends.push_back(m.end);
    });
  } catch (const deffile::Exception& e) {
    r.error = e.what();
    r.raised = std::current_exception();
  }
  return r;
}

// The messages of `text` as "in.po", or its error. Read from a file through windows as small as
// a byte, which move at every line, the reader must give exactly the same.
std::vector<Message> read(std::string_view text) {
  const Reading whole = reading([&](const auto& onMessage) { readPo(text, "in.po", onMessage); });
  testsupport::TempDir dir;
  const std::string path = dir / "in.po";
  testsupport::writeAll(path, text);
  for (const std::size_t window : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                   std::size_t{100}, kPoWindow}) {
    const Reading part =
        reading([&](const auto& onMessage) { readPoFile(path, onMessage, true, window); });
    EXPECT_EQ(part.messages, whole.messages) << "window " << window;
    EXPECT_EQ(part.ends, whole.ends) << "window " << window;
    EXPECT_EQ(part.error, whole.raised ? path + whole.error.substr(5) : "") << "window " << window;
  }
  if (whole.raised) std::rethrow_exception(whole.raised);
  return whole.messages;
}

const char* const kHeader =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Project-Id-Version: t\\n\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n";

}  // namespace

TEST(PoReader, ReadsEntriesWithTheirCommentsAndLines) {
  const std::string po = std::string(kHeader) +
                         "\n"
                         "# translator's note\n"
                         "#. entry 0001\n"
                         "#: 1004 other.c:12\n"
                         "#, fuzzy, c-format\n"
                         "#| msgid \"before\"\n"
                         "msgctxt \"1004\"\n"
                         "msgid \"Hello\"\n"
                         "msgstr \"Bonjour\"\n"
                         "\n"
                         "#: 7\n"
                         "msgid \"\"\n"
                         "\"two \"\n"
                         "   \"lines\"\n"
                         "msgstr\n"
                         "\"deux\" \"\" \" lignes\"\n"
                         "msgctxt \"x\" msgid \"packed\" msgstr \"\"";
  const std::vector<Message> expected = {
      {true, "1004", "Hello", "Bonjour", {"1004", "other.c:12"}, true, 11, 13},
      {false, "", "two lines", "deux lignes", {"7"}, false, 16, 19},
      {true, "x", "packed", "", {}, false, 21, 21},
  };
  EXPECT_EQ(read(po), expected);
}

TEST(PoReader, UnescapesEverythingGettextReads) {
  struct Case {
    std::string written, read;
  } cases[] = {
      {R"(\a\b\t\n\v\f\r\\\")", "\a\b\t\n\v\f\r\\\""},
      {R"(\101\1012\7z)", "AA2\az"},        // octal: up to three digits
      {R"(\x41\x4a\x4Bz)", "AJKz"},         // hex, either case
      {R"(\x00041\xc3\xa9)", "A\xc3\xa9"},  // hex runs over every digit that follows
      {R"(\501\x141)",
       "A"
       "A"},  // both kept to their low byte, as gettext does
      {"raw \x15 \xc3\xa9 \xe2\x82\xac", "raw \x15 \xc3\xa9 \xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    const auto messages = read(std::string(kHeader) + "msgctxt \"k\" msgid \"" + c.written +
                               "\" msgstr \"" + c.written + "\"\n");
    ASSERT_EQ(messages.size(), 1u) << c.written;
    EXPECT_EQ(messages[0].id, c.read) << c.written;
    EXPECT_EQ(messages[0].str, c.read) << c.written;
  }
}

TEST(PoReader, SkipsHeaderAndObsoleteEntriesAndTakesAnyLineEnding) {
  const std::string po =
      "\xEF\xBB\xBF# a byte order mark first\r\n"
      "msgid \"\"\r\n"
      "msgstr \"Content-Type: text/plain; charset=utf-8\\n\"\r\n"
      "\r\n"
      "#, fuzzy\r\n"
      "#~ msgctxt \"1\"\r\n"
      "#~ msgid \"old\"\r\n"
      "#~ msgstr \"vieux\"\r\n"
      "#~| msgid \"older\"\r\n"
      "\r\n"
      "msgctxt \"2\"\r\n"
      "msgid \"kept\"\r\n"
      "msgstr \"gard\\u00e9\"";  // \u is no escape: an error, so this string is replaced below
  EXPECT_EQ(errorOf([&] { read(po); }), "in.po:13: invalid control sequence");
  std::string fixed = po.substr(0, po.rfind("msgstr")) + "msgstr \"gard\xc3\xa9\"";
  const std::vector<Message> expected = {{true, "2", "kept", "gard\xc3\xa9", {}, false, 11, 13}};
  EXPECT_EQ(read(fixed), expected);  // the obsolete entry's fuzzy flag stays with it
  EXPECT_TRUE(read("").empty());
  EXPECT_TRUE(read("# only a comment\n").empty());
  // An obsolete line of nothing but blanks is nothing, inside an entry too.
  EXPECT_EQ(read("#, fuzzy\nmsgctxt \"1\"\n#~\nmsgid \"a\"\n#~ \t\nmsgstr \"b\"\n"),
            (std::vector<Message>{{true, "1", "a", "b", {}, true, 2, 6}}));
}

TEST(PoReader, RefusesWhatItCannotReadWithFileAndLine) {
  const std::string h = kHeader;  // four lines
  struct Case {
    std::string po, error;
  } cases[] = {
      {h + "msgid \"open\n", "in.po:5: end-of-line within string"},
      {h + "msgid \"a\\\"\nmsgstr \"\"\n", "in.po:5: end-of-line within string"},
      {h + "msgid \"a\" msgstr \"b\" msgstr \"c\"\n", "in.po:5: a second 'msgstr' in one entry"},
      {h + "msgid \"a\"\n\n", "in.po:5: missing 'msgstr' section"},
      {h + "msgid \"a\"\nmsgid \"b\"\nmsgstr \"\"\n", "in.po:6: missing 'msgstr' section"},
      {h + "msgctxt \"a\"\nmsgstr \"b\"\n", "in.po:6: 'msgstr' without 'msgid'"},
      {h + "msgctxt \"a\"\n", "in.po:5: missing 'msgid' section"},
      {h + "msgid\nmsgstr \"\"\n", "in.po:5: 'msgid' without a string"},
      {h + "msgid \"a\" msgstr \"b\"\n#\n\"stray\"\n",
       "in.po:7: a string with no keyword before it"},
      {h + "msgid \"a\" msgstr \"\" msgtxt \"b\"\n", "in.po:5: keyword \"msgtxt\" unknown"},
      {h + "msgid \"a\" = \"b\"\n", "in.po:5: syntax error"},
      {h + "msgid \"a\\q\" msgstr \"\"\n", "in.po:5: invalid control sequence"},
      {h + "msgid \"a\\x\" msgstr \"\"\n", "in.po:5: invalid control sequence"},
      {h + "msgid \"a\\0\" msgstr \"\"\n", "in.po:5: a string holds a 0 byte"},
      {h + "msgid \"a\\x100\" msgstr \"\"\n", "in.po:5: a string holds a 0 byte"},
      {h + std::string("msgid \"a\0\" msgstr \"\"\n", 21), "in.po:5: a string holds a 0 byte"},
      // A backslash escapes no 0 byte (a window may end right behind it).
      {std::string("msgid \"aaaaaa\\\0b\" msgstr \"\"\n", 28), "in.po:1: a string holds a 0 byte"},
      {h + "msgid \"x\"\nmsgstr \"\\xff\"\n",
       "in.po:6: 'msgstr' is not valid UTF-8 (malformed UTF-8 at byte 0)"},
      {h + "msgctxt \"\xe9\" msgid \"x\" msgstr \"\"\n",
       "in.po:5: 'msgctxt' is not valid UTF-8 (malformed UTF-8 at byte 0)"},
      {h + "msgid \"one\"\nmsgid_plural \"many\"\nmsgstr[0] \"\"\n",
       "in.po:6: plural forms (msgid_plural) are not supported: a table entry has one text"},
      {h + "msgid \"one\"\nmsgstr[0] \"\"\n",
       "in.po:6: plural forms (msgstr[N]) are not supported: a table entry has one text"},
      // Comments come before an entry's keywords, as msgfmt reads them, and an obsolete line
      // there would mix an obsolete entry into this one (its flags would go to either).
      {h + "msgid \"a\"\n#~ msgstr \"b\"\n", "in.po:6: inconsistent use of #~"},
      {h + "#, fuzzy\nmsgctxt \"1\"\n#~ msgid \"x\"\nmsgid \"a\"\nmsgstr \"b\"\n",
       "in.po:7: inconsistent use of #~"},
      {h + "msgctxt \"1\"\n#, fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n",
       "in.po:6: missing 'msgid' section"},
      {h + "msgctxt \"1\"\n#: 1\nmsgid \"a\"\nmsgstr \"b\"\n", "in.po:6: missing 'msgid' section"},
      {h + "msgid \"a\"\n# note\nmsgstr \"b\"\n", "in.po:6: missing 'msgstr' section"},
      {"msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
       "in.po:2: the file's charset is ISO-8859-1; only UTF-8 PO files are read (msgconv "
       "--to-code=UTF-8 converts one)"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf([&] { read(c.po); }), c.error) << c.po;
}

TEST(PoReader, TakesUtf8AndAsciiCharsetsAndAHeaderWithout) {
  // CHARSET is xgettext's placeholder: a file of ASCII alone is read, as msgfmt reads it.
  for (const char* charset : {"UTF-8", "utf8", "ASCII", "us-ascii", "CHARSET"}) {
    const std::string po = std::string("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=") +
                           charset + "\\n\"\n\nmsgid \"a\" msgstr \"b\"\n";
    EXPECT_EQ(read(po).size(), 1u) << charset;
  }
  EXPECT_EQ(read("msgid \"a\" msgstr \"b\"\n").size(), 1u);
  EXPECT_EQ(read("msgid \"\" msgstr \"MIME-Version: 1.0\\n\"\nmsgid \"a\" msgstr \"b\"\n").size(),
            1u);
}

// Cut where nextPoEntry() finds an entry's start, a file reads in pieces as it reads whole:
// the same messages with the same lines, or the same error.
TEST(PoReader, PiecesCutWhereEntriesStartReadAsTheWhole) {
  static const char kZeroEntry[] = "msgid \"c\0\"\nmsgstr \"d\"\n";
  const std::string h = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  const std::string files[] = {
      h + "\nmsgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n\n#: x\n#, fuzzy\nmsgid \"c\"\nmsgstr \"\"\n"
          "\"d\"\n\"e\"\n# note\nmsgctxt \"2\"\nmsgid \"f\"\nmsgstr \"g\"\n",
      // Entries on one line, and strings on the lines after their keyword.
      h + "msgctxt \"1\" msgid \"a\" msgstr \"b\"\nmsgid \"c\" msgstr "
          "\"d\"\nmsgid\n\"e\"\nmsgstr\n\"f\"\n",
      // Obsolete entries, line ends of Windows, quotes and backslashes in strings.
      h + "\r\n#~ msgid \"old\"\r\n#~ msgstr \"x\"\r\n\r\nmsgid \"a\\\"\\\\\"\r\nmsgstr \"msgid "
          "\\\"b\"\r\n",
      // Faults, that stop the reading where they are.
      h + "\nmsgid \"a\"\nmsgstr \"b\"\nmsgstr \"c\"\nmsgid \"d\"\nmsgstr \"e\"\n",
      h + "\nmsgid \"a\"\nmsgstr \"b\"\n\nmsgid \"c\"\nmsgstr \"d\n\nmsgid \"e\"\nmsgstr \"f\"\n",
      h + "\nmsgid \"a\"\nmsgstr \"b\"\n\n" + std::string(kZeroEntry, sizeof kZeroEntry - 1),
      h + "\nmsgid \"a\"\nmsgstr\n#, fuzzy\nmsgid \"c\"\nmsgstr \"d\"\n",
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::string whole, error;
    const auto readAs = [](std::string& into) {
      return [&into](const deftool::PoMessage& m) {
        into += std::to_string(m.line) + ":" + std::string(m.context) + "|" + std::string(m.id) +
                "|" + std::string(m.str) + "|" + std::to_string(m.fuzzy) + "\n";
      };
    };
    try {
      deftool::readPo(file, "in.po", readAs(whole));
    } catch (const deffile::Exception& e) {
      error = e.what();
    }
    for (std::size_t want = 1; want < file.size(); want += 7) {
      std::string pieces, pieceError;
      deftool::PoPieceEnd left;
      deftool::PoLine line = 1;
      try {
        for (std::size_t at = 0; at < file.size();) {
          std::size_t cut = deftool::nextPoEntry(file, at + want);
          if (cut == std::string_view::npos || at + want >= file.size()) cut = file.size();
          ASSERT_GT(cut, at);
          std::string read;
          const PoLine first = line;
          try {
            left = deftool::readPoPiece(
                {std::string_view(file).substr(at, cut - at), at, left.headerSeen, left.asciiOnly},
                "in.po", readAs(read), true);
          } catch (const deftool::PoError& e) {
            throw deftool::PoError("in.po", first + e.line() - 1, e.message());
          }
          // Its lines are the piece's own.
          for (std::size_t k = 0; k < read.size();) {
            const std::size_t colon = read.find(':', k);
            pieces += std::to_string(first + std::stoll(read.substr(k, colon - k)) - 1);
            const std::size_t end = read.find('\n', colon);
            pieces += read.substr(colon, end + 1 - colon);
            k = end + 1;
          }
          line += left.lines - 1;
          at = cut;
        }
      } catch (const deffile::Exception& e) {
        pieceError = e.what();
      }
      EXPECT_EQ(pieceError, error) << want;
      if (error.empty()) {
        EXPECT_EQ(pieces, whole) << want;
      }
    }
  }
}

TEST(PoStrings, EveryByteOfTheCodePageReadsBackAsItsCharacter) {
  for (int number : {1252, 1251, 932, 950}) {
    const deffile::CodePage codePage(number);
    const PoTextWriter writer(codePage);
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    // Pairs whose trail bytes are a backslash or a double quote, then a lead byte alone.
    all += "\x83\x5c\x81\x22\x95\\\x83";
    std::string text;
    writer.append(text, all);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    std::string utf8;
    appendPoString(utf8, codePage.toUtf8(all));
    EXPECT_EQ(utf8, text) << number;
    const auto messages = read("msgctxt \"k\"\nmsgid \"" + text + "\"\nmsgstr \"\"\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, codePage.toUtf8(all)) << number;
    EXPECT_EQ(codePage.fromUtf8(messages[0].id), all) << number;
  }

  std::string quoted;
  PoTextWriter(deffile::CodePage(1252)).append(quoted, "say \"hi\" \\ \t\r\x15\xe9");
  EXPECT_EQ(quoted, "say \\\"hi\\\" \\\\ \\t\\r\x15\xc3\xa9");
  std::string japanese;
  PoTextWriter(deffile::CodePage(932)).append(japanese, "\x83\x5c\"\\");
  EXPECT_EQ(japanese, "ソ\\\"\\\\");
}

// What an export measures before it writes (texts that share bytes walked once, from their
// shared end back) is, text by text, what it then writes.
TEST(PoStrings, MeasuredTextsAreAsLongAsTheirPoStrings) {
  testsupport::TempDir dir;
  std::mt19937 rng(18);
  for (int number : {1252, 1251, 1258, 932, 950}) {
    SCOPED_TRACE(number);
    const deffile::CodePage codePage(number);
    const PoTextWriter writer(codePage);
    // 300 entries pointing at random places of 2,000 random bytes, a 0 byte now and then:
    // texts inside texts, texts sharing ends, empty ones, a pair cut by its text's start.
    constexpr int kCount = 300;
    std::string area(2000, '\0');
    for (char& b : area) b = static_cast<char>(rng() % 40 == 0 ? 0 : 1 + rng() % 255);
    area.back() = '\0';
    std::string file;
    testsupport::putLe32(file, kCount);
    testsupport::putLe32(file, 0);
    for (int i = 0; i < kCount; ++i) {
      testsupport::putLe32(file, static_cast<std::uint32_t>(i));
      testsupport::putLe32(file, 8 * (kCount + 1) + rng() % area.size());
    }
    testsupport::writeAll(dir / "t.def", file + area);
    deffile::MemoryTable table;
    deffile::NullProgress progress;
    std::int32_t count = 0;
    deffile::loadDefFile(dir / "t.def", table, progress, &count);
    ASSERT_EQ(count, kCount);
    const std::vector<std::uint64_t> measured =
        measureTexts(table.data(), count, &codePage,
                     [](const deffile::CodePage::Character& c) { return PoTextWriter::size(c); });
    for (int r = 1; r <= count; ++r) {
      std::string written;
      writer.append(written, table.text(r));
      ASSERT_EQ(measured[static_cast<std::size_t>(r)], written.size()) << "entry " << r;
    }
  }
}

TEST(EntryKeys, LaterUsesOfAnIdentifierAreNumberedInEntryOrder) {
  deffile::MemoryTable table;
  testsupport::fillTable(table, {{1004, "a"}, {7, "b"}, {1004, "c"}, {-1, "d"}, {1004, "e"}});
  const EntryKeys keys(table, 5);
  const std::vector<std::string> expected = {"1004", "7", "1004#2", "-1", "1004#3"};
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(keys.key(r), expected[static_cast<std::size_t>(r - 1)]);
    EXPECT_EQ(keys.find(expected[static_cast<std::size_t>(r - 1)]), r);
  }
  EXPECT_EQ(keys.uses(1), 3);
  EXPECT_EQ(keys.uses(5), 3);
  EXPECT_EQ(keys.uses(2), 1);
  // Only the form export writes names an entry.
  for (const char* other : {"", "01004", "+7", "1004#1", "1004#02", "1004#4", "1004#", "7 ", "-0",
                            "4294967295", "1004#2#2", "x", "-", "#2", "1004#-2", "1004#+2"})
    EXPECT_EQ(keys.find(other), 0) << other;
}

TEST(EntryKeys, TheWidestIdentifiersAreKeysAndNothingPastThem) {
  deffile::MemoryTable table;
  testsupport::fillTable(table, {{INT32_MIN, "a"}, {-7, "b"}, {INT32_MAX, "c"}, {INT32_MAX, "d"}});
  const EntryKeys keys(table, 4);
  for (const auto& [key, row] : std::vector<std::pair<std::string, int>>{
           {"-2147483648", 1}, {"2147483647", 3}, {"2147483647#2", 4}})
    EXPECT_EQ(keys.find(key), row) << key;
  for (const char* other : {"2147483648", "-2147483649", "21474836470", "-21474836480",
                            "99999999999", "999999999999", "2147483647#99999999999"})
    EXPECT_EQ(keys.find(other), 0) << other;
}

TEST(EntryKeys, RisingIdentifiersAreFoundInAnyOrder) {
  deffile::MemoryTable table;
  testsupport::fillTable(table, {{-5, "a"}, {2, "b"}, {2, "c"}, {3, "d"}, {3, "e"}, {3, "f"}});
  const EntryKeys keys(table, 6);
  const std::vector<std::string> expected = {"-5", "2", "2#2", "3", "3#2", "3#3"};
  for (int r : {6, 1, 3, 2, 5, 4, 4, 1}) {
    EXPECT_EQ(keys.key(r), expected[static_cast<std::size_t>(r - 1)]);
    EXPECT_EQ(keys.find(expected[static_cast<std::size_t>(r - 1)]), r);
  }
  const std::vector<int> uses = {1, 2, 2, 3, 3, 3};
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(keys.uses(r), uses[static_cast<std::size_t>(r - 1)]);
  for (const char* other : {"3#4", "2#3", "4", "1", "-6", "3#0"}) EXPECT_EQ(keys.find(other), 0);
}
