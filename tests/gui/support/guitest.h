// Helpers for the window tests: answering modal boxes and dialogs as a user would, and making
// definition files.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/filedialogs.h"

class QFileDialog;
class QTableView;
class QWidget;
class ImportWindow;
class MainWindow;
class SearchWindow;
class SplashWindow;

namespace controls {
class Bevel;
class CheckBox;
class Edit;
class Gauge;
class Image;
class Label;
class Memo;
class MenuItem;
class OpenDialog;
class Panel;
class PopupMenu;
class RadioGroup;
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

namespace guitest {

// The file dialogs of the editors a test starts. Without an answer set they are the desktop's own
// (offscreen Qt's own dialog, which FileDialogDriver answers). With one, the answer stands for
// a native dialog's, given without showing one: an open dialog's name is taken as it is; a save
// dialog's name gets the default extension if it has none, and if that makes it the name of an
// existing file the user is asked before it is replaced (the dialog asked about the name it
// gave, if at all).
class FileAnswers : public controls::FileChooser {
 public:
  // A path for the dialog `request`, or nothing: cancelled.
  using Answer = std::function<std::optional<std::string>(const controls::FileDialog& request)>;
  // Every dialog from now on is answered by `answer`.
  void answerEvery(Answer answer);
  // The next dialog alone is answered with `path` (empty: cancelled).
  void answerNext(const std::string& path);
  // The desktop's dialogs again.
  void reset();

  std::optional<controls::FileChoice> choose(const controls::FileDialog& request,
                                             QWidget* owner) override;

 private:
  Answer answer_;
  bool once_ = false;
  controls::DesktopFileChooser desktop_;
};

// The editor's windows for a test, made as the program makes them by startEditor() (the tables'
// texts in code page `codePage`) and destroyed by stopEditor(); the accessors give the windows
// of the editor started last.
void startEditor(int codePage = 1252);
void stopEditor();
MainWindow* mainWindow();
SearchWindow* searchWindow();
SplashWindow* splashWindow();
ImportWindow* importWindow();
// The file dialogs of the editors startEditor() makes: one FileAnswers for the whole test
// program, whose answer stays set until reset or used.
FileAnswers& fileAnswers();
// Shows the main window with its splash taken as shown already; whether it was exposed.
bool showMainWindow();

// The controls of the editor's windows, found by their object names as UI automation finds
// them (a name that finds nothing throws).
struct MainUi {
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
};
MainUi mainUi();

struct SearchUi {
  controls::RadioGroup* columnChoice;
  controls::Edit* searchEdit;
  controls::RadioGroup* startChoice;
  controls::Bevel* optionsFrame;
  controls::CheckBox* wholeExpressionBox;
  controls::CheckBox* caseSensitiveBox;
  controls::SpeedButton* searchButton;
  controls::SpeedButton* newSearchButton;
  controls::SpeedButton* exitButton;
};
// Of `window`, or of the editor's search window.
SearchUi searchUi(QWidget* window = nullptr);

struct ImportUi {
  QTableView* table;
  controls::Panel* buttonPanel;
  controls::SpeedButton* importButton;
  controls::SpeedButton* cancelButton;
};
// Of `window`, or of the editor's import window.
ImportUi importUi(QWidget* window = nullptr);

// A table view of a models::TableModel read and set in the table's rows (the title row being
// row 0), as the tests of a string grid count them.
class RowsView {
 public:
  explicit RowsView(QTableView* view);
  QTableView* view() const { return view_; }
  models::TableModel& model() const;
  models::TableSelection& selection() const;

  int rowCount() const;
  std::string cell(int col, int row) const;
  std::string_view text(int row) const;
  void setRowCount(int count);
  void setCell(int col, int row, const std::string& value);

