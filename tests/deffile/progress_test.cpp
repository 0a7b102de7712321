// What a load and a save show on the progress display, call by call.
#include <gtest/gtest.h>

#include "support.h"

using namespace deffile;
using namespace testsupport;

using Events = std::vector<std::string>;

namespace {

Events loadEvents(int entries) {
  TempDir dir;
  writeAll(dir / "in.def", encode(numberedEntries(entries)));
  MemoryTable table;
  RecordingProgress progress;
  loadDefFile(dir / "in.def", table, progress);
  return progress.events;
}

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

Events concat(std::initializer_list<Events> parts) {
  Events out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

TEST(LoadProgress, TwoHundredFiftyEntries) {
  EXPECT_EQ(loadEvents(250), concat({{"panel 1", "gauge 0"},
                                     loadStep("0100", 40),
                                     loadStep("0200", 80),
                                     {"status File loaded", "panel 0"}}));
}

TEST(LoadProgress, FourHundredEntries) {
  RecordingProgress p;
  p.events = loadEvents(400);
  EXPECT_EQ(p.gauges(), (std::vector<int>{0, 25, 50, 75, 100}));
  EXPECT_EQ(p.statuses(),
            (Events{"Reading string : 0100", "Reading string : 0200", "Reading string : 0300",
                    "Reading string : 0400", "File loaded"}));
}

TEST(LoadProgress, EightHundredEntriesRoundHalvesToEven) {
  RecordingProgress p;
  p.events = loadEvents(800);
  EXPECT_EQ(p.gauges(), (std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88, 100}));
  EXPECT_EQ(p.statuses().back(), "File loaded");
  EXPECT_EQ(p.statuses()[6], "Reading string : 0700");
  EXPECT_EQ(p.events.back(), "panel 0");
}

TEST(LoadProgress, FewerThanAHundredEntriesOnlyReportTheEnd) {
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

TEST(SaveProgress, FourHundredEntries) {
  RecordingProgress p;
  p.events = saveEvents(400);
  EXPECT_EQ(p.gauges(), (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
  EXPECT_EQ(p.statuses(),
            (Events{"Saving string : 100", "Saving string : 200", "Saving string : 300",
                    "Saving string : 400", "File saved successfull"}));
}

TEST(SaveProgress, EightHundredEntries) {
  RecordingProgress p;
  p.events = saveEvents(800);
  EXPECT_EQ(p.gauges(), (std::vector<int>{6, 12, 19, 25, 31, 38, 44, 50,  //
                                          56, 62, 69, 75, 81, 88, 94, 100}));
}
