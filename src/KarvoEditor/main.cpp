// The Karvo Editor: an editor for the string tables (".def" files) of the game.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "controls/application.h"
#include "controls/translations.h"
#include "deffile/codepage.h"
#include "deffile/localecodepage.h"
#ifndef _WIN32
#include "display.h"
#endif
#include "forms/editor.h"
#include "forms/mainwindow.h"

int main(int argc, char** argv) {
#ifndef _WIN32
  std::optional<DisplayCheck> display(std::in_place);
  if (!display->missing().empty()) {
    std::fprintf(stderr,
                 "KarvoEditor: no display to open the window on (%s).\nStart it from a desktop "
                 "session, or under a virtual display such as: xvfb-run -a %s\n",
                 display->missing().c_str(), argc > 0 ? argv[0] : "KarvoEditor");
    return 2;
  }
  useOnlyAnExistingSessionBus();
#endif
  // The tables' texts are in the system's code page (on Windows its ANSI code page, elsewhere
  // the one of the locale's language), chosen once here.
  std::optional<deffile::CodePage> codePage;
  try {
    codePage.emplace(deffile::environmentCodePage());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "KarvoEditor: %s\n", e.what());
    return 2;
  }
  controls::Application app(argc, argv);
#ifndef _WIN32
  display.reset();  // Qt holds its own connection now
  // Wayland desktops match the window to its desktop entry by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral(KARVO_APP_ID));
#endif
  app.setQuitOnLastWindowClosed(false);
  // Qt's own dialogs and menus speak the user's language; the editor's texts stay its own.
  controls::loadQtTranslations(app);
  Editor editor(std::move(*codePage));
  app.setWindowIcon(QIcon(":/assets/icon.png"));
  MainWindow& mainWindow = editor.mainWindow();
  QObject::connect(&mainWindow, &MainWindow::closed, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  mainWindow.show();
  // The main window starts as the active one, also where no window manager hands it the focus.
  mainWindow.activateWindow();
  return app.exec();
}
