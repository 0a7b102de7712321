// import-po reads a large PO file in pieces on several threads: whatever the pieces, it takes
// and tells what one reading of the whole file does, in the same order.
#include <gtest/gtest.h>

#include "po.h"
#include "support.h"

using namespace deffile;
using namespace testsupport;

namespace {

// Two outcomes are equal only if the faults match in order as well as in text. After an exception,
// table and summary stay empty and the faults told before it remain.
struct Outcome {
  std::vector<std::string> faults;
  std::string error, table, summary;
  bool operator==(const Outcome&) const = default;
};

Outcome importIn(const TempDir& dir, std::size_t pieceBytes, unsigned threads) {
  Outcome o;
  deftool::ImportOptions options;
  options.pieceBytes = pieceBytes;
  options.threads = threads;
  options.keepGoing = true;
  options.onFault = [&](const std::string& line) { o.faults.push_back(line); };
  // Every run writes the same path, so a table left by the run before must not be there to be read
  // as this one's.
  fs::remove(dir / "out.def");
  try {
    o.summary = deftool::summary(
        deftool::importPo(dir / "src.def", dir / "in.po", dir / "out.def", options));
    o.table = readAll(dir / "out.def");
  } catch (const Exception& e) {
    o.error = e.what();
  }
  return o;
}

}  // namespace

TEST(PoImportPieces, AnyPiecesTakeAndTellWhatTheWholeFileDoes) {
  TempDir dir;
  // ID 2 stands twice, so that the context "2#2" has a second entry to name. The texts are single
  // bytes here (\xe9) and UTF-8 in the PO file (\xc3\xa9).
  writeAll(dir / "src.def", encode({{1, "One"},
                                    {2, "Two"},
                                    {3, "%d gold"},
                                    {4, "Four"},
                                    {2, "Again"},
                                    {5, "Caf\xe9"},
                                    {9, "EndOfFile!"}}));
  const std::string header =
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\"Language: fr\\n\"\n";
  const std::string entries =
      "\nmsgctxt \"1\"\nmsgid \"One\"\nmsgstr \"Un \\xe9\"\n"
      "\n#, fuzzy\nmsgctxt \"2#2\"\nmsgid \"Again\"\nmsgstr \"Encore\"\n"
      "\nmsgctxt \"2\"\nmsgid \"Two\"\nmsgstr \"Deux\"\n"
      "\nmsgctxt \"4\"\nmsgid \"Old \\xff\"\nmsgstr \"Quatre\"\n"
      "msgctxt \"2\" msgid \"Two\" msgstr \"Deux\"\n"
      "\n#, c-format\nmsgctxt \"3\"\nmsgid \"%d gold\"\nmsgstr \"%s or\"\n"
      "\n#~ msgid \"gone\"\n#~ msgstr \"parti\"\n"
      "\n#: 2\nmsgid \"Two\"\nmsgstr \"Zwei\"\n"
      "\nmsgctxt \"77\"\nmsgid \"x\"\nmsgstr \"\\xe9\"\n"
      // A context glued by a tool, and the reference that names the entry.
      "\n#: 5\nmsgctxt \"1541\"\n\"1541\"\nmsgid \"Caf\xc3\xa9\"\nmsgstr \"Caf\xc3\xa9 "
      "cr\xc3\xa8me\"\n";
  // In the last case the string opened before z is never closed, and the entries follow a second
  // time: the count stays at six only if nothing behind the error is told, even from a piece read
  // by another thread.
  const struct Case {
    std::string name, po;
  } cases[] = {
      {"faults of every kind", header + entries},
      {"a header after the entries", entries + "\n" + header},
      {"no header", entries},
      {"a syntax error among them", header + entries + "\nmsgid \"y\"\nmsgstr \"z\n" + entries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeAll(dir / "in.po", c.po);
    const Outcome whole = importIn(dir, 0, 1);
    // Without a fixed count, runs that all told nothing would also compare equal.
    EXPECT_EQ(whole.faults.size(), 6u);
    // Written, but where the file's syntax stops the reading.
    EXPECT_EQ(whole.table.find("Caf\xe9 cr\xe8me") != std::string::npos, whole.error.empty());
    // All four sizes are smaller than the entries, so each cuts them, at 1 byte even inside words
    // and escapes. One thread tests the cutting alone, three add the order in which pieces finish.
    for (std::size_t bytes : {1, 7, 40, 200})
      for (unsigned threads : {1u, 3u}) EXPECT_EQ(importIn(dir, bytes, threads), whole) << bytes;
  }
}
