// Opens definition files one after the other in the main window (offscreen), as the Open
// command does, and prints for each its time, the resident memory after it and the peak so far.
//   karvo_measure_gui_load FILE...
#include <QApplication>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "controls/stringgrid.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "deffile/localecodepage.h"
#include "forms/editor.h"
#include "forms/mainwindow.h"
#include "measure_memory.h"
#include "models/tablemodel.h"

using measure::peakMiB;
using measure::residentMiB;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Editor editor(deffile::CodePage(deffile::environmentCodePage()));
  MainWindow& window = editor.mainWindow();
  window.setSplashShown(true);
  window.show();
  QCoreApplication::processEvents();
  std::printf("started: resident %.1f MiB, peak %.1f MiB\n", residentMiB(), peakMiB());
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string result = "loaded";
    std::int32_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    try {
      deffile::loadDefFile(argv[i], window.tableModel().table(), window.progressDisplay(), &count);
      QCoreApplication::processEvents();
    } catch (const std::exception& e) {
      result = e.what();
      status = 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%s: %s (%d entries) in %.3f s, resident %.1f MiB, peak %.1f MiB\n", argv[i],
                result.c_str(), count, took.count(), residentMiB(), peakMiB());
  }
  return status;
}
