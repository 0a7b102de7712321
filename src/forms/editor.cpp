#include "forms/editor.h"

#include <utility>

#include "controls/accessiblefactory.h"
#include "controls/application.h"
#include "controls/filedialogs.h"
#include "forms/importwindow.h"
#include "forms/mainwindow.h"
#include "forms/searchwindow.h"
#include "forms/splashwindow.h"

Editor::Editor(deffile::CodePage codePage, controls::FileChooser* fileChooser)
    : codePage_(std::move(codePage)) {
  if (!fileChooser) {
    desktopFileChooser_ = std::make_unique<controls::DesktopFileChooser>();
    fileChooser = desktopFileChooser_.get();
  }
  // Before the first window: Qt's accessibility keeps the interface it first made for a widget.
  controls::accessible::installFactory();
  main_ = std::make_unique<MainWindow>(codePage_, *fileChooser);
  // The search and the import work on the main window's table and its current row, never on
  // its grid.
  search_ = std::make_unique<SearchWindow>(codePage_, main_->tableModel(), main_->tableSelection());
  splash_ = std::make_unique<SplashWindow>();
  import_ = std::make_unique<ImportWindow>(codePage_, main_->tableModel(), main_->tableSelection());
  wireWindows();
}

// The members go in the reverse order of their declaration: import, splash, search, main, the
// desktop's file dialogs, and the code page last.
Editor::~Editor() = default;

void Editor::wireWindows() {
  MainWindow* main = main_.get();
  SearchWindow* search = search_.get();
  SplashWindow* splash = splash_.get();
  ImportWindow* import = import_.get();

  // What the main window asks for. Each slot is a command of its own: its errors end there.
  QObject::connect(main, &MainWindow::aboutRequested, splash,
                   [splash] { controls::guarded([splash] { splash->showModal(); }); });
  QObject::connect(main, &MainWindow::searchRequested, search,
                   [search] { controls::guarded([search] { search->showOrBringToFront(); }); });
  QObject::connect(
      main, &MainWindow::importRequested, import, [main, import](const std::string& fileName) {
        controls::guarded([&] { import->importFrom(fileName, main->progressDisplay()); });
      });

  // The entries of the table just loaded are what the search and the import work on.
  QObject::connect(main, &MainWindow::tableLoaded, search, &SearchWindow::setEntryCount);
  QObject::connect(main, &MainWindow::tableLoaded, import, &ImportWindow::setEntryCount);

  // What the others report back.
  QObject::connect(import, &ImportWindow::rowsImported, main, &MainWindow::showImportResult);
  QObject::connect(search, &SearchWindow::closedWhileActive, main, [main] {
    if (main->isVisible()) main->activateWindow();
  });
}
