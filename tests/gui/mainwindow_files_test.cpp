// Open, Save as and Import of the main window: the extension rule, the real file dialogs, what a
// failed or empty load leaves, the undo snapshot across opens, the error boxes, and the
// progress display as it is painted during a load.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QtTest>
#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "controls/application.h"
#include "controls/buttons.h"
#include "controls/filedialogs.h"
#include "controls/panels.h"
#include "controls/statusbar.h"
#include "controls/stringgrid.h"
#include "controls/textedits.h"
#include "forms/importwindow.h"
#include "forms/mainwindow.h"
#include "support/guitest.h"
#include "support/modalwatchdog.h"

using guitest::answerDialogWith;
using guitest::BoxRecorder;
using guitest::FileDialogDriver;
using guitest::importUi;
using guitest::importWindow;
using guitest::mainUi;
using guitest::mainWindow;
using guitest::startEditor;
using guitest::stopEditor;

namespace {

// Records what the progress display shows each time the status bar or the gauge is painted.
class PaintRecorder : public QObject {
 public:
  // Needs a running editor, since mainUi() must already have its widgets. As a QObject, the
  // recorder drops out of both widgets' filter lists when it is destroyed.
  PaintRecorder() {
    mainUi().statusBar->installEventFilter(this);
    mainUi().gauge->installEventFilter(this);
  }
  // Off until a test sets it, so paints from showing the window or from an earlier open aren't
  // mixed into the lists.
  bool recording = false;
  QStringList statusPaints;
  QList<int> gaugePaints;
  // Once set it stays set, so a single paint of the gauge under a hidden panel is enough to fail
  // the check.
  bool gaugeHiddenAtPaint = false;

 protected:
  // A filter runs before the widget handles the event, so the values read here are the ones about
  // to be drawn. Returning false lets the painting go on as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (recording && event->type() == QEvent::Paint) {
      if (watched == mainUi().statusBar) {
        const QString t = QString::fromStdString(mainUi().statusBar->panelText(0));
        // Repeats in a row are folded into one, because a widget may be repainted without a
        // change. Paints at 40, 40, 80 are kept as 40, 80, so the lists show the order of values
        // and not the number of paints.
        if (statusPaints.isEmpty() || statusPaints.last() != t) statusPaints << t;
      } else if (watched == mainUi().gauge) {
        const int v = mainUi().gauge->progress();
        if (gaugePaints.isEmpty() || gaugePaints.last() != v) gaugePaints << v;
        if (!mainUi().progressPanel->isVisible()) gaugeHiddenAtPaint = true;
      }
    }
    return false;
  }
};

}  // namespace

class MainWindowFilesTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString savedCurrent_;

  std::string path(const QString& name) const { return dir_.filePath(name).toStdString(); }

  // A definition file of `count` entries with texts prefix + number and the end marker last.
  std::string makeFile(const QString& name, int count, const std::string& prefix) {
    // `count` includes the end marker: 3 entries with prefix "t" are t1, t2 and "EndOfFile!".
    const std::string p = path(name);
    guitest::writeDefFile(p, guitest::numberedEntries(count, prefix, true));
    return p;
  }

  // The answer has to be in place before the click, because click() runs the whole open, dialog
  // included, before it returns. The path is handed over as it stands, without Qt's dialog
  // completing or checking it.
  void open(const std::string& p) {
    answerDialogWith(p);
    mainUi().openButton->click();
  }

  // A failing check here returns from this helper only. The test is marked as failed, but its
  // remaining lines still run.
  static void expectStartState() {
    QVERIFY(mainUi().logoPanel->isVisible());
    QCOMPARE(mainUi().fileNameLabel->text(), QString("Click \"open\" to load a new def file..."));
    for (QWidget* w : std::initializer_list<QWidget*>{
             mainUi().table, mainUi().textEdit, mainUi().saveAsButton, mainUi().searchButton,
             mainUi().validateButton, mainUi().importButton})
      QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
  }

 private slots:
  // The bare names given to FileDialogDriver, such as "strings.def", are found only because the
  // working folder is dir_. If this fails, QtTest runs none of the tests.
  void initTestCase() {
    savedCurrent_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));  // the dialogs open in "."
  }
  // Runs before the destructor of dir_ deletes the folder, so the process isn't left standing in a
  // folder that is being removed.
  void cleanupTestCase() { QDir::setCurrent(savedCurrent_); }

  void init() {
    startEditor();
    QVERIFY(guitest::showMainWindow());
  }
  void cleanup() {
    guitest::fileAnswers().reset();
    stopEditor();
  }

  void extensionRule_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("ext");
    QTest::newRow("plain") << "strings.def"
                           << ".def";
    QTest::newRow("upper case") << "C:\\data\\STRINGS.DEF"
                                << ".DEF";
    QTest::newRow("second extension") << "strings.def.bak"
                                      << ".bak";
    QTest::newRow("dot in a folder") << "C:\\a.def\\strings"
                                     << "";
    QTest::newRow("dot in a folder, slashes") << "/home/u/a.def/strings"
                                              << "";
    QTest::newRow("after a drive") << "c:strings.def"
                                   << ".def";
    QTest::newRow("dot in the drive part") << "a.b:strings"
                                           << "";
    QTest::newRow("none") << "strings"
                          << "";
    QTest::newRow("dot only") << "strings."
                              << ".";
    QTest::newRow("a name of a dot and a word") << ".def"
                                                << ".def";
    QTest::newRow("such a name in a folder") << "/home/u/.def"
                                             << ".def";
  }
  void extensionRule() {
    QFETCH(QString, path);
    QFETCH(QString, ext);
    QCOMPARE(QString::fromStdString(fileExtension(path.toStdString())), ext);
  }

  void openRefusesAnotherExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("realDialog");
    QTest::newRow("case counts") << "STRINGS.DEF" << true;
    QTest::newRow("a further extension") << "strings.def.bak" << true;
    // Goes in as a ready path, so that it reaches the extension check with nothing added. The
    // ".def" belongs to the folder and mustn't count for the file.
    QTest::newRow("folder named a.def, file without extension") << "a.def/strings" << false;
  }
  void openRefusesAnotherExtension() {
    QFETCH(QString, name);
    QFETCH(bool, realDialog);
    // The folder is made for each row, though only the last one uses it; mkpath also succeeds when
    // it already exists.
    QDir(dir_.path()).mkpath("a.def");
    makeFile(name, 3, "t");  // a good definition file, whatever its name
    BoxRecorder boxes;
    if (realDialog) {
      // Set up before the click, which doesn't return until the dialog has closed.
      FileDialogDriver driver({name});
      mainUi().openButton->click();
      QCOMPARE(driver.answered(), 1);
    } else {
      open(path(name));
    }
    QCOMPARE(boxes.texts(), QStringList{"This is not a def file!"});
    QCOMPARE(boxes.boxes[0].caption, QString("Error"));
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes[0].buttons, QStringList{"OK"});
    // The refusal comes before anything is touched, so even the logo is still there. A file that
    // passes the check and then fails to load has already hidden it.
    expectStartState();
    QCOMPARE(mainWindow()->entryCount(), 0);
    // Not even the column headings are written yet; they come with the first load, even that of an
    // empty file.
    QCOMPARE(mainUi().table->cell(0, 0), std::string());
  }

  void openThroughTheRealDialog() {
    makeFile("strings.def", 3, "text ");
    FileDialogDriver driver({"strings.def"});
    mainUi().openButton->click();
    QCOMPARE(driver.titles, QStringList{"Open Karvo def file"});
    QCOMPARE(driver.filters, QStringList({"Karvo .def files (*.def)", "All files (*)"}));
    QCOMPARE(driver.directories, QStringList{QDir(dir_.path()).absolutePath()});
    QCOMPARE(mainWindow()->entryCount(), 3);
    auto* grid = mainUi().table;
    // Row 0 holds the headings, so 3 entries make 4 rows and entry n sits in row n.
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(grid->cell(0, 0), std::string("Str.No"));
    // Column 0 is the entry's position padded to four digits, column 1 the identifier from the
    // file and column 3 the text.
    QCOMPARE(grid->cell(0, 2), std::string("0002"));
    QCOMPARE(grid->cell(1, 2), std::string("1002"));
    QCOMPARE(grid->cell(3, 2), std::string("text 2"));
    QCOMPARE(grid->cell(3, 3), std::string("EndOfFile!"));
    // On Windows the dialog's path is shown with backslashes; elsewhere the conversion changes
    // nothing.
    QCOMPARE(mainUi().fileNameLabel->text(),
             QDir::toNativeSeparators(dir_.filePath("strings.def")));
    QVERIFY(!mainUi().logoPanel->isVisible());
    QVERIFY(!mainUi().progressPanel->isVisible());
    QCOMPARE(mainUi().statusBar->panelText(0), std::string("File loaded"));
    for (QWidget* w : std::initializer_list<QWidget*>{
             mainUi().table, mainUi().textEdit, mainUi().saveAsButton, mainUi().searchButton,
             mainUi().validateButton, mainUi().importButton})
      QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    // Loading alone gives nothing to undo; the button waits for an edit to take a snapshot.
    QVERIFY(!mainUi().undoButton->isEnabled());
  }

  void openANameOutsideTheCodePage() {
    const QString name = QString::fromUtf8("café ☕.def");
    makeFile(name, 2, "x");
    FileDialogDriver driver({name});
    mainUi().openButton->click();
    QCOMPARE(mainWindow()->entryCount(), 2);
    QCOMPARE(mainUi().fileNameLabel->text(), QDir::toNativeSeparators(dir_.filePath(name)));
  }

