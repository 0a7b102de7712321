// A window test that meets a modal window nobody answers fails within seconds, naming it,
// instead of waiting in it until CTest's timeout: GUITEST_MAIN(TestClass) in place of QtTest's
// QTEST_MAIN gives every test of the program a watchdog. Header only, so that a test of the
// controls alone (which links no window) has it too.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <cstdlib>

#include "controls/application.h"

namespace guitest {

class ModalWatchdog {
 public:
  // A person answers a message box or a file dialog at once, and the tests do so within
  // milliseconds; the program's own modal windows (the splash, About, the import window) are
  // held open by some tests for a few seconds on purpose.
  static constexpr int kBoxMs = 3000;
  static constexpr int kWindowMs = 10000;
  static constexpr int kLaterBoxMs = 500;

  ModalWatchdog() {
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start();
  }
  ModalWatchdog(const ModalWatchdog&) = delete;
  ModalWatchdog& operator=(const ModalWatchdog&) = delete;

  // What a test log says of a modal window: its kind, caption and text.
  static QString describe(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      QStringList buttons;
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      QString text = "message box \"" + box->windowTitle() + "\": \"" + box->text() + "\"";
      if (!box->informativeText().isEmpty()) text += " \"" + box->informativeText() + "\"";
      return text + " (buttons: " + buttons.join(", ") + ")";
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(modal))
      return "file dialog \"" + dialog->windowTitle() + "\" in " + dialog->directory().path();
    return QString("window %1 \"%2\" (%3)")
        .arg(modal->objectName(), modal->windowTitle(), modal->metaObject()->className());
  }

 private:
  void look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
      watched_ = nullptr;
      return;
    }
    if (modal != watched_) {
      watched_ = modal;
      failedOnce_ = false;
      since_.start();
      return;
    }
    // Once one box was left unanswered the program has failed, and the boxes after it (often
    // the same one, test after test) are closed sooner.
    const bool box = qobject_cast<QMessageBox*>(modal) || qobject_cast<QFileDialog*>(modal);
    if (since_.elapsed() < (box ? (boxesLeftOpen_ > 0 ? kLaterBoxMs : kBoxMs) : kWindowMs)) return;
    if (box) ++boxesLeftOpen_;
    const QString what = describe(modal);
    if (failedOnce_) {
      // It would not close: nothing the test does can end now.
      std::fprintf(stderr, "FAIL!  : a modal %s stays open, and the test cannot go on\n",
                   qPrintable(what));
      std::fflush(stderr);
      std::_Exit(1);
    }
    failedOnce_ = true;
    const qint64 open = since_.restart();
    QTest::qFail(
        qPrintable("unanswered for " + QString::number(static_cast<double>(open) / 1000.0, 'f', 1) +
                   " s: a modal " + what),
        __FILE__, __LINE__);
    // Closed, so that the test goes on to its end and the next ones run.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  }

  QTimer timer_;
  QPointer<QWidget> watched_;
  QElapsedTimer since_;
  bool failedOnce_ = false;
  int boxesLeftOpen_ = 0;
};

}  // namespace guitest

// QTEST_MAIN with the program's application object and the watchdog: the application, the
// watchdog, then the test object.
#define GUITEST_MAIN(TestObject)             \
  int main(int argc, char* argv[]) {         \
    controls::Application app(argc, argv);   \
    app.setAttribute(Qt::AA_Use96Dpi, true); \
    const guitest::ModalWatchdog watchdog;   \
    TestObject tc;                           \
    QTEST_SET_MAIN_SOURCE_PATH               \
    return QTest::qExec(&tc, argc, argv);    \
  }
