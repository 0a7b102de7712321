// Opening the largest table a definition file can carry (65,535 entries, texts of 0 to 200
// bytes) in the main window, beside the same load into a plain in-memory table. The window
// runs on the offscreen platform: the grid, the status bar and the gauge are really painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include "answered_dialogs.h"
#include "controls/buttons.h"
#include "controls/stringgrid.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "deffile/numbers.h"
#include "forms/editor.h"
#include "forms/mainwindow.h"
#include "models/tablemodel.h"

namespace {

constexpr int kMaxEntries = 65535;

void putLe32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Entries with texts of 0 to 200 printable bytes in a fixed pseudo-random pattern; the last
// one is the end marker.
std::string maxTableFile(const QString& folder) {
  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> length(0, 200);
  std::uniform_int_distribution<int> byte(0x20, 0x7E);
  std::string index, texts;
  std::uint32_t pos = 8u * (kMaxEntries + 1);
  for (int i = 1; i <= kMaxEntries; ++i) {
    std::string t;
    if (i == kMaxEntries) {
      t = "EndOfFile!";
    } else {
      t.resize(static_cast<std::size_t>(length(rng)));
      for (char& c : t) c = static_cast<char>(byte(rng));
    }
    putLe32(index, static_cast<std::uint32_t>(1000 + i));
    putLe32(index, pos);
    pos += static_cast<std::uint32_t>(t.size()) + 1;
    texts += t;
    texts += '\0';
  }
  std::string bytes;
  putLe32(bytes, kMaxEntries);
  putLe32(bytes, 0);
  bytes += index;
  bytes += texts;
  const std::string path = QDir(folder).filePath("max.def").toStdString();
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string& benchFile() {
  static std::string path;
  return path;
}

// The main window the benchmarks open files in, and the answers of its dialogs, made by main().
MainWindow* benchWindow = nullptr;
benchsupport::AnsweredDialogs* benchDialogs = nullptr;

// The load into the main window's table with its progress display, then the paints it leaves
// pending.
void BM_OpenInMainWindow(benchmark::State& state) {
  std::int32_t count = 0;
  for (auto _ : state) {
    deffile::loadDefFile(benchFile(), benchWindow->tableModel().table(),
                         benchWindow->progressDisplay(), &count);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(benchWindow->tableModel().tableData().rowCount());
  }
  if (count != kMaxEntries) state.SkipWithError("the table was not loaded");
  state.SetItemsProcessed(state.iterations() * kMaxEntries);
}
BENCHMARK(BM_OpenInMainWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole Open command: the extension check, the label, the load and the controls.
void BM_OpenCommand(benchmark::State& state) {
  benchDialogs->path = benchFile();
  auto* openButton = benchWindow->findChild<controls::SpeedButton*>("SpeedButton4");
  for (auto _ : state) {
    openButton->click();
    QCoreApplication::processEvents();
  }
  benchDialogs->path.clear();
  if (benchWindow->entryCount() != kMaxEntries) state.SkipWithError("the table was not loaded");
  state.SetItemsProcessed(state.iterations() * kMaxEntries);
}
BENCHMARK(BM_OpenCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same file into a table with no window and no progress display.
void BM_LoadIntoMemoryTable(benchmark::State& state) {
  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = 0;
  for (auto _ : state) {
    deffile::loadDefFile(benchFile(), table, progress, &count);
    benchmark::DoNotOptimize(table.rowCount());
  }
  if (count != kMaxEntries) state.SkipWithError("the table was not loaded");
  state.SetItemsProcessed(state.iterations() * kMaxEntries);
}
BENCHMARK(BM_LoadIntoMemoryTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Where the time of an open goes: the load into the window's grid without the progress
// display, and one progress step (status text and gauge, each repainted at once), of which a
// load of 65,535 entries makes 655.
void BM_LoadIntoMainGridWithoutProgress(benchmark::State& state) {
  deffile::NullProgress progress;
  std::int32_t count = 0;
  for (auto _ : state) {
    deffile::loadDefFile(benchFile(), benchWindow->tableModel().table(), progress, &count);
    QCoreApplication::processEvents();
  }
  if (count != kMaxEntries) state.SkipWithError("the table was not loaded");
  state.SetItemsProcessed(state.iterations() * kMaxEntries);
}
BENCHMARK(BM_LoadIntoMainGridWithoutProgress)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ProgressStep(benchmark::State& state) {
  deffile::ProgressDisplay& progress = benchWindow->progressDisplay();
  progress.setPanelVisible(true);
  int i = 0;
  for (auto _ : state) {
    i = i % kMaxEntries + 100;
    progress.setStatus("Reading string : " + deffile::entryNumber(i));
    progress.repaintStatus();
    progress.setGauge(deffile::roundedPercent(i, kMaxEntries, 100));
    progress.repaintGauge();
  }
  progress.setPanelVisible(false);
}
BENCHMARK(BM_ProgressStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  benchFile() = maxTableFile(dir.path());
  benchsupport::AnsweredDialogs dialogs;
  benchDialogs = &dialogs;
  Editor editor(deffile::CodePage(1252), &dialogs);
  benchWindow = &editor.mainWindow();
  benchWindow->setSplashShown(true);
  benchWindow->show();
  QCoreApplication::processEvents();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  benchWindow = nullptr;
  return 0;
}
