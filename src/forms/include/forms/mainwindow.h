// The main window: tool bar, the string table, the edit box, the status bar with its clock,
// and the commands behind the tool bar's buttons.
#pragma once

#include <QLocale>
#include <QTime>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "deffile/progress.h"

namespace deffile {
class CodePage;
}

namespace controls {
class Bevel;
class FileChooser;
class Gauge;
class Image;
class Label;
class Memo;
class MenuItem;
class OpenDialog;
class Panel;
class PopupMenu;
class SaveDialog;
class SpeedButton;
class StatusBar;
class StringGrid;
class Timer;
}  // namespace controls

namespace models {
class TableModel;
class TableSelection;
}  // namespace models

// The row last changed and the text it had before its first change: what Undo puts back.
struct UndoSnapshot {
  std::int32_t row = 0;
  std::string text;
};

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // The table's texts are in `codePage`; the file dialogs are shown by `fileChooser`. Both
  // outlive the window.
  MainWindow(const deffile::CodePage& codePage, controls::FileChooser& fileChooser,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // The table the search and the import windows work on, and its current row and selection
  // as the grid shows them.
  models::TableModel& tableModel() const { return *tableModel_; }
  models::TableSelection& tableSelection() const;
  // The number of entries of the table loaded last (0 before the first load).
  std::int32_t entryCount() const { return entryCount_; }
  const UndoSnapshot& undoSnapshot() const { return undo_; }
  // Whether the splash has been shown; it shows at the first activation only.
  bool splashShown() const { return splashShown_; }
  void setSplashShown(bool shown) { splashShown_ = shown; }
  // The progress panel, its gauge and status panel 0, for whatever loads in this window's name.
  deffile::ProgressDisplay& progressDisplay();

 public slots:
  // Rows were copied into the table: says how many, and shows the current row's new text where
  // the import changed it.
  void showImportResult(std::int32_t copied, bool currentTextChanged);

 signals:
  // The window was closed: the program ends.
  void closed();
  // A table was loaded into the grid, with this many entries.
  void tableLoaded(std::int32_t entryCount);
  // About was pressed, or the window was activated for the first time: the splash shows.
  void aboutRequested();
  void searchRequested();
  // The user chose a second file to import rows from.
  void importRequested(const std::string& fileName);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class Progress;

  // --- Controls ---------------------------------------------------------------------------
  controls::Panel* topPanel;
  QWidget* toolBar;
  controls::SpeedButton* openButton;
  controls::SpeedButton* saveAsButton;
  controls::Bevel* spacerAfterSave;
  controls::SpeedButton* importButton;
  controls::Bevel* spacerAfterImport;
  controls::SpeedButton* searchButton;
  controls::SpeedButton* undoButton;
  controls::Bevel* spacerAfterUndo;
  controls::SpeedButton* aboutButton;
  controls::Bevel* spacerBeforeExit;
  controls::SpeedButton* exitButton;
  controls::Label* fileNameLabel;
  controls::Panel* tablePanel;
  controls::StringGrid* table;
  controls::Panel* progressPanel;
  controls::Gauge* gauge;
  controls::Panel* logoPanel;
  controls::Image* logo;
  controls::Panel* editPanel;
  controls::Memo* textEdit;
  controls::Panel* validatePanel;
  controls::SpeedButton* validateButton;
  controls::StatusBar* statusBar;
  controls::OpenDialog* openDialog;
  controls::SaveDialog* saveDialog;
  controls::PopupMenu* columnMenu;
  controls::MenuItem* numberColumnItem;
  controls::MenuItem* idColumnItem;
  controls::MenuItem* positionColumnItem;
  controls::Timer* clockTimer;

  // --- Construction, by area -------------------------------------------------------------
  void createToolBar();
  void createTableArea(const deffile::CodePage& codePage);
  void createEditArea(const deffile::CodePage& codePage);
  void createStatusBar();
  void createDialogsAndMenu(controls::FileChooser& fileChooser);
  void connectHandlers();
  void createCommandKeys();

  // --- File routines ----------------------------------------------------------------------
  // Loads a definition file into the table, showing progress here.
  void loadFile(const std::string& fileName);
  // Writes entries 1..entryCount() of the table.
  void saveFile(const std::string& fileName);

  // --- Event handlers ---------------------------------------------------------------------
  // Fits the stretching spacer, the status bar's middle panel, the text column and the
  // progress panel to the window's outer width.
  void adjustToWidth();
  // At the first activation: the splash, once the activation has been delivered.
  void showSplashOnce();
  void closeOnEscape(Qt::Key key);
  // A command key: presses the button, as a click would.
  void pressByKey(controls::SpeedButton* button);
  void exitProgram();
  void saveAs();
  void validateText();
  void openFile();
  void showAbout();
  void showSearch();
  void undoEdit();
  void importStrings();
  void updateClock();
  void toggleNumberColumn();
  void toggleIdColumn();
  void togglePositionColumn();
  // The current row's text into the edit box.
  void showCurrentText();
  // An edit in the grid or a key in the edit box: the row may change, so the snapshot is taken.
  void cellEditStarting();
  void textKeyDown(Qt::Key key);
  // Warns when the edit box changes on the end marker's row.
  void warnOnEndMarker();
  void takeUndoSnapshot();

  void layoutControls();
  void layoutToolBar();
  void toggleColumn(controls::MenuItem* item, int col, int width);
  models::TableModel* tableModel_;
  std::unique_ptr<Progress> progress_;
  std::int32_t entryCount_ = 0;
  UndoSnapshot undo_;
  bool splashShown_ = false;
  bool splashPending_ = false;
};

// The extension of a path: from the last full stop after the last folder separator ('\\',
// '/' or ':'), the full stop included; empty without one.
std::string fileExtension(const std::string& path);

// The time of day as the clock shows it, in the locale's short time format with the seconds
// added: hours, minutes and seconds with the locale's time separator, minutes and seconds of
// two digits, the hours with a leading zero only where the locale's format has one, and the
// AM/PM text on the locale's side where it uses a 12-hour clock. The default locale is the
// system's unless the program sets another.
QString clockText(const QTime& time, const QLocale& locale = QLocale());
