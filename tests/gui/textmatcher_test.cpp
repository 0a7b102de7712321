// The String Value search's test of texts, against the rule worked out plainly: on texts that
// share their bytes, asked in every order, with search texts found once, often, never, across
// the pieces the search goes through, and longer than a piece.
#include "textmatcher.h"

#include <QtTest>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "deffile/codepage.h"

namespace {

char lower(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = lower(ch);
  return out;
}

// The rule, plainly: where `s` starts in `bytes` (as they are or lowered), then for a text
// [start, end) whether one such place lies wholly inside it.
class Oracle {
 public:
  Oracle(std::string_view bytes, std::string_view s, bool caseSensitive)
      : s_(caseSensitive ? std::string(s) : lowered(s)), caseSensitive_(caseSensitive) {
    const std::string hay = caseSensitive ? std::string(bytes) : lowered(bytes);
    if (s_.empty()) return;
    const std::boyer_moore_horspool_searcher searcher(s_.begin(), s_.end());
    for (auto at = std::search(hay.begin(), hay.end(), searcher); at != hay.end();
         at = std::search(at + 1, hay.end(), searcher))
      starts_.push_back(static_cast<std::size_t>(at - hay.begin()));
  }
  bool contains(std::size_t start, std::size_t end) const {
    const auto it = std::lower_bound(starts_.begin(), starts_.end(), start);
    return it != starts_.end() && *it + s_.size() <= end;
  }
  bool equals(std::string_view c) const {
    return (caseSensitive_ ? std::string(c) : lowered(c)) == s_;
  }

 private:
  std::string s_;
  bool caseSensitive_;
  std::vector<std::size_t> starts_;
};

// The rule in a double-byte code page, plainly: the texts as their characters (the code page's
// reading from the text's start; a lone letter lowered where case doesn't count), and `s` found
// among them as a run of whole characters.
std::vector<std::string> characters(const deffile::CodePage& codePage, std::string_view bytes,
                                    bool caseSensitive) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t size = codePage.characterAt(bytes, i).size;
    std::string piece(bytes.substr(i, size));
    out.push_back(size == 1 && !caseSensitive ? lowered(piece) : piece);
    i += size;
  }
  return out;
}

bool containsByCharacters(const deffile::CodePage& codePage, std::string_view c, std::string_view s,
                          bool whole, bool caseSensitive) {
  const auto text = characters(codePage, c, caseSensitive);
  const auto word = characters(codePage, s, caseSensitive);
  if (whole) return text == word;
  return !word.empty() &&
         std::search(text.begin(), text.end(), word.begin(), word.end()) != text.end();
}

}  // namespace

class TextMatcherTest : public QObject {
  Q_OBJECT

 private slots:
  // Texts as a table holds them: runs of bytes each ended by a 0 byte, and texts that are
  // suffixes of the runs (sharing their ends), asked in an order of their own, some twice.
  void sharedTextsMatchAsEachAlone_data() {
    QTest::addColumn<QByteArray>("s");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("caseSensitive");
    const QByteArray longS = QByteArray(70000, 'a') + "B";  // longer than a piece
    for (const auto& [name, s] :
         {std::pair{"rare", QByteArray("aB")}, std::pair{"often", QByteArray("a")},
          std::pair{"mixed case", QByteArray("bAaA")}, std::pair{"absent", QByteArray("xyz")},
          std::pair{"empty", QByteArray()}, std::pair{"long", longS}})
      for (bool whole : {false, true})
        for (bool cs : {false, true})
          QTest::addRow("%s%s%s", name, whole ? ", whole" : "", cs ? ", case" : "")
              << s << whole << cs;
  }

