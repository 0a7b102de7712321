// What a load and a save show on the progress display, call by call.
#include <gtest/gtest.h>

#include "support.h"
#ifndef _WIN32
#include "fakesys.h"
#endif

using namespace deffile;
using namespace testsupport;

using Events = std::vector<std::string>;

namespace {

// Writes a file of `entries` numbered entries, loads it with a recording display and returns the
// calls in the order they came.
Events loadEvents(int entries) {
  TempDir dir;
  writeAll(dir / "in.def", encode(numberedEntries(entries)));
  MemoryTable table;
  RecordingProgress progress;
  loadDefFile(dir / "in.def", table, progress);
  return progress.events;
}

// The table is filled in memory, without the display, so the list holds only what the save itself
// reports.
Events saveEvents(int entries) {
  TempDir dir;
  MemoryTable table;
  fillTable(table, numberedEntries(entries));
  RecordingProgress progress;
  saveToFile(dir / "out.def", table, entries, progress);
  return progress.events;
}

// The load's report at entry i: status, repaint, gauge, repaint.
Events loadStep(const char* number, int gauge) {
  return {std::string("status Reading string : ") + number, "repaint status",
          "gauge " + std::to_string(gauge), "repaint gauge"};
}

// Joins the parts into one flat list, the form in which the calls are recorded, so that whole runs
// compare with a single check.
Events concat(std::initializer_list<Events> parts) {
  Events out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

TEST(LoadProgress, TwoHundredFiftyEntries) {
  // The gauge shows the percentage of entries read: 100 of 250 is 40 and 200 of 250 is 80. The
  // last 50 entries don't reach another hundred, so the gauge stays at 80 when the file is loaded.
  EXPECT_EQ(loadEvents(250), concat({{"panel 1", "gauge 0"},
                                     loadStep("0100", 40),
                                     loadStep("0200", 80),
                                     {"status File loaded", "panel 0"}}));
}

TEST(LoadProgress, FewerThanAHundredEntriesOnlyReportTheEnd) {
  // Entry 100 would be the first to report, so with 99 nothing comes between the opening gauge and
  // the final status.
  EXPECT_EQ(loadEvents(99), (Events{"panel 1", "gauge 0", "status File loaded", "panel 0"}));
}

TEST(SaveProgress, TwoHundredFiftyEntries) {
  // The gauge is not reset, only the gauge is repainted, and the panel hides before the
  // final status.
  EXPECT_EQ(saveEvents(250), (Events{"panel 1", "gauge 20", "repaint gauge", "gauge 40",
                                     "repaint gauge", "status Saving string : 100", "gauge 70",
                                     "repaint gauge", "status Saving string : 200", "gauge 90",
                                     "repaint gauge", "panel 0", "status File saved successfull"}));
}

// Larger tables: every hundredth entry moves the gauge and names the entry, and the display
// ends as the exact runs above do.
struct LargerTable {
  // Becomes the end of the test's name, so it must be unique here and hold only letters, digits
  // and underscores.
  const char* name;
  // Either `loadEvents` or `saveEvents`, which lets one test body check both directions.
  Events (*events)(int entries);
  int entries;
  // Every gauge value in order. The load's list begins with the 0 it sets at the start, and the
  // save's has no such entry.
  std::vector<int> gauges;
  const char* statusPrefix;
  int numberWidth;  // the load pads the entry's number to four digits, the save doesn't
  const char* lastStatus;
  // Separate from `lastStatus` because the load still hides the panel after its final status,
  // while for the save that status is the last call.
  const char* lastEvent;
};

class ProgressOfLargerTables : public ::testing::TestWithParam<LargerTable> {};

// Gauges and statuses are checked as two separate lists, so how they interleave, and the repaints,
// are left to the exact runs.
TEST_P(ProgressOfLargerTables, GaugeAndStatusLines) {
  const LargerTable& c = GetParam();
  RecordingProgress p;
  // Puts the recorded calls into a fresh display object, to use its `gauges` and `statuses`
  // filters on them.
  p.events = c.events(c.entries);
  EXPECT_EQ(p.gauges(), c.gauges);
  Events statuses;
  for (int n = 100; n <= c.entries; n += 100) {
    std::string number = std::to_string(n);
    // Taking the larger of width and length keeps the unsigned subtraction from going below zero.
    // For 100, width 4 gives 4 - 3 = 1 zero, "0100", and width 0 gives 3 - 3 = 0 zeros, "100".
    number.insert(0, std::max<std::size_t>(c.numberWidth, number.size()) - number.size(), '0');
    statuses.push_back(c.statusPrefix + number);
  }
  statuses.push_back(c.lastStatus);
  EXPECT_EQ(p.statuses(), statuses);
  EXPECT_EQ(p.events.back(), c.lastEvent);
}

INSTANTIATE_TEST_SUITE_P(, ProgressOfLargerTables,
                         ::testing::Values(LargerTable{"Load400",
                                                       loadEvents,
                                                       400,
                                                       {0, 25, 50, 75, 100},
                                                       "Reading string : ",
                                                       4,
                                                       "File loaded",
                                                       "panel 0"},
                                           // Halves round to even.
                                           LargerTable{"Load800",
                                                       loadEvents,
                                                       800,
                                                       {0, 12, 25, 38, 50, 62, 75, 88, 100},
                                                       "Reading string : ",
                                                       4,
                                                       "File loaded",
                                                       "panel 0"},
                                           LargerTable{"Save400",
                                                       saveEvents,
                                                       400,
                                                       {12, 25, 38, 50, 62, 75, 88, 100},
                                                       "Saving string : ",
                                                       0,
                                                       "File saved successfull",
                                                       "status File saved successfull"},
                                           LargerTable{"Save800",
                                                       saveEvents,
                                                       800,
                                                       {6, 12, 19, 25, 31, 38, 44, 50, 56, 62, 69,
                                                        75, 81, 88, 94, 100},
                                                       "Saving string : ",
                                                       0,
                                                       "File saved successfull",
                                                       "status File saved successfull"}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
namespace {

// A table of `entries` texts of `size` bytes each, and where each text ends in its file (the
// offset just past its 0 byte).
std::vector<Entry> largeEntries(int entries, std::size_t size, std::vector<std::uint64_t>& ends) {
  std::vector<Entry> out;
  std::uint64_t at = 8u * (static_cast<std::uint64_t>(entries) + 1);
  for (int i = 1; i <= entries; ++i) {
    out.push_back({i, std::string(size, static_cast<char>('a' + i % 26))});
    at += size + 1;
    ends.push_back(at);
  }
  return out;
}

// Records, at each progress text, the bytes the system calls have read and written so far.
class MeteredProgress : public RecordingProgress {
 public:
  explicit MeteredProgress(const fakesys::Script& calls) : calls_(calls) {}
  void setStatus(std::string_view t) override {
    RecordingProgress::setStatus(t);
    bytesRead.push_back(calls_.bytesRead);
    bytesWritten.push_back(calls_.bytesWritten);
    callsBefore.push_back(calls_.ops.size());
  }
  std::vector<std::uint64_t> bytesRead, bytesWritten;
  std::vector<std::size_t> callsBefore;

 private:
  const fakesys::Script& calls_;
};

}  // namespace

// A large file is read a piece at a time, and each hundredth entry is reported as soon as its
// text is in, before the texts of the next report have all been read, let alone the whole
// file: 450 texts of 100 KB, so that a hundred of them take more than the largest piece the
// loader reads at once.
TEST(LoadProgress, IsShownAsTheTextsAreRead) {
  TempDir dir;
  std::vector<std::uint64_t> ends;
  writeAll(dir / "large.def", encode(largeEntries(450, 100000, ends)));
  MemoryTable table;
  fakesys::Script calls;
  MeteredProgress progress(calls);
  loadDefFile(dir / "large.def", table, progress);
  ASSERT_EQ(progress.statuses(),
            (Events{"Reading string : 0100", "Reading string : 0200", "Reading string : 0300",
                    "Reading string : 0400", "File loaded"}));
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE("entry " + std::to_string(100 * (k + 1)));
    const std::size_t entry = 100 * (k + 1);
    EXPECT_GE(progress.bytesRead[k], ends[entry - 1]);
    EXPECT_LT(progress.bytesRead[k], ends[std::min<std::size_t>(entry + 99, 449)]);
  }
}

// A large save goes to the disk while it is written: the system is asked to write the file out
// piece by piece as the rows go, so that the last reports are not followed by a long wait for
// the sync. 400 texts of 128 KB (51 MB).
TEST(SaveProgress, FollowsTheWritingToTheDisk) {
  TempDir dir;
  std::vector<std::uint64_t> ends;
  MemoryTable table;
  fillTable(table, largeEntries(400, 128 * 1024, ends));
  fakesys::Script calls;
  MeteredProgress progress(calls);
  saveToFile(dir / "large.def", table, 400, progress);
  ASSERT_EQ(progress.statuses(),
            (Events{"Saving string : 100", "Saving string : 200", "Saving string : 300",
                    "Saving string : 400", "File saved successfull"}));
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE("row " + std::to_string(100 * (k + 1)));
    const std::size_t row = 100 * (k + 1);
    EXPECT_GE(progress.bytesWritten[k] + (1 << 20), ends[row - 1]);
    EXPECT_LE(progress.bytesWritten[k], ends[row - 1]);
  }
  // Written out to the disk before the last rows are reported, and synced after.
  const auto& ops = calls.ops;
  const auto firstSync = std::find(ops.begin(), ops.end(), "syncrange") - ops.begin();
  EXPECT_LT(static_cast<std::size_t>(firstSync), progress.callsBefore[2]);
  const auto fsync = std::find(ops.begin(), ops.end(), "fsync") - ops.begin();
  EXPECT_GE(static_cast<std::size_t>(fsync), progress.callsBefore[3]);
}
#endif
