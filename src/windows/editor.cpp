#include "windows/editor.h"

#include "windows/importwindow.h"
#include "windows/mainwindow.h"
#include "windows/searchwindow.h"
#include "windows/splashwindow.h"

Editor::Editor()
    : main_(std::make_unique<MainWindow>()),
      search_(std::make_unique<SearchWindow>(*main_)),
      splash_(std::make_unique<SplashWindow>()),
      import_(std::make_unique<ImportWindow>(*main_)) {
  main_->attachWindows(*search_, *splash_, *import_);
}

// The members go in the reverse order of their declaration: import, splash, search, main.
Editor::~Editor() = default;
