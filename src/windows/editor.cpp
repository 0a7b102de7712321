#include "windows/editor.h"

#include <utility>

#include "windows/importwindow.h"
#include "windows/mainwindow.h"
#include "windows/searchwindow.h"
#include "windows/splashwindow.h"

Editor::Editor(deffile::CodePage codePage)
    : codePage_(std::move(codePage)),
      main_(std::make_unique<MainWindow>(codePage_)),
      search_(std::make_unique<SearchWindow>(codePage_, *main_)),
      splash_(std::make_unique<SplashWindow>()),
      import_(std::make_unique<ImportWindow>(codePage_, *main_)) {
  main_->attachWindows(*search_, *splash_, *import_);
}

// The members go in the reverse order of their declaration: import, splash, search, main, and
// the code page last.
Editor::~Editor() = default;