  void sharedTextsMatchAsEachAlone() {
    QFETCH(QByteArray, s);
    QFETCH(bool, whole);
    QFETCH(bool, caseSensitive);
    // Mostly "a"/"A", a "b" or "B" here and there: runs of 200 KB, 100 KB and a few bytes, and
    // runs that are the search text itself in either case.
    std::mt19937 rng(18);
    std::string bytes;
    std::vector<std::size_t> runEnds;
    auto addRun = [&](std::string run) {
      bytes += run;
      runEnds.push_back(bytes.size());
      bytes += '\0';
    };
    for (std::size_t length : {200000u, 100000u, 7u, 1u}) {
      std::string run(length, 'a');
      for (char& ch : run) {
        const auto roll = rng() % 1000;
        ch = roll < 2 ? 'b' : roll < 4 ? 'B' : roll < 500 ? 'a' : 'A';
      }
      addRun(run);
    }
    addRun(s.toStdString());
    addRun(lowered(s.toStdString()));
    addRun(std::string(71000, 'A') + "b");

    // Every run, and texts at random places of each, in a shuffled order; some asked twice.
    std::vector<std::pair<std::size_t, std::size_t>> texts;  // start, end
    std::size_t runStart = 0;
    for (std::size_t end : runEnds) {
      texts.emplace_back(runStart, end);
      for (int i = 0; i < 40 && end > runStart; ++i) {
        const std::size_t start = runStart + rng() % (end - runStart + 1);
        texts.emplace_back(start, end);
        texts.emplace_back(start, end);
      }
      runStart = end + 1;
    }
    std::shuffle(texts.begin(), texts.end(), rng);

    const std::string_view sv(s.constData(), static_cast<std::size_t>(s.size()));
    const Oracle oracle(bytes, sv, caseSensitive);
    TextMatcher matcher(sv, whole, caseSensitive);
    for (const auto& [start, end] : texts) {
      const std::string_view c(bytes.data() + start, end - start);
      const bool expected = whole ? oracle.equals(c) : !sv.empty() && oracle.contains(start, end);
      if (matcher.matches(c) != expected)
        QFAIL(qPrintable(QString("text [%1, %2): expected %3").arg(start).arg(end).arg(expected)));
    }
    // A text of its own, not in the shared bytes, is looked at by itself.
    const std::string alone = "xx" + s.toStdString() + "yy";
    QCOMPARE(matcher.matches(alone), !whole && !s.isEmpty());
  }

  // In the double-byte code pages a match is made of whole characters, and only the letters
  // that are characters of their own fold: the bytes of a search text found across the edge of
  // a character, or inside one, or by folding a trail byte, are no match.
  void doubleByteMatchesWholeCharacters_data() {
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("c");  // the cell's bytes
    QTest::addColumn<QByteArray>("s");  // the search text's
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("match");
    const auto in = [](int page, const char* utf8) {
      return QByteArray::fromStdString(deffile::CodePage(page).fromUtf8(utf8));
    };
    struct Case {
      const char* name;
      int page;
      QByteArray c, s;
      bool whole, caseSensitive, match;
    };
    const Case cases[] = {
        // A letter that is the trail byte of "、" (81 41) or "ア" (83 41), in either case.
        {"932 A in 、", 932, in(932, "、"), "A", false, true, false},
        {"932 a in 、, no case", 932, in(932, "、"), "a", false, false, false},
        {"932 A beside 、", 932, in(932, "、A"), "A", false, true, true},
        {"932 a beside 、, no case", 932, in(932, "、A"), "a", false, false, true},
        // Starting on a trail byte: "AA" in ア (83 41) + A.
        {"932 starts inside ア", 932, in(932, "アA"), "AA", false, true, false},
        // Ending inside a character: A and a lone lead byte 83 in A + ア.
        {"932 ends inside ア", 932, in(932, "Aア"), QByteArray("A\x83"), false, true, false},
        {"932 lone lead at the end", 932, QByteArray("A\x83"), QByteArray("A\x83"), false, true,
         true},
        // カ (83 4A) and ニ (83 6A) differ in a trail byte's case.
        {"932 カ in ニューゲーム, no case", 932, in(932, "ニューゲーム"), in(932, "カ"), false,
         false, false},
        {"932 カ as ニ, whole, no case", 932, in(932, "ニ"), in(932, "カ"), true, false, false},
        {"932 カ in カード, no case", 932, in(932, "カード"), in(932, "カ"), false, false, true},
        {"932 ニュー, no case", 932, in(932, "ニューゲーム"), in(932, "ニュー"), false, false,
         true},
        {"932 letters fold beside kana", 932, in(932, "ゲームLEVEL"), "level", false, false, true},
        {"932 whole, letters fold", 932, in(932, "セーブOK"), in(932, "セーブok"), true, false,
         true},
        {"932 whole, case", 932, in(932, "セーブOK"), in(932, "セーブok"), true, true, false},
        // The Korean, Chinese and Taiwanese finds.
        {"949 윤 in 게임 불러오기", 949, in(949, "게임 불러오기"), in(949, "윤"), false, true,
         false},
        {"949 윤 in 윤리", 949, in(949, "윤리"), in(949, "윤"), false, true, true},
        {"949 불러 in 게임 불러오기", 949, in(949, "게임 불러오기"), in(949, "불러"), false, false,
         true},
        {"936 蜗 in 新游戏", 936, in(936, "新游戏"), in(936, "蜗"), false, true, false},
        {"936 游戏 in 新游戏", 936, in(936, "新游戏"), in(936, "游戏"), false, false, true},
        {"950 口 in 你獲得了%d金幣, no case", 950, in(950, "你獲得了%d金幣"), in(950, "口"), false,
         false, false},
        {"950 口 in 你獲得了%d金幣, case", 950, in(950, "你獲得了%d金幣"), in(950, "口"), false,
         true, false},
        {"950 %D金幣, no case", 950, in(950, "你獲得了%d金幣"), in(950, "%D金幣"), false, false,
         true},
    };
    for (const Case& k : cases)
      QTest::newRow(k.name) << k.page << k.c << k.s << k.whole << k.caseSensitive << k.match;
  }

