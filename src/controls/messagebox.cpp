#include "controls/messagebox.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace controls {

void centreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = window->frameGeometry().size();
  window->move(area.x() + (area.width() - size.width()) / 2,
               area.y() + (area.height() - size.height()) / 2);
}

namespace {

class FrameWatcher : public QObject {
 public:
  FrameWatcher(QWidget* window, std::function<void(QSize)> fit)
      : QObject(window), window_(window), fit_(std::move(fit)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_) {
      switch (event->type()) {
        case QEvent::Show:
          check();
          // The frame may come without a move: look again a little later.
          for (int ms : {50, 200, 500, 1000}) QTimer::singleShot(ms, this, [this] { check(); });
          break;
        case QEvent::Move:
        case QEvent::Resize:
          check();
          break;
        default:
          break;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void check() {
    if (done_ || !window_->isVisible() ||
        (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
      return;
    const QSize frame = window_->frameGeometry().size() - window_->size();
    if (frame.width() <= 0 && frame.height() <= 0) return;
    done_ = true;
    window_->removeEventFilter(this);
    fit_(frame);
    deleteLater();
  }

  QWidget* window_;
  std::function<void(QSize)> fit_;
  bool done_ = false;
};

}  // namespace

void whenFramed(QWidget* window, std::function<void(QSize frame)> fit) {
  new FrameWatcher(window, std::move(fit));
}

void showMessage(const QString& text, const QString& caption, BoxIcon icon) {
  QMessageBox box;
  box.setObjectName("MessageBox");
  box.setLayoutDirection(Qt::LeftToRight);  // the program's own words
  box.setWindowTitle(caption);
  box.setText(text);
  box.setTextFormat(Qt::PlainText);
  switch (icon) {
    case BoxIcon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case BoxIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case BoxIcon::Error:
      box.setIcon(QMessageBox::Critical);
      break;
  }
  box.addButton("OK", QMessageBox::AcceptRole);
  box.adjustSize();
  centreOnScreen(&box);
  // Centred as the framed window it becomes.
  whenFramed(&box, [&box](QSize) { centreOnScreen(&box); });
  execModal(box);
}

namespace {

// The window given back its activation when the last modal window closed: while that
// activation is still on its way (a box straight after a dialog), no window is active yet. The
// application object keeps it, as a child made on first use.
class Reactivated : public QObject {
 public:
  explicit Reactivated(QObject* application) : QObject(application) {}
  static Reactivated& of(QCoreApplication* application) {
    for (QObject* child : application->children())
      if (auto* kept = dynamic_cast<Reactivated*>(child)) return *kept;
    return *new Reactivated(application);
  }
  QPointer<QWidget> window;
};

}  // namespace

int execModal(QDialog& dialog) {
  Reactivated& reactivated = Reactivated::of(QCoreApplication::instance());
  QPointer<QWidget> before = QApplication::activeWindow();
  if (!before) before = reactivated.window;
  const int result = dialog.exec();
  if (before && before != &dialog && before->isVisible()) {
    before->activateWindow();
    reactivated.window = before;
  }
  return result;
}

bool confirmReplace(const QString& path, const QString& caption, QWidget* parent) {
  // Qt's words, in its file dialog's translation context.
  QMessageBox box(QMessageBox::Warning, caption,
                  QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                      .arg(QFileInfo(path).fileName()),
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  return execModal(box) == QMessageBox::Yes;
}

}  // namespace controls
