// Times one editor action on a file in the real windows (offscreen), as the user starts it, with
// the paints it leaves pending, and prints its time, the resident memory before and after it
// and the process's peak.
//   karvo_measure_gui_actions open FILE
//       the Open command
//   karvo_measure_gui_actions show-text FILE ROW
//       FILE opened, then ROW made the current row: the edit box shows its text
//   karvo_measure_gui_actions type FILE ROW
//       FILE opened, ROW made the current row, then ten letters typed into the edit box, at its
//       start (where the whole text follows): the slowest key's time
//   karvo_measure_gui_actions search FILE TEXT [case-sensitive]
//       FILE opened, then a search of the texts for TEXT from the first line, to the end of the
//       table where nothing matches
//   karvo_measure_gui_actions import FILE IMPORT-FILE
//       FILE opened, IMPORT-FILE loaded into the import window, then all its rows imported
// Each takes --code-page=N last: the code page of the tables (windows-1252 when not given).
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "answered_dialogs.h"
#include "controls/buttons.h"
#include "controls/choices.h"
#include "controls/stringgrid.h"
#include "controls/textedits.h"
#include "deffile/codepage.h"
#include "deffile/progress.h"
#include "forms/editor.h"
#include "forms/importwindow.h"
#include "forms/mainwindow.h"
#include "forms/searchwindow.h"
#include "measure_memory.h"
#include "models/tablemodel.h"
#include "models/tableselection.h"

using measure::peakMiB;
using measure::residentMiB;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: karvo_measure_gui_actions open FILE\n"
               "       karvo_measure_gui_actions show-text FILE ROW\n"
               "       karvo_measure_gui_actions type FILE ROW\n"
               "       karvo_measure_gui_actions search FILE TEXT [case-sensitive]\n"
               "       karvo_measure_gui_actions import FILE IMPORT-FILE\n"
               "each with --code-page=N after it (windows-1252 by default)\n");
  return 2;
}

// Runs `action` and the events it leaves, and prints what it cost.
void measureAction(const char* what, const std::function<void()>& action) {
  const double before = residentMiB();
  const auto start = std::chrono::steady_clock::now();
  action();
  QCoreApplication::processEvents();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%s: %.3f s, resident %.1f -> %.1f MiB, peak %.1f MiB\n", what, took.count(), before,
              residentMiB(), peakMiB());
}

// The control of `window` named `name`, as UI automation finds it.
template <typename T>
T& control(const QObject& window, const char* name) {
  T* found = window.findChild<T*>(name);
  if (!found) throw std::runtime_error(std::string("no control ") + name);
  return *found;
}

}  // namespace

int main(int argc, char** argv) {
  int codePage = 1252;
  if (const std::string last = argc > 1 ? argv[argc - 1] : ""; last.rfind("--code-page=", 0) == 0) {
    codePage = std::atoi(last.c_str() + 12);
    --argc;
  }
  if (argc < 3) return usage();
  const std::string action = argv[1];
  const std::string file = argv[2];
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchsupport::AnsweredDialogs dialogs;
  Editor editor(deffile::CodePage{codePage}, &dialogs);
  MainWindow& window = editor.mainWindow();
  ImportWindow& import = editor.importWindow();
  window.setSplashShown(true);
  window.show();
  QCoreApplication::processEvents();
  // Message boxes (no match, the end marker's warning) are answered at once.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&import] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != &import) modal->close();
  });
  answer.start(10);
  // The Open command, its dialog answered with `path`.
  const auto open = [&window, &dialogs](const std::string& path) {
    dialogs.path = path;
    control<controls::SpeedButton>(window, "SpeedButton4").click();
    dialogs.path.clear();
  };

  try {
    if (action == "open") {
      measureAction("open", [&] { open(file); });
      return 0;
    }
    open(file);
    if (window.entryCount() == 0) throw std::runtime_error("the file was not opened");
    auto& table = control<controls::StringGrid>(window, "StringGrid1");
    QCoreApplication::processEvents();
    if (action == "show-text" && argc == 4) {
      const int row = std::atoi(argv[3]);
      // From another row, as a click on it would come.
      table.setRow(row == 1 ? 2 : 1);
      QCoreApplication::processEvents();
      measureAction("show-text", [&] { table.setRow(row); });
      std::printf("the edit box holds %zu bytes\n",
                  control<controls::Memo>(window, "Memo1").text().size());
    } else if (action == "type" && argc == 4) {
      const int row = std::atoi(argv[3]);
      table.setRow(row == 1 ? 2 : 1);
      table.setRow(row);
      auto& memo = control<controls::Memo>(window, "Memo1");
      memo.setFocus();
      memo.moveCursor(QTextCursor::Start);
      QCoreApplication::processEvents();
      // Each key as the user's: pressed and released, then the events it leaves (the paint).
      double slowest = 0;
      measureAction("type", [&] {
        for (int i = 0; i < 10; ++i) {
          const auto start = std::chrono::steady_clock::now();
          QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
          QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
          QApplication::sendEvent(&memo, &press);
          QApplication::sendEvent(&memo, &release);
          QCoreApplication::processEvents();
          const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
          slowest = std::max(slowest, took.count());
        }
      });
      std::printf("slowest key %.3f s; the edit box holds %zu bytes\n", slowest,
                  memo.text().size());
    } else if (action == "search" && (argc == 4 || argc == 5)) {
      SearchWindow& search = editor.searchWindow();
      control<controls::RadioGroup>(search, "RadioGroup1").setItemIndex(3);
      // Typed: the text as the user sees it, not its bytes.
      auto& text = control<controls::Edit>(search, "Edit1");
      text.QLineEdit::setText(QString::fromUtf8(argv[3]));
      control<controls::CheckBox>(search, "CheckBox2").setChecked(argc == 5);
      measureAction("search",
                    [&] { control<controls::SpeedButton>(search, "SpeedButton4").click(); });
      std::printf("stopped at row %d of %d\n", search.searchRow(), window.entryCount());
    } else if (action == "import" && argc == 4) {
      // Once the import window shows with the file, every row of it is imported.
      QTimer inWindow;
      QObject::connect(&inWindow, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &import) return;
        inWindow.stop();
        import.rowSelection().selectRows(1, import.rows().tableData().rowCount() - 1);
        measureAction("import",
                      [&] { control<controls::SpeedButton>(import, "btnImport").click(); });
      });
      inWindow.start(10);
      deffile::NullProgress progress;
      import.importFrom(argv[3], progress);
    } else {
      return usage();
    }
  } catch (const std::exception& e) {
    std::printf("%s: %s\n", action.c_str(), e.what());
    return 1;
  }
  return 0;
}
