/*
 * Builds a frameless picture window with a close button and a 5000 ms timer. The button and the
 * timer lead to the same end: each handler disables the timer, then closes the window.
 */
#include "windows/splashwindow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

#include "platform/controls.h"
#include "platform/image.h"
#include "platform/messagebox.h"

SplashWindow* Form3 = nullptr;

namespace {

// The close button carries two pictures: one for the normal state, one for the disabled.
class CloseButton : public platform::SpeedButton {
 public:
  explicit CloseButton(QWidget* parent) : platform::SpeedButton(parent) {
    setPicture(":/assets/close_normal.png");
    disabledPicture_ = QPixmap(":/assets/close_disabled.png");
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // Without a loaded disabled picture the base drawing serves both states.
    if (isEnabled() || disabledPicture_.isNull()) {
      platform::SpeedButton::paintEvent(event);
      return;
    }
    QPainter p(this);
    // Size in logical pixels, as width() and height() are; a 17-pixel-wide picture in a 23-pixel
    // button starts at x = 3.
    const QSize s = disabledPicture_.deviceIndependentSize().toSize();
    p.drawPixmap((width() - s.width()) / 2, (height() - s.height()) / 2, disabledPicture_);
  }

 private:
  QPixmap disabledPicture_;
};

}  // namespace

SplashWindow::SplashWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("Form3");
  setFixedSize(635, 403);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);

  Image1 = new platform::Image(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(rect());
  Image1->setCenter(true);
  Image1->loadFromFile(":/assets/splash.jpg");  // held compressed until first drawn

  SpeedButton1 = new CloseButton(this);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setGeometry(605, 5, 23, 22);
  // The picture fills the window, so the button must stack above it to be seen and clicked.
  SpeedButton1->raise();
  SpeedButton1->onClick = [this] { SpeedButton1Click(); };

  Timer2 = new platform::Timer(this, 5000, true);
  Timer2->setObjectName("Timer2");
  Timer2->onTimer = [this] { Timer2Timer(); };
}

int SplashWindow::ShowModal() {
  // The constructor fixed the size, so centring works before showing.
  platform::centreOnScreen(this);
  return platform::execModal(*this);
}

void SplashWindow::SpeedButton1Click() {
  Timer2->setEnabled(false);
  close();
}

void SplashWindow::Timer2Timer() {
  Timer2->setEnabled(false);
  close();
}

void SplashWindow::keyPressEvent(QKeyEvent* event) {
  // QDialog's handler, which would reject the dialog on Escape, is deliberately not called.
  event->ignore();
}