#ifndef _WIN32
  // An editor started in a folder whose name is not UTF-8 (unpacked from an old zip): Qt's own
  // dialog knows the folder only as text with U+FFFD in place of its bytes. Where no folder has
  // that text's own UTF-8 name, the dialog opens in the nearest folder it can show, and the
  // save goes there; where one has (a folder made, or planted, beside it), the dialog shows
  // that one, and the save is refused rather than written into a folder that may not be the
  // one the user meant. A file of such a name is opened by its bytes (as a native dialog that
  // lists it gives them).
  void namesThatAreNotUtf8() {
    const std::string root = dir_.path().toStdString();
    const std::string folder = root + "/d\xe9", lookalike = root + "/d\xef\xbf\xbd";
    QVERIFY(::mkdir(folder.c_str(), 0777) == 0);
    const struct Removal {
      std::vector<std::string> paths;
      ~Removal() {
        for (const std::string& p : paths) std::filesystem::remove_all(p);
      }
    } removal{{folder, lookalike, root + "/new.def"}};
    guitest::writeDefFile(folder + "/caf\xe9.def", guitest::numberedEntries(3, "t", true));
    open(folder + "/caf\xe9.def");
    QCOMPARE(mainWindow()->entryCount(), 3);
    const std::string saved = guitest::readFileBytes(folder + "/caf\xe9.def");
    // Save as from the folder, "new" typed into the dialog: the folder it showed, the errors.
    const auto saveFromTheFolder = [&](QString& shown, QStringList& errors) {
      BoxRecorder boxes;
      const bool in = ::chdir(folder.c_str()) == 0;
      FileDialogDriver driver({"new"});
      mainUi().saveAsButton->click();
      const bool back = ::chdir(root.c_str()) == 0;
      shown = in && back && driver.answered() == 1 ? driver.directories.value(0) : "?";
      errors = boxes.texts();
    };
    QString shown;
    QStringList errors;
    saveFromTheFolder(shown, errors);
    QCOMPARE(shown, dir_.path());
    QCOMPARE(errors, QStringList());
    QCOMPARE(guitest::readFileBytes(root + "/new.def"), saved);

    QVERIFY(::mkdir(lookalike.c_str(), 0777) == 0);
    saveFromTheFolder(shown, errors);
    QCOMPARE(shown, QString::fromStdString(lookalike));
    QCOMPARE(errors, QStringList{"The file dialog gave back a changed name (a name on the path is "
                                 "not UTF-8): rename the file or its folder."});
    QVERIFY(std::filesystem::is_empty(lookalike));
    QVERIFY(!std::filesystem::exists(folder + "/new.def"));
  }
