// Helpers for the window tests: answering modal boxes and dialogs as a user would, and making
// definition files.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;
class ImportWindow;
class MainWindow;
class SearchWindow;
class SplashWindow;

namespace guitest {

// The editor's windows for a test, made as the program makes them by startEditor() (the tables'
// texts in code page `codePage`) and destroyed by stopEditor(); the accessors give the windows
// of the editor started last.
void startEditor(int codePage = 1252);
void stopEditor();
MainWindow* mainWindow();
SearchWindow* searchWindow();
SplashWindow* splashWindow();
ImportWindow* importWindow();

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
