// The splash and About window: a borderless picture window shown modally, once at start as a
// splash that closes itself after five seconds, and again whenever About is pressed.
#pragma once

#include <QDialog>

namespace controls {
class Image;
class SpeedButton;
class Timer;
}  // namespace controls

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

  controls::Image* picture;
  controls::SpeedButton* closeButton;  // top right
  controls::Timer* closeTimer;         // closes the splash; runs from creation
};
