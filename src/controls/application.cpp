#include "controls/application.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "codepage.h"
#include "controls/messagebox.h"
#include "deffile/errors.h"

namespace controls {

namespace {
QString& titleOverride() {
  static QString t;
  return t;
}
}  // namespace

std::function<void(const std::string&)> Application::errorHook;

QString titleFromProgramPath(const QString& path) {
  QString name = QFileInfo(path).fileName();
  const auto dot = name.indexOf('.');
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

QString Application::title() {
  if (!titleOverride().isEmpty()) return titleOverride();
  return titleFromProgramPath(QCoreApplication::applicationFilePath());
}

void Application::setTitle(const QString& title) {
  titleOverride() = title;
}

void Application::handleException(const std::exception& e) noexcept {
  try {
    const std::string text = deffile::displayText(e.what());
    if (errorHook) {
      errorHook(text);
      return;
    }
    showMessage(toQString(text), title(), BoxIcon::Error);
  } catch (...) {
  }
}

void Application::handleUnknownException() noexcept {
  try {
    const std::string text = deffile::displayText("Unknown error");
    if (errorHook) {
      errorHook(text);
      return;
    }
    showMessage(toQString(text), title(), BoxIcon::Error);
  } catch (...) {
  }
}

void showPlainBox(const QString& text) {
  showMessage(text, Application::title(), BoxIcon::None);
}

void guarded(const std::function<void()>& handler) noexcept {
  try {
    if (handler) handler();
  } catch (const std::exception& e) {
    Application::handleException(e);
  } catch (...) {
    Application::handleUnknownException();
  }
}

}  // namespace controls
