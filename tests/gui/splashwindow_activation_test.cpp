// The splash shows once, when the main window first becomes active, closes itself, and isn't
// shown again by later activations; About shows the same window, which then stays open until
// its button is pressed.
#include <QtTest>

#include "platform/controls.h"
#include "support/guitest.h"
#include "windows/editor.h"
#include "windows/mainwindow.h"
#include "windows/searchwindow.h"
#include "windows/splashwindow.h"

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
  Form1->activateWindow();
  QApplication::setActiveWindow(Form1);
}

}  // namespace

class SplashActivationTest : public QObject {
  Q_OBJECT

 private slots:
  void splashOnFirstActivationOnly() {
    CreateForms();
    QVERIFY(!SplashShown);
    ShowCounter counter, main;
    Form3->installEventFilter(&counter);
    Form1->installEventFilter(&main);
    Form3->closeTimer->setInterval(400);  // a short stand-in for the 5 s

    Form1->show();
    activateMainWindow();
    // The splash appears, and the timer closes it by itself.
    QVERIFY(guitest::waitFor([&] { return counter.shows == 1 && !Form3->isVisible(); }, 10000));
    QVERIFY(SplashShown);
    QVERIFY(!Form3->closeTimer->enabled());

    // Activating the main window again, after another window was active, shows nothing.
    for (int i = 0; i < 3; ++i) {
      frmSearch->showOrBringToFront();
      QApplication::setActiveWindow(frmSearch);
      QTest::qWait(50);
      activateMainWindow();
      QTest::qWait(100);
    }
    QVERIFY2(main.activations >= 4, qPrintable(QString::number(main.activations)));
    QCOMPARE(counter.shows, 1);
    QVERIFY(!Form3->isVisible());
    frmSearch->hide();

    // About shows it again; with the timer stopped it stays until its button is pressed.
    bool openAfterWait = false;
    QTimer::singleShot(700, Form3, [&] {
      openAfterWait = Form3->isVisible();
      QTest::mouseClick(Form3->closeButton, Qt::LeftButton, {}, QPoint(11, 11));
    });
    QTimer::singleShot(5000, Form3, [] {
      if (Form3->isVisible()) Form3->done(-1);  // don't hang if the button fails
    });
    QTest::mouseClick(Form1->aboutButton, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(openAfterWait);
    QCOMPARE(counter.shows, 2);
    QVERIFY(!Form3->isVisible());
    QVERIFY(SplashShown);

    Form3->removeEventFilter(&counter);
    Form1->removeEventFilter(&main);
    DestroyForms();
  }
};

QTEST_MAIN(SplashActivationTest)
#include "splashwindow_activation_test.moc"
