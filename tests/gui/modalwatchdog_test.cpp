// The window tests' watchdog: a test that meets a modal box it didn't expect fails within
// seconds, naming the box and its text, and the tests after it still run; a box the test
// answers, and the program's own modal window held open a while on purpose, fail nothing.
// Each case runs in a child of this program, as a test of its own would.
#include "support/modalwatchdog.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include "controls/buttons.h"
#include "forms/splashwindow.h"
#include "support/guitest.h"

namespace {
constexpr const char* kChild = "KARVO_WATCHDOG_CHILD";
}

// The cases, run in the child.
class UnansweredModals : public QObject {
  Q_OBJECT

 private slots:
  void init() { guitest::startEditor(); }
  void cleanup() { guitest::stopEditor(); }

  // Open refuses a file that is no ".def" with a message box, which nobody answers here.
  void aMessageBoxNobodyAnswers() { guitest::openInEditor("strings.txt"); }

  // Open's dialog, which nobody answers either.
  void aFileDialogNobodyAnswers() { guitest::mainUi().openButton->click(); }

  void aMessageBoxTheTestAnswers() {
    guitest::BoxRecorder boxes;
    guitest::openInEditor("strings.txt");
    QCOMPARE(boxes.texts(), QStringList({"This is not a def file!"}));
  }

  // The splash, shown modally, closed by the test after four seconds.
  void theSplashHeldOpenAWhile() {
    SplashWindow& splash = *guitest::splashWindow();
    QTimer::singleShot(4000, &splash, [&splash] { splash.done(0); });
    splash.showModal();
  }

  void theNextTestRuns() { QVERIFY(true); }
};

class ModalWatchdogTest : public QObject {
  Q_OBJECT

 private slots:
  void modalWindows_data() {
    QTest::addColumn<QString>("test");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("a message box nobody answers")
        << "aMessageBoxNobodyAnswers" << true
        << QStringList{"FAIL!  : UnansweredModals::aMessageBoxNobodyAnswers()",
                       "a modal message box \"Error\": \"This is not a def file!\" (buttons: OK)"};
    QTest::newRow("a file dialog nobody answers")
        << "aFileDialogNobodyAnswers" << true
        << QStringList{"FAIL!  : UnansweredModals::aFileDialogNobodyAnswers()",
                       "a modal file dialog \"Open Karvo def file\""};
    QTest::newRow("a message box the test answers")
        << "aMessageBoxTheTestAnswers" << false << QStringList{};
    QTest::newRow("the splash held open four seconds")
        << "theSplashHeldOpenAWhile" << false << QStringList{};
  }

  void modalWindows() {
    QFETCH(QString, test);
    QFETCH(bool, fails);
    QFETCH(QStringList, told);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChild, "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {test, "theNextTestRuns"});
    // Well within CTest's timeout: the box's few seconds, and the start and end around them.
    if (!child.waitForFinished(60000)) {
      child.kill();
      child.waitForFinished();
      QFAIL("the child test did not end within a minute");
    }
    const QString out = QString::fromUtf8(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(out));
    QVERIFY2((child.exitCode() != 0) == fails, qPrintable(out));
    for (const QString& text : told) QVERIFY2(out.contains(text), qPrintable(out));
    if (fails)
      QVERIFY2(clock.elapsed() < guitest::ModalWatchdog::kBoxMs + 15000,
               qPrintable(QString("took %1 ms").arg(clock.elapsed())));
    QVERIFY2(out.contains("PASS   : UnansweredModals::theNextTestRuns()"), qPrintable(out));
  }
};

int main(int argc, char* argv[]) {
  controls::Application app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  const guitest::ModalWatchdog watchdog;
  if (qEnvironmentVariableIsSet(kChild)) {
    UnansweredModals cases;
    return QTest::qExec(&cases, argc, argv);
  }
  ModalWatchdogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "modalwatchdog_test.moc"
