// The application object: its title, its default error handler, the plain message box under its
// title, and the guard every event handler runs under, so that no exception crosses Qt's event
// loop.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <string>

namespace controls {

// The program file's name without its folder, cut at its first full stop, every letter after
// the first in lower case: "/usr/bin/KarvoEditor" -> "Karvoeditor".
QString titleFromProgramPath(const QString& path);

class Application {
 public:
  // The title (from the running program's file name unless set).
  static QString title();
  static void setTitle(const QString& title);

  // The default error handler: an error box with the error's text (full-stop rule), the
  // application's title as caption, the error icon and one "OK" button.
  static void handleException(const std::exception& e) noexcept;
  static void handleUnknownException() noexcept;

  // Replaces what handleException does (tests record errors instead of showing a box).
  static std::function<void(const std::string& text)> errorHook;
};

// A message box with no icon and the application's title as caption.
void showPlainBox(const QString& text);

// Runs a handler; an exception it raises goes to the application's default handler.
void guarded(const std::function<void()>& handler) noexcept;

}  // namespace controls
