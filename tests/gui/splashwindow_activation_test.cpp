// The splash shows once, when the main window first becomes active, closes itself, and isn't
// shown again by later activations; About shows the same window, which then stays open until
// its button is pressed.
#include <QtTest>

#include "controls/buttons.h"
#include "controls/timer.h"
#include "forms/mainwindow.h"
#include "forms/searchwindow.h"
#include "forms/splashwindow.h"
#include "support/guitest.h"
#include "support/modalwatchdog.h"

using guitest::mainUi;
using guitest::mainWindow;
using guitest::searchWindow;
using guitest::splashUi;
using guitest::splashWindow;
using guitest::startEditor;
using guitest::stopEditor;

namespace {

// Counts the showings and the activations of a window.
class ShowCounter : public QObject {
 public:
  int shows = 0;
  int activations = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    if (event->type() == QEvent::WindowActivate) ++activations;
    return false;
  }
};

void activateMainWindow() {
  mainWindow()->activateWindow();
  QApplication::setActiveWindow(mainWindow());
}

}  // namespace

class SplashActivationTest : public QObject {
  Q_OBJECT

 private slots:
  void splashOnFirstActivationOnly() {
    startEditor();
    QVERIFY(!mainWindow()->splashShown());
    ShowCounter counter, main;
    splashWindow()->installEventFilter(&counter);
    mainWindow()->installEventFilter(&main);
    splashUi().closeTimer->setInterval(400);  // a short stand-in for the 5 s

    mainWindow()->show();
    activateMainWindow();
    // The splash appears, and the timer closes it by itself.
    QVERIFY(guitest::waitFor([&] { return counter.shows == 1 && !splashWindow()->isVisible(); },
                             10000));
    QVERIFY(mainWindow()->splashShown());
    QVERIFY(!splashUi().closeTimer->enabled());

    // Activating the main window again, after another window was active, shows nothing.
    for (int i = 0; i < 3; ++i) {
      searchWindow()->showOrBringToFront();
      QApplication::setActiveWindow(searchWindow());
      QTest::qWait(50);
      activateMainWindow();
      QTest::qWait(100);
    }
    QVERIFY2(main.activations >= 4, qPrintable(QString::number(main.activations)));
    QCOMPARE(counter.shows, 1);
    QVERIFY(!splashWindow()->isVisible());
    searchWindow()->hide();

    // About shows it again; with the timer stopped it stays until its button is pressed.
    bool openAfterWait = false;
    QTimer::singleShot(700, splashWindow(), [&] {
      openAfterWait = splashWindow()->isVisible();
      QTest::mouseClick(splashUi().closeButton, Qt::LeftButton, {}, QPoint(11, 11));
    });
    QTimer::singleShot(5000, splashWindow(), [] {
      if (splashWindow()->isVisible()) splashWindow()->done(-1);  // don't hang if the button fails
    });
    QTest::mouseClick(mainUi().aboutButton, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(openAfterWait);
    QCOMPARE(counter.shows, 2);
    QVERIFY(!splashWindow()->isVisible());
    QVERIFY(mainWindow()->splashShown());

    splashWindow()->removeEventFilter(&counter);
    mainWindow()->removeEventFilter(&main);
    stopEditor();
  }
};

GUITEST_MAIN(SplashActivationTest)
#include "splashwindow_activation_test.moc"