  // The columns kept from scrolling sideways: a table view has none.
  int fixedCols() const { return 0; }
  // The title row: 1 while the view shows it as its header.
  int fixedRows() const;
  // A row's height and a column's width, each without the line after it.
  int defaultRowHeight() const;
  int colWidth(int col) const;
  bool rowSelect() const;       // a click selects the whole row
  bool rangeSelect() const;     // Shift and dragging extend the selection
  bool editingEnabled() const;  // some action edits a cell
  int selectionTop() const;
  int selectionBottom() const;
  void setSelection(int top, int bottom);

 private:
  QTableView* view_;
};
// The rows of `window`, or of the editor's import window.
RowsView importRows(QWidget* window = nullptr);

struct SplashUi {
  controls::Image* picture;
  controls::SpeedButton* closeButton;
  controls::Timer* closeTimer;
};
// Of `window`, or of the editor's splash.
SplashUi splashUi(QWidget* window = nullptr);

// Answers the next Execute() of a file dialog with `path` (empty: cancel), as if the user had
// picked it in a native dialog (see FileAnswers).
void answerDialogWith(const std::string& path);
// Runs the main window's Open or "Save as" command on `path`, picked in its dialog.
void openInEditor(const std::string& path);
void saveFromEditor(const std::string& path);

// While it lives, hands every visible modal widget to `handler` (polled every few
// milliseconds). The handler answers the widget (closes it) and returns true, or returns
// false to leave it alone.
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<bool(QWidget* modal)> handler);
  ~ModalAnswerer();
  ModalAnswerer(const ModalAnswerer&) = delete;
  ModalAnswerer& operator=(const ModalAnswerer&) = delete;

 private:
  QTimer timer_;
  std::function<bool(QWidget*)> handler_;
  bool pending_ = false;
};

// One message box as it was shown.
struct Box {
  QString caption;
  QString text;
  QMessageBox::Icon icon;
  QStringList buttons;
};

// Answers every message box shown while it lives with its first button (or the button whose
// text is `press`), recording it.
class BoxRecorder {
 public:
  explicit BoxRecorder(const QString& press = {});
  std::vector<Box> boxes;
  QStringList texts() const;
  QStringList captions() const;

 private:
  ModalAnswerer answerer_;
};

// Answers the next file dialogs: types each name into the dialog's name box and presses its
// accept button; an empty name cancels. A confirmation box the dialog raises (overwrite) is
// answered with "Yes" (or "No" when `confirm` is false), its text recorded.
class FileDialogDriver {
 public:
  explicit FileDialogDriver(QStringList names, bool confirm = true);
  int answered() const { return answered_; }
  QStringList titles;         // the dialogs' captions
  QStringList filters;        // the name filters of the last dialog
  QStringList directories;    // the folders they opened in
  QStringList confirmations;  // texts of the confirmation boxes

 private:
  QStringList names_;
  bool confirm_;
  int answered_ = 0;
  ModalAnswerer answerer_;
};

// Types `text` into `widget` as a keyboard layout of its language does: a key a character, each
// carrying its character (QTest::keyClicks takes Latin-1 alone).
void typeText(QWidget* widget, const QString& text);
// Puts `text` into `widget` as an input method does when the user commits what it composed
// (Japanese, Chinese, Korean): its composition first, then the commit.
void commitText(QWidget* widget, const QString& text);

// Waits (running the event loop) until `done` holds or `ms` pass; returns `done()`.
bool waitFor(const std::function<bool()>& done, int ms = 5000);

// Writes a definition file from (identifier, text) entries, text bytes as given.
void writeDefFile(const std::string& path,
                  const std::vector<std::pair<std::int32_t, std::string>>& entries);
// Entries 1..count with identifier 1000 + i and text prefix + i; the last text "EndOfFile!"
// when `endMarker`.
std::vector<std::pair<std::int32_t, std::string>> numberedEntries(int count,
                                                                  const std::string& prefix,
                                                                  bool endMarker);
std::string readFileBytes(const std::string& path);

}  // namespace guitest
