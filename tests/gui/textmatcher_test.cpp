// The String Value search's test of texts, against the rule worked out plainly: on texts that
// share their bytes, asked in every order, with search texts found once, often, never, across
// the pieces the search goes through, and longer than a piece.
#include "windows/textmatcher.h"

#include <QtTest>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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
};

QTEST_APPLESS_MAIN(TextMatcherTest)
#include "textmatcher_test.moc"
