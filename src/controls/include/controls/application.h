// The application object: its title, its default error handler, the plain message box under its
// title, and the guard every event handler runs under, so that no exception crosses Qt's event
// loop.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <string>

namespace controls {

// The program file's name without its folder, cut at its first full stop, every letter after
// the first in lower case: "/usr/bin/KarvoEditor" -> "Karvoeditor".
QString titleFromProgramPath(const QString& path);

// The program's QApplication, holding what belongs to the program as a whole: its title and
// where its errors end.
class Application : public QApplication {
  Q_OBJECT

 public:
  using ErrorHandler = std::function<void(const std::string& text)>;

  Application(int& argc, char** argv);
  ~Application() override;

  // The running application object; nullptr where none runs (or a plain QApplication does).
  static Application* instance();

  // The running application's title: the one set, or else the program file's name.
  static QString title();
  void setTitle(const QString& title) { title_ = title; }

  // The default error handler: the error's text (full-stop rule) goes to the error handler set,
  // or, where none is, into an error box with the application's title as caption, the error
  // icon and one "OK" button.
  void handleException(const std::exception& e) noexcept;
  void handleUnknownException() noexcept;

  // Takes the errors in place of the error box (tests record them); an empty handler puts the
  // box back.
  void setErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

 private:
  void showError(const char* what) noexcept;

  QString title_;
  ErrorHandler errorHandler_;
};

// A message box with no icon and the application's title as caption.
void showPlainBox(const QString& text);

// Runs a handler; an exception it raises goes to the running application's default handler (an
// error box where no Application runs).
void guarded(const std::function<void()>& handler) noexcept;

}  // namespace controls