  void doubleByteMatchesWholeCharacters() {
    QFETCH(int, codePage);
    QFETCH(QByteArray, c);
    QFETCH(QByteArray, s);
    QFETCH(bool, whole);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, match);
    const deffile::CodePage page(codePage);
    const std::string_view sv(s.constData(), static_cast<std::size_t>(s.size()));
    TextMatcher matcher(sv, whole, caseSensitive, &page);
    QCOMPARE(matcher.matches(std::string_view(c.constData(), static_cast<std::size_t>(c.size()))),
             match);
  }

  // Texts that share their bytes and start on lead bytes and trail bytes alike, asked in an order
  // of their own, against the plain rule of characters.
  void doubleByteSharedTextsMatchAsEachAlone_data() {
    QTest::addColumn<int>("codePage");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("caseSensitive");
    for (int page : {932, 949})
      for (bool whole : {false, true})
        for (bool cs : {false, true})
          QTest::addRow("%d%s%s", page, whole ? ", whole" : "", cs ? ", case" : "")
              << page << whole << cs;
  }

  void doubleByteSharedTextsMatchAsEachAlone() {
    QFETCH(int, codePage);
    QFETCH(bool, whole);
    QFETCH(bool, caseSensitive);
    const deffile::CodePage page(codePage);
    // Pairs whose trail bytes are letters (932: 83 41 ア, 83 61 ャ; 949: B0 41, B0 61) and a
    // pair of no letter, single letters in either case, a lead byte alone before a space.
    const std::vector<std::string> pieces = {"\x83\x41", "\x83\x61", "\xB0\xA1", "A",
                                             "a",        "B",        "\x83 "};
    std::mt19937 rng(26);
    std::string bytes;
    std::vector<std::size_t> runEnds;
    for (std::size_t length : {30000u, 500u, 3u}) {
      while (bytes.size() < (runEnds.empty() ? 0 : runEnds.back() + 1) + length)
        bytes += pieces[rng() % pieces.size()];
      runEnds.push_back(bytes.size());
      bytes += '\0';
    }
    std::vector<std::pair<std::size_t, std::size_t>> texts;
    std::size_t runStart = 0;
    for (std::size_t end : runEnds) {
      texts.emplace_back(runStart, end);
      for (int i = 0; i < 300; ++i) {
        const std::size_t start = runStart + rng() % (end - runStart);
        texts.emplace_back(start, end);
        if (i % 3 == 0) texts.emplace_back(start, end);
      }
      runStart = end + 1;
    }
    std::shuffle(texts.begin(), texts.end(), rng);
    for (const std::string s :
         {"\x41\x83\x61", "A", "a\x83\x41", "\x83\x41\x83\x41", "aB", "\x41\x83", "\x83 a"}) {
      TextMatcher matcher(s, whole, caseSensitive, &page);
      for (const auto& [start, end] : texts) {
        const std::string_view c(bytes.data() + start, end - start);
        if (matcher.matches(c) != containsByCharacters(page, c, s, whole, caseSensitive))
          QFAIL(qPrintable(QString("s %1, text [%2, %3)")
                               .arg(QByteArray::fromStdString(s).toHex(' '))
                               .arg(start)
                               .arg(end)));
      }
    }
  }
};

QTEST_APPLESS_MAIN(TextMatcherTest)
#include "textmatcher_test.moc"
