// The splash and About window: its layout, the timer that closes only the first showing,
// the close button, and no reaction to keys.
#include "forms/splashwindow.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QtTest>
#include <functional>

#include "controls/buttons.h"
#include "controls/image.h"
#include "controls/timer.h"
#include "support/guitest.h"
#include "support/modalwatchdog.h"

using guitest::splashUi;

namespace {

struct ModalRun {
  bool closedByItself = true;  // false when the test had to end the showing
  bool visibleDuring = false;
  QRect geometryDuring;
  qint64 ms = 0;
};

// Shows `form` modally. `during` runs `atMs` after it appears; if the window is still open
// after `limitMs`, the run is recorded as not closed and the showing ended from here.
ModalRun runModal(SplashWindow& form, int limitMs, const std::function<void()>& during = {},
                  int atMs = 50) {
  ModalRun run;
  QTimer limit, act;
  limit.setSingleShot(true);
  act.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [&] {
    if (form.isVisible()) {
      run.closedByItself = false;
      form.done(-1);
    }
  });
  QObject::connect(&act, &QTimer::timeout, [&] {
    run.visibleDuring = form.isVisible();
    run.geometryDuring = form.frameGeometry();
    if (during) during();
  });
  limit.start(limitMs);
  act.start(atMs);
  QElapsedTimer clock;
  clock.start();
  form.showModal();
  run.ms = clock.elapsed();
  return run;
}

void clickClose(SplashWindow& form) {
  QTest::mouseClick(splashUi(&form).closeButton, Qt::LeftButton, {}, QPoint(11, 11));
}

}  // namespace

class SplashWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void layoutAndPicture() {
    SplashWindow form;
    QCOMPARE(form.objectName(), QString("Form3"));
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form.size(), QSize(635, 403));
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::black));

    QCOMPARE(splashUi(&form).picture->objectName(), QString("Image1"));
    QCOMPARE(splashUi(&form).picture->geometry(), QRect(0, 0, 635, 403));
    QVERIFY(splashUi(&form).picture->center());
    QVERIFY(splashUi(&form).picture->jpeg() != nullptr);
    QCOMPARE(splashUi(&form).picture->pictureRect(), QRect(52, 12, 531, 378));
    QVERIFY(!splashUi(&form).picture->jpeg()->decoded());  // decoded when first drawn

    QCOMPARE(splashUi(&form).closeButton->objectName(), QString("SpeedButton1"));
    QCOMPARE(splashUi(&form).closeButton->geometry(), QRect(605, 5, 23, 22));
    QVERIFY(splashUi(&form).closeButton->hasPicture());
    QCOMPARE(splashUi(&form).closeButton->picture().size(), QSize(16, 16));

    QCOMPARE(splashUi(&form).closeTimer->objectName(), QString("Timer2"));
    QCOMPARE(splashUi(&form).closeTimer->interval(), 5000);

    // Drawn: black around the picture, the picture centred, the close button over it.
    const QImage shot = form.grab().toImage();
    QVERIFY(splashUi(&form).picture->jpeg()->decoded());
    QCOMPARE(QColor(shot.pixel(20, 200)), QColor(Qt::black));
    QCOMPARE(QColor(shot.pixel(600, 395)), QColor(Qt::black));
    const QColor emblem(shot.pixel(52 + 95, 12 + 60));  // the blue of the picture's emblem
    QVERIFY2(emblem.blue() > 180 && emblem.red() < 90, qPrintable(emblem.name()));
    const QColor button(shot.pixel(605 + 11, 5 + 11));  // centre of the red close picture
    QVERIFY2(button.red() > 150 || button.red() + button.green() + button.blue() > 600,
             qPrintable(button.name()));

    // Disabled, the button shows its grey picture.
    splashUi(&form).closeButton->setEnabled(false);
    const QImage greyShot = splashUi(&form).closeButton->grab().toImage();
    const QColor grey(greyShot.pixel(5, 5));
    QVERIFY2(std::abs(grey.red() - grey.green()) < 12 && std::abs(grey.green() - grey.blue()) < 12,
             qPrintable(grey.name()));
  }

  void timerRunsFromCreation() {
    SplashWindow form;  // never shown
    QVERIFY(splashUi(&form).closeTimer->enabled());
    QCOMPARE(splashUi(&form).closeTimer->interval(), 5000);
  }

  void shownCentredOnTheDesktop() {
    SplashWindow form;
    const ModalRun run = runModal(form, 3000, [&] { clickClose(form); });
    QVERIFY(run.visibleDuring);
    QVERIFY(run.closedByItself);
    const QRect area = form.screen()->availableGeometry();
    QVERIFY2(
        std::abs(run.geometryDuring.center().x() - area.center().x()) <= 1 &&
            std::abs(run.geometryDuring.center().y() - area.center().y()) <= 1,
        qPrintable(
            QString("window at %1,%2").arg(run.geometryDuring.x()).arg(run.geometryDuring.y())));
  }

  // The timer closes the first showing by itself, then never runs again: the next showing
  // stays until its button is pressed.
  void timerClosesOnlyTheFirstShowing() {
    SplashWindow form;
    splashUi(&form).closeTimer->setInterval(300);  // a short stand-in for the 5 s, restarting it
    const ModalRun first = runModal(form, 5000);
    QVERIFY(first.visibleDuring);
    QVERIFY2(first.closedByItself, "the timer did not close the first showing");
    QVERIFY(first.ms >= 200);
    QVERIFY(!splashUi(&form).closeTimer->enabled());
    QVERIFY(!form.isVisible());

    const ModalRun second = runModal(form, 700);
    QVERIFY(second.visibleDuring);
    QVERIFY2(!second.closedByItself, "the second showing closed by itself");
  }

  void timerHandlerClosesTheShowing() {
    SplashWindow form;
    const ModalRun run = runModal(form, 3000, [&] { splashUi(&form).closeTimer->onTimer(); });
    QVERIFY(run.visibleDuring);
    QVERIFY(run.closedByItself);
    QVERIFY(!splashUi(&form).closeTimer->enabled());
  }

  // Closed with its button before the timer runs out, the timer is stopped for good.
  void closeButtonStopsTheTimerForGood() {
    SplashWindow form;
    const ModalRun first = runModal(form, 3000, [&] { clickClose(form); });
    QVERIFY(first.visibleDuring);
    QVERIFY(first.closedByItself);
    QVERIFY(first.ms < 2500);
    QVERIFY(!splashUi(&form).closeTimer->enabled());

    splashUi(&form).closeTimer->setInterval(
        100);  // a stopped timer isn't started by a new interval
    QVERIFY(!splashUi(&form).closeTimer->enabled());
    const ModalRun about = runModal(form, 600);
    QVERIFY2(!about.closedByItself, "the About showing closed by itself");

    const ModalRun aboutClosed = runModal(
        form, 3000, [&] { clickClose(form); }, 300);
    QVERIFY(aboutClosed.visibleDuring);
    QVERIFY(aboutClosed.closedByItself);
  }

  void keysDoNotCloseIt_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  void keysDoNotCloseIt() {
    QFETCH(int, key);
    SplashWindow form;
    splashUi(&form).closeTimer->setEnabled(false);
    bool openAfterKey = false;
    const ModalRun run = runModal(form, 3000, [&] {
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
      QTest::keyClick(target, Qt::Key(key));
      QTest::keyClick(&form, Qt::Key(key));
      QCoreApplication::processEvents();
      openAfterKey = form.isVisible();
      clickClose(form);
    });
    QVERIFY(run.visibleDuring);
    QVERIFY(openAfterKey);
    QVERIFY(run.closedByItself);  // by the button, after the key
  }
};

GUITEST_MAIN(SplashWindowTest)
#include "splashwindow_test.moc"
