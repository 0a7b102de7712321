// The Karvo Editor: an editor for the string tables (".def" files) of the game.
#include <QApplication>
#include <QIcon>
#include <cstdio>

#include "forms/Unit1.h"
#include "forms/startup.h"

namespace {

// A windowed program needs a display; say so plainly instead of letting Qt abort.
bool displayAvailable() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  if (!displayAvailable()) {
    std::fprintf(stderr,
                 "KarvoEditor: no display to open the window on (neither DISPLAY nor "
                 "WAYLAND_DISPLAY is set).\nStart it from a desktop session, or under a virtual "
                 "display such as: xvfb-run -a %s\n",
                 argc > 0 ? argv[0] : "KarvoEditor");
    return 2;
  }
  QApplication app(argc, argv);
  // Wayland desktops match the window to its desktop entry by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral(KARVO_APP_ID));
  app.setQuitOnLastWindowClosed(false);
  CreateForms();
  app.setWindowIcon(QIcon(":/assets/icon.png"));
  QObject::connect(Form1, &TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  Form1->show();
  // The main window starts as the active one, also where no window manager hands it the focus.
  Form1->activateWindow();
  const int result = app.exec();
  DestroyForms();
  return result;
}
