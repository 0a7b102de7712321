// The editor's four windows, made in a fixed order and kept until the end. The windows know
// nothing of each other: each works on what it is given and says what happened through its
// signals, which the editor connects.
#pragma once

#include <memory>

#include "deffile/codepage.h"

class MainWindow;
class SearchWindow;
class SplashWindow;
class ImportWindow;

namespace controls {
class FileChooser;
}

class Editor {
 public:
  // Makes the main window, the search window, the splash and the import window, in that order,
  // hands each what it works on and connects them; none is shown yet. The tables' texts are in
  // `codePage`; the file dialogs are shown by `fileChooser` (which outlives the editor), or
  // without one are the desktop's own.
  explicit Editor(deffile::CodePage codePage, controls::FileChooser* fileChooser = nullptr);
  // Destroys them in the reverse order.
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  MainWindow& mainWindow() const { return *main_; }
  SearchWindow& searchWindow() const { return *search_; }
  SplashWindow& splashWindow() const { return *splash_; }
  ImportWindow& importWindow() const { return *import_; }
  const deffile::CodePage& codePage() const { return codePage_; }

 private:
  void wireWindows();

  const deffile::CodePage codePage_;  // outlives the windows that convert through it
  // The desktop's file dialogs, where the editor was given none.
  std::unique_ptr<controls::FileChooser> desktopFileChooser_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<SearchWindow> search_;
  std::unique_ptr<SplashWindow> splash_;
  std::unique_ptr<ImportWindow> import_;
};