#endif

  void cancelChangesNothing() {
    // A null name makes the driver cancel the dialog, which still counts as one answer.
    FileDialogDriver driver({QString()});
    mainUi().openButton->click();
    QCOMPARE(driver.answered(), 1);
    expectStartState();
  }

  void openAMissingFileGetsTheExtensionAndFails() {
    BoxRecorder boxes;
    FileDialogDriver driver({"missing"});
    mainUi().openButton->click();
    QCOMPARE(boxes.texts(), QStringList{"File not found."});
    QCOMPARE(boxes.boxes[0].caption, controls::Application::title());
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes[0].buttons, QStringList{"OK"});
    QVERIFY(!mainUi().logoPanel->isVisible());  // hidden before the load
    // The name above the table goes back to what it was; the controls stay as they were.
    QCOMPARE(mainUi().fileNameLabel->text(), QString("Click \"open\" to load a new def file..."));
    QVERIFY(!mainUi().table->isEnabled());
    QVERIFY(!mainUi().saveAsButton->isEnabled());
    QVERIFY(!mainUi().progressPanel->isVisible());
    QCOMPARE(mainWindow()->entryCount(), 0);
  }

  void failedLoadKeepsTheTableAndItsName() {
    const std::string good = makeFile("good.def", 5, "g");
    open(good);
    QCOMPARE(mainWindow()->entryCount(), 5);
    const std::string shortFile = path("short.def");
    guitest::writeDefFile(shortFile, {});
    {
      QFile f(QString::fromStdString(shortFile));
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write("\x05\x00\x00\x00\x00", 5);
    }
    BoxRecorder boxes;
    open(shortFile);
    QCOMPARE(boxes.texts(), QStringList{"Read beyond end of file."});
    QCOMPARE(boxes.boxes[0].caption, controls::Application::title());
    QCOMPARE(mainWindow()->entryCount(), 5);
    QCOMPARE(mainUi().table->rowCount(), 6);
    QCOMPARE(mainUi().table->cell(3, 4), std::string("g4"));
    QCOMPARE(mainUi().fileNameLabel->text(), QString::fromStdString(good));
    QVERIFY(!mainUi().progressPanel->isVisible());
  }

  // A file of zero bytes is no error, unlike one cut short: no box appears and the label takes the
  // new name, but the entries and the status text stay as they were.
  void emptyFileKeepsTheTableUnderTheNewName() {
    const std::string good = makeFile("good.def", 4, "g");
    open(good);
    const std::string empty = path("empty.def");
    guitest::writeDefFile(empty, {});
    // Makes sure of zero bytes, whatever writeDefFile writes for an empty list.
    QFile::resize(QString::fromStdString(empty), 0);
    // The first open left "File loaded" here, so only a different text can show that the second
    // one writes no status.
    mainUi().statusBar->setPanelText(0, "before");
    BoxRecorder boxes;
    open(empty);
    QVERIFY(boxes.boxes.empty());
    QCOMPARE(mainWindow()->entryCount(), 4);
    QCOMPARE(mainUi().table->rowCount(), 5);
    QCOMPARE(mainUi().table->cell(3, 2), std::string("g2"));
    QCOMPARE(mainUi().fileNameLabel->text(), QString::fromStdString(empty));
    QCOMPARE(mainUi().statusBar->panelText(0), std::string("before"));
  }

  void emptyFileAsTheFirstOpenEnablesTheControls() {
    const std::string empty = path("first-empty.def");
    QFile f(QString::fromStdString(empty));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    open(empty);
    QCOMPARE(mainWindow()->entryCount(), 0);
    // Without entries the grid still has two rows, the headings and a blank one, so the entry
    // count can't be taken as rowCount() - 1.
    QCOMPARE(mainUi().table->rowCount(), 2);
    QCOMPARE(mainUi().table->cell(0, 0), std::string("Str.No"));
    QCOMPARE(mainUi().table->cell(3, 0), std::string("String Text"));
    QVERIFY(mainUi().table->isEnabled());
    QVERIFY(mainUi().importButton->isEnabled());
  }

  void openClearsTheUndoSnapshotAndFailureKeepsIt() {
    open(makeFile("first.def", 4, "a"));
    mainUi().table->setRow(2);
    mainUi().textEdit->setFocus();
    // The snapshot is taken before the key changes the box, so it holds "a2" without the typed x.
    QTest::keyClick(mainUi().textEdit, Qt::Key_X);
    QCOMPARE(mainWindow()->undoSnapshot().row, 2);
    QCOMPARE(mainWindow()->undoSnapshot().text, std::string("a2"));
    QVERIFY(mainUi().undoButton->isEnabled());

    BoxRecorder boxes;
    open(path("nothing-here.def"));  // fails: the snapshot still belongs to this table
    QCOMPARE(boxes.boxes.size(), std::size_t(1));
    QCOMPARE(mainWindow()->undoSnapshot().row, 2);
    QVERIFY(mainUi().undoButton->isEnabled());

    open(makeFile("second.def", 2, "b"));  // a short table: row 2 would be out of range
    // Row 0 is the heading row and can't be edited, so it serves as the mark for "no snapshot".
    QCOMPARE(mainWindow()->undoSnapshot().row, 0);
    QCOMPARE(mainWindow()->undoSnapshot().text, std::string());
    QVERIFY(!mainUi().undoButton->isEnabled());
    // The next key takes a snapshot in the new table.
    mainUi().table->setRow(1);
    QTest::keyClick(mainUi().textEdit, Qt::Key_Y);
    QCOMPARE(mainWindow()->undoSnapshot().row, 1);
    QCOMPARE(mainWindow()->undoSnapshot().text, std::string("b1"));
  }

  void saveAsRoundTripThroughTheRealDialog() {
    // Identifiers with the top bit set, texts with code-page bytes.
    const std::vector<std::pair<std::int32_t, std::string>> entries = {
        {-1, "first"}, {7, "caf\xE9 \x80"}, {0x7FFFFFFF, ""}, {12, "EndOfFile!"}};
    guitest::writeDefFile(path("source.def"), entries);
    open(path("source.def"));
    // Change row 2 through the edit box.
    mainUi().table->setRow(2);
    // Filling the box leaves the cell alone; it is Validate that stores the text in the current
    // row, row 2.
    mainUi().textEdit->setText("two\r\nlines");
    mainUi().validateButton->click();

    {
      FileDialogDriver driver({"saved"});
      mainUi().saveAsButton->click();
      QCOMPARE(driver.titles, QStringList{"Saving def file..."});
      // No file named saved.def exists yet, so the dialog has nothing to ask about.
      QVERIFY(driver.confirmations.isEmpty());
    }
    // The expected file is built from the original entries and not from the table, so identifiers
    // and code-page bytes that passed through the grid must come out byte for byte.
    auto expected = entries;
    expected[1].second = "two\r\nlines";
    guitest::writeDefFile(path("expected.def"), expected);
    QCOMPARE(guitest::readFileBytes(path("saved.def")),
             guitest::readFileBytes(path("expected.def")));
    QCOMPARE(mainUi().statusBar->panelText(0), std::string("File saved successfull"));
    QVERIFY(!mainUi().progressPanel->isVisible());

    // Loading the saved file drops the line break, as the loader does.
    open(path("saved.def"));
    QCOMPARE(mainUi().table->cell(3, 2), std::string("twolines"));
    // Identifiers are shown as signed numbers: all 32 bits set reads -1, not 4294967295.
    QCOMPARE(mainUi().table->cell(1, 1), std::string("-1"));

    // Saving over an existing file asks first.
    FileDialogDriver again({"saved.def"});
    mainUi().saveAsButton->click();
    QCOMPARE(again.confirmations.size(), 1);
    QVERIFY(again.confirmations[0].contains("saved.def"));
    QCOMPARE(mainUi().statusBar->panelText(0), std::string("File saved successfull"));
    // The status text is the same as after the first save, so the size proves the replacement. 8
    // bytes plus 8 for each of 4 entries make 40; the texts, each with one closing byte, add 6 + 9
    // + 1 + 11 = 27, giving 67. The first save had 69, as its second text still held the line
    // break.
    QCOMPARE(guitest::readFileBytes(path("saved.def")).size(),
             std::size_t(8 + 4 * 8 + 6 + 9 + 1 + 11));
  }

  // Save as never replaces a file without asking. A native dialog (the hook stands for one)
  // asks about the name as typed, before the default extension is added: when the extension
  // makes it an existing file's name, the question comes once the name is final, in the words
  // and with the buttons of Qt's own dialog. No cancels, leaving the file byte for byte.
  void saveAsAsksBeforeReplacing_data() {
    QTest::addColumn<QString>("returned");  // the name the dialog gives
    QTest::addColumn<QString>("press");     // the answer to the question
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("savedAs");  // empty: nothing saved
    QTest::newRow("without extension, No") << "victim"
                                           << "&No" << true << "";
    QTest::newRow("without extension, Yes") << "victim"
                                            << "&Yes" << true << "victim.def";
    QTest::newRow("with extension: the dialog asked itself")
        << "victim.def" << QString() << false << "victim.def";
    QTest::newRow("a new name") << "fresh" << QString() << false << "fresh.def";
    // ".def" is added only to a name without an extension, so this row doesn't touch victim.def
    // and raises no question.
    QTest::newRow("another extension is kept")
        << "victim.txt" << QString() << false << "victim.txt";
  }
  void saveAsAsksBeforeReplacing() {
    QFETCH(QString, returned);
    QFETCH(QString, press);
    QFETCH(bool, asked);
    QFETCH(QString, savedAs);
    open(makeFile("source.def", 3, "new "));
    const std::string victim = path("victim.def");
    // Differs from source.def in both count and texts, so a kept file and a replaced one can't be
    // confused.
    guitest::writeDefFile(victim, guitest::numberedEntries(2, "old ", false));
    const std::string before = guitest::readFileBytes(victim);
    // Earlier rows may have saved under these names, and a leftover would bring up a question
    // where none is expected.
    for (const char* name : {"fresh.def", "victim.txt"}) QFile::remove(dir_.filePath(name));
    mainUi().statusBar->setPanelText(0, "before");

    BoxRecorder boxes(press);
    // Must follow open(), which sets an answer of its own.
    answerDialogWith(path(returned));
    mainUi().saveAsButton->click();

    if (asked) {
      QCOMPARE(boxes.boxes.size(), std::size_t(1));
      QCOMPARE(boxes.boxes[0].caption, QString("Saving def file..."));
      QCOMPARE(boxes.boxes[0].text,
               QString("victim.def already exists.\nDo you want to replace it?"));
      QCOMPARE(boxes.boxes[0].icon, QMessageBox::Warning);
      QCOMPARE(boxes.boxes[0].buttons, QStringList({"&Yes", "&No"}));
    } else {
      QCOMPARE(boxes.texts(), QStringList());
    }
    if (savedAs.isEmpty()) {
      // Comparing bytes and not just existence also catches a file that was emptied or rewritten
      // before the question was answered.
      QCOMPARE(guitest::readFileBytes(victim), before);
      QCOMPARE(mainUi().statusBar->panelText(0), std::string("before"));
    } else {
      // The texts have no line breaks for the loader to drop, so loading and saving gives back
      // source.def exactly.
      QCOMPARE(guitest::readFileBytes(path(savedAs)), guitest::readFileBytes(path("source.def")));
      QCOMPARE(mainUi().statusBar->panelText(0), std::string("File saved successfull"));
    }
  }

  // Qt's own dialog adds the extension before it asks, so it asks once, and nothing more.
  void qtsOwnDialogAsksOnceAboutTheFinishedName() {
    open(makeFile("source.def", 3, "new "));
    const std::string victim = path("victim.def");
    guitest::writeDefFile(victim, guitest::numberedEntries(2, "old ", false));
    BoxRecorder boxes;  // any question beside the dialog's own
    FileDialogDriver driver({"victim"});
    mainUi().saveAsButton->click();
    // The name typed was "victim", so a question about victim.def shows that the dialog had
    // completed the name before asking.
    QCOMPARE(driver.confirmations,
             QStringList{"victim.def already exists.\nDo you want to replace it?"});
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(guitest::readFileBytes(victim), guitest::readFileBytes(path("source.def")));
  }

  void saveErrorShowsTheErrorBox() {
    open(makeFile("some.def", 3, "s"));
    BoxRecorder boxes;
    answerDialogWith(path("no-such-folder/out.def"));
    mainUi().saveAsButton->click();
    QCOMPARE(boxes.texts(), QStringList{"Invalid filename."});
    QCOMPARE(boxes.boxes[0].caption, controls::Application::title());
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QVERIFY(!mainUi().progressPanel->isVisible());
    QCOMPARE(mainUi().table->cell(3, 1), std::string("s1"));
  }

  void progressIsPaintedDuringALoad() {
    const std::string p = makeFile("p250.def", 250, "p");
    QTest::qWait(20);  // let pending paints through
    PaintRecorder rec;
    answerDialogWith(p);
    // click() returns only after the load, so the lists hold what was painted while it ran and
    // nothing painted later by the event loop.
    rec.recording = true;
    mainUi().openButton->click();
    rec.recording = false;
    // The display moves on every 100 entries, so 250 entries give two steps. "File loaded" is
    // missing because it is not painted until recording has stopped.
    QCOMPARE(rec.statusPaints, QStringList({"Reading string : 0100", "Reading string : 0200"}));
    // The gauge is painted at 40 and 80 (and possibly at its reset to 0 before them).
    QVERIFY(!rec.gaugePaints.isEmpty());
    if (rec.gaugePaints.first() == 0) rec.gaugePaints.removeFirst();
    // 100 of 250 entries are 40 percent and 200 are 80.
    QCOMPARE(rec.gaugePaints, QList<int>({40, 80}));
    QVERIFY(!rec.gaugeHiddenAtPaint);
    QCOMPARE(mainUi().statusBar->panelText(0), std::string("File loaded"));
    QVERIFY(!mainUi().progressPanel->isVisible());
    // The last 50 entries don't complete another hundred, so the gauge ends at 80 and keeps that
    // value behind the hidden panel.
    QCOMPARE(mainUi().gauge->progress(), 80);
  }

  void progressOfASaveEndsInTheStatus() {
    open(makeFile("p400.def", 400, "q"));
    PaintRecorder rec;
    answerDialogWith(path("p400-out.def"));
    rec.recording = true;
    mainUi().saveAsButton->click();
    rec.recording = false;
    // Only the gauge is repainted on the way.
    QCOMPARE(rec.gaugePaints.mid(rec.gaugePaints.indexOf(12)),
             QList<int>({12, 25, 38, 50, 62, 75, 88, 100}));
    QCOMPARE(mainUi().statusBar->panelText(0), std::string("File saved successfull"));
  }

  void importLoadsTheOtherTableAndShowsTheWindow() {
    open(makeFile("main.def", 3, "m"));
    const std::string other = path("other.txt");  // no extension check for an import
    guitest::writeDefFile(other, guitest::numberedEntries(6, "o", false));
    bool shownModally = false;
    int importRows = 0;
    guitest::ModalAnswerer answer([&](QWidget* modal) {
      if (modal != importWindow()) return false;
      shownModally = true;
      importRows = guitest::importRows().rowCount();
      importWindow()->reject();
      return true;
    });
    answerDialogWith(other);
    mainUi().importButton->click();
    QVERIFY(shownModally);
    QCOMPARE(importRows, 7);
    QCOMPARE(guitest::importRows().cell(3, 6), std::string("o6"));
    QCOMPARE(mainWindow()->entryCount(), 3);
    QCOMPARE(mainUi().table->rowCount(), 4);
    QCOMPARE(mainUi().table->cell(3, 1), std::string("m1"));
    QCOMPARE(mainUi().statusBar->panelText(0), std::string("File loaded"));
  }

  void failedImportShowsNoWindow() {
    open(makeFile("main.def", 3, "m"));
    bool shown = false;
    // Still needed though no window is expected: if one did open, closing it lets the test fail
    // instead of hanging.
    guitest::ModalAnswerer answer([&](QWidget* modal) {
      if (modal != importWindow()) return false;
      shown = true;
      importWindow()->reject();
      return true;
    });
    BoxRecorder boxes;
    answerDialogWith(path("absent.def"));
    mainUi().importButton->click();
    QCOMPARE(boxes.texts(), QStringList{"File not found."});
    QVERIFY(!shown);
  }
};

GUITEST_MAIN(MainWindowFilesTest)
#include "mainwindow_files_test.moc"
