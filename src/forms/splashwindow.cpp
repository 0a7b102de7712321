/*
 * Shows a frameless black window filled by a picture, run modally until its close button or its
 * timer ends it. Both ways out meet in dismiss(), and key presses are kept from closing it.
 */
#include "forms/splashwindow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

#include "controls/buttons.h"
#include "controls/image.h"
#include "controls/messagebox.h"
#include "controls/timer.h"

namespace {

// The close button carries two pictures: one for the normal state, one for the disabled.
class CloseButton : public controls::SpeedButton {
 public:
  explicit CloseButton(QWidget* parent) : controls::SpeedButton(parent) {
    setPicture(":/assets/close_normal.png");
    disabledPicture_ = QPixmap(":/assets/close_disabled.png");
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // A disabled picture that failed to load is null; the base class then paints the button
    // instead of leaving it blank.
    if (isEnabled() || disabledPicture_.isNull()) {
      controls::SpeedButton::paintEvent(event);
      return;
    }
    QPainter p(this);
    // Logical pixels, the unit of width() and height(): a 46 by 44 picture at pixel ratio 2 counts
    // as 23 by 22 and exactly fills the button.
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
  // Its controls stand where they are placed, in a right-to-left language too.
  setLayoutDirection(Qt::LeftToRight);
  setFixedSize(635, 403);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);

  picture = new controls::Image(this);
  picture->setObjectName("Image1");
  picture->setGeometry(rect());
  picture->setCenter(true);
  picture->loadFromFile(":/assets/splash.jpg");  // held compressed until first drawn

  closeButton = new CloseButton(this);
  closeButton->setObjectName("SpeedButton1");
  closeButton->setGeometry(605, 5, 23, 22);
  closeButton->setAccessibleName("Close");
  closeButton->raise();
  closeButton->onClick = [this] { dismiss(); };

  closeTimer = new controls::Timer(this, 5000, true);
  closeTimer->setObjectName("Timer2");
  closeTimer->onTimer = [this] { dismiss(); };
}

int SplashWindow::showModal() {
  controls::centreOnScreen(this);
  return controls::execModal(*this);
}

void SplashWindow::dismiss() {
  // Stopped before closing, so that a click on the button leaves no later tick to dismiss the
  // window again.
  closeTimer->setEnabled(false);
  close();
}

void SplashWindow::keyPressEvent(QKeyEvent* event) {
  // QDialog's own handler is not called, since it would reject the dialog on Escape.
  event->ignore();
}
