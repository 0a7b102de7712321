// The splash and About window: a borderless picture window shown modally, once at start as a
// splash that closes itself after five seconds, and again whenever About is pressed.
#pragma once

#include <QDialog>

namespace platform {
class Image;
class SpeedButton;
class Timer;
}  // namespace platform

class SplashWindow : public QDialog {
  Q_OBJECT

 public:
  explicit SplashWindow(QWidget* parent = nullptr);

  // Shows the window modally, centred on the desktop; returns when it closes.
  int showModal();

 protected:
  // The window handles no keys: Escape and Enter do nothing here.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Stops the timer and closes the window.
  void dismiss();

  platform::Image* picture;
  platform::SpeedButton* closeButton;  // top right
  platform::Timer* closeTimer;         // closes the splash; runs from creation
};
