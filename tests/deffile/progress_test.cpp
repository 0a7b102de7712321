// What a load and a save show on the progress display, call by call.
#include <gtest/gtest.h>

#include "support.h"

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
