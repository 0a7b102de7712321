/*
 * Supplies the program's title and brings exceptions from event handlers to the user. guarded()
 * runs a handler and passes what it throws to the Application object, which calls errorHandler_ if
 * one is set and shows a box otherwise; without an Application the box is shown directly.
 */
#include "controls/application.h"

#include <QFileInfo>

#include "codepage.h"
#include "controls/messagebox.h"
#include "deffile/errors.h"

namespace controls {

namespace {
// An error's text as the user reads it, in an error box under the application's title.
void showErrorUnderTitle(const char* what) noexcept {
  // Showing the error may throw too, and leaving a noexcept function that way would end the
  // program.
  try {
    showMessage(toQString(deffile::displayText(what)), Application::title(), BoxIcon::Error);
  } catch (...) {
  }
}
}  // namespace

// Cuts at the first dot and lowers all but the first letter: "/opt/KarvoEditor.exe" gives
// "Karvoeditor". The first letter keeps its case.
QString titleFromProgramPath(const QString& path) {
  QString name = QFileInfo(path).fileName();
  const auto dot = name.indexOf('.');
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() = default;

Application* Application::instance() {
  return qobject_cast<Application*>(QCoreApplication::instance());
}

QString Application::title() {
  const Application* app = instance();
  if (app && !app->title_.isEmpty()) return app->title_;
  return titleFromProgramPath(QCoreApplication::applicationFilePath());
}

void Application::handleException(const std::exception& e) noexcept {
  showError(e.what());
}

void Application::handleUnknownException() noexcept {
  showError("Unknown error");
}

void Application::showError(const char* what) noexcept {
  if (!errorHandler_) {
    showErrorUnderTitle(what);
    return;
  }
  try {
    errorHandler_(deffile::displayText(what));
  } catch (...) {
  }
}

void showPlainBox(const QString& text) {
  showMessage(text, Application::title(), BoxIcon::None);
}

// An empty handler is allowed and does nothing, so callers can pass an unset callback.
void guarded(const std::function<void()>& handler) noexcept {
  try {
    if (handler) handler();
  } catch (const std::exception& e) {
    if (Application* app = Application::instance())
      app->handleException(e);
    else
      showErrorUnderTitle(e.what());
  } catch (...) {
    if (Application* app = Application::instance())
      app->handleUnknownException();
    else
      showErrorUnderTitle("Unknown error");
  }
}

}  // namespace controls
