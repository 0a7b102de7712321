// Editing in the main window: the edit box following the table's current row, Validate, the
// single-step undo shared by both ways of editing, and the end-marker warnings.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include "controls/application.h"
#include "controls/buttons.h"
#include "controls/filedialogs.h"
#include "controls/stringgrid.h"
#include "controls/textedits.h"
#include "forms/mainwindow.h"
#include "support/guitest.h"
#include "support/modalwatchdog.h"

using guitest::BoxRecorder;
using guitest::mainUi;
using guitest::mainWindow;
using guitest::startEditor;
using guitest::stopEditor;

namespace {
const QString kWarning =
    "Do not edit the \"End of File\" string, or the def file wont work properly";
}

class MainWindowEditingTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  controls::StringGrid* grid() { return mainUi().table; }
  controls::Memo* memo() { return mainUi().textEdit; }

  // A click on a cell of the table, as the user makes it.
  void clickCell(int col, int row) {
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->cellRect(col, row).center());
  }
  void typeInMemo(const QString& text) {
    memo()->setFocus();
    QTest::keyClicks(memo(), text);
  }
  void selectAllInMemo() { QTest::keyClick(memo(), Qt::Key_A, Qt::ControlModifier); }

  static int warnings(const BoxRecorder& boxes) {
    int n = 0;
    for (const auto& b : boxes.boxes) {
      if (b.text != kWarning) return -1000;  // something else showed
      if (b.caption != controls::Application::title() || b.icon != QMessageBox::NoIcon ||
          b.buttons != QStringList{"OK"})
        return -1000;
      ++n;
    }
    return n;
  }

 private slots:
  void init() {
    startEditor();
    QVERIFY(guitest::showMainWindow());
    // Five entries: t1..t4 and the end marker in row 5.
    const std::string path = dir_.filePath("edit.def").toStdString();
    guitest::writeDefFile(path, guitest::numberedEntries(5, "t", true));
    guitest::openInEditor(path);
    QCOMPARE(mainWindow()->entryCount(), 5);
    QCOMPARE(grid()->row(), 1);
  }
  void cleanup() { stopEditor(); }

  void clickingATextCellFillsTheEditBox() {
    clickCell(3, 3);
    QCOMPARE(grid()->row(), 3);
    QCOMPARE(memo()->text(), std::string("t3"));
    // A click on a number column selects nothing and leaves the box alone.
    clickCell(1, 2);
    QCOMPARE(grid()->row(), 3);
    QCOMPARE(memo()->text(), std::string("t3"));
    // Moving with the keyboard follows too.
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_Down);
    QCOMPARE(grid()->row(), 4);
    QCOMPARE(memo()->text(), std::string("t4"));
  }

  // A table of count 0 has no title row: row 0 is an ordinary row, whose text cell a press
  // makes current (raising the click, which fills the edit box) and, pressed again, edits.
  void theOnlyRowOfACountZeroTableIsAnOrdinaryRow() {
    const std::string path = dir_.filePath("zero.def").toStdString();
    guitest::writeDefFile(path, {});
    guitest::openInEditor(path);
    QCOMPARE(grid()->rowCount(), 1);
    QCOMPARE(grid()->fixedRows(), 0);
    memo()->clear();
    clickCell(3, 0);
    QCOMPARE(grid()->row(), 0);
    QCOMPARE(memo()->text(), std::string("String Text"));
    clickCell(3, 0);
    QVERIFY(grid()->inplaceEditor());
    QCOMPARE(grid()->inplaceEditor()->text(), QString("String Text"));
  }

  void aTextWithLineBreaksShowsAsLines() {
    grid()->setCell(3, 2, "one\r\ntwo");
    clickCell(3, 2);
    QCOMPARE(memo()->lines(), (std::vector<std::string>{"one", "two"}));
    QCOMPARE(memo()->text(), std::string("one\r\ntwo"));
  }

  void validateStoresTheLinesJoinedWithCrLf() {
    clickCell(3, 2);
    selectAllInMemo();
    typeInMemo("a");
    QTest::keyClick(memo(), Qt::Key_Return);
    typeInMemo("b");
    QCOMPARE(grid()->cell(3, 2), std::string("t2"));  // nothing until Validate
    QTest::mouseClick(mainUi().validateButton, Qt::LeftButton);
    QCOMPARE(grid()->cell(3, 2), std::string("a\x0D\x0A"
                                             "b"));
  }

  void typingThenMovingAwayLeavesTheCellAndUndoRestores() {
    clickCell(3, 2);
    typeInMemo("X");
    QCOMPARE(mainWindow()->undoSnapshot().row, 2);
    QCOMPARE(mainWindow()->undoSnapshot().text, std::string("t2"));
    QVERIFY(mainUi().undoButton->isEnabled());
    clickCell(3, 4);
    QCOMPARE(grid()->cell(3, 2), std::string("t2"));
    QCOMPARE(memo()->text(), std::string("t4"));
    QVERIFY(mainUi().undoButton->isEnabled());

    grid()->setCell(3, 2, "changed meanwhile");
    QTest::mouseClick(mainUi().undoButton, Qt::LeftButton);
    QCOMPARE(grid()->row(), 2);
    QCOMPARE(grid()->cell(3, 2), std::string("t2"));
    QCOMPARE(memo()->text(), std::string("t2"));
    QVERIFY(!mainUi().undoButton->isEnabled());
  }

  void typingThenClickingTheSameTextCellDiscardsTheTyping() {
    clickCell(3, 2);
    typeInMemo("typed");
    clickCell(3, 2);  // the current cell: refilled, and the in-place editor opens
    QCOMPARE(memo()->text(), std::string("t2"));
    QCOMPARE(grid()->cell(3, 2), std::string("t2"));
    QVERIFY(grid()->isEditing());
  }

  void editsThroughBothWaysKeepTheFirstSnapshot() {
    clickCell(3, 1);
    selectAllInMemo();
    typeInMemo("memo text");
    mainUi().validateButton->click();
    QCOMPARE(grid()->cell(3, 1), std::string("memo text"));
    // Now in place: the edit begins (no new snapshot, same row) and writes the cell as it goes.
    grid()->setCol(3);
    grid()->showEditor();
    QLineEdit* editor = grid()->inplaceEditor();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, "!");
    QCOMPARE(grid()->cell(3, 1), std::string("memo text!"));
    QCOMPARE(mainWindow()->undoSnapshot().row, 1);
    QCOMPARE(mainWindow()->undoSnapshot().text, std::string("t1"));

    mainUi().undoButton->click();
    QCOMPARE(grid()->cell(3, 1), std::string("t1"));
    QCOMPARE(memo()->text(), std::string("t1"));
    QVERIFY(!mainUi().undoButton->isEnabled());

    // Undo consumes nothing: any key re-enables it, and it restores the same text again.
    memo()->setFocus();
    QTest::keyClick(memo(), Qt::Key_Right);
    QVERIFY(mainUi().undoButton->isEnabled());
    QCOMPARE(mainWindow()->undoSnapshot().text, std::string("t1"));
    grid()->setCell(3, 1, "again");
    mainUi().undoButton->click();
    QCOMPARE(grid()->cell(3, 1), std::string("t1"));
  }

  void anInPlaceEditTakesTheSnapshot() {
    clickCell(3, 3);
    QCOMPARE(mainWindow()->undoSnapshot().row, 0);
    QVERIFY(!mainUi().undoButton->isEnabled());
    grid()->setCol(3);
    grid()->showEditor();
    QCOMPARE(mainWindow()->undoSnapshot().row, 3);
    QCOMPARE(mainWindow()->undoSnapshot().text, std::string("t3"));
    QVERIFY(mainUi().undoButton->isEnabled());
  }

  // A text longer than a line edit's default limit of 32,767 passes whole through both ways
  // of editing: the in-place editor's first key changes only what it touches, and the edit
  // box shows and validates all of it.
  void longTextsPassWholeThroughBothWays() {
    std::string text(48000, 'k');
    for (std::size_t i = 0; i < text.size(); i += 11) text[i] = static_cast<char>('0' + i % 10);
    grid()->setCell(3, 2, text);
    clickCell(3, 2);
    QCOMPARE(memo()->text(), text);
    grid()->showEditor();
    QLineEdit* editor = grid()->inplaceEditor();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(grid()->cell(3, 2).size(), std::size_t(47999));
    QCOMPARE(grid()->cell(3, 2), text.substr(0, 47999));
    mainUi().validateButton->click();  // Validate writes back the edit box's whole text
    QCOMPARE(grid()->cell(3, 2), text);
  }

  // A large text, a word of 300,000 characters between two lines, shows whole in the edit box,
  // and the next row's as before.
  void aLargeTextShowsWholeInTheEditBox() {
    const std::string text = "first line\r\n" + std::string(300000, 'w') + "\r\nlast line";
    grid()->setCell(3, 2, text);
    clickCell(3, 2);
    QCOMPARE(memo()->text(), text);
    QCOMPARE(memo()->lineCount(), 3);
    clickCell(3, 3);
    QCOMPARE(memo()->text(), std::string("t3"));
    QCOMPARE(memo()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
  }

  void aChangeWithoutAKeyTakesNoSnapshot() {
    clickCell(3, 2);
    memo()->insertPlainText("pasted");  // as a paste with the mouse does
    QCOMPARE(memo()->text(), std::string("pastedt2"));
    QCOMPARE(mainWindow()->undoSnapshot().row, 0);
    QVERIFY(!mainUi().undoButton->isEnabled());
  }

  void endMarkerWarnings() {
    BoxRecorder boxes;
    // Clicking the end-marker row with an empty edit box: the box is filled, one warning.
    memo()->clear();
    clickCell(3, 5);
    QCOMPARE(warnings(boxes), 1);
    QCOMPARE(memo()->text(), std::string("EndOfFile!"));

    // Each key that changes the box warns again; a key that changes nothing doesn't.
    boxes.boxes.clear();
    typeInMemo("x");
    QCOMPARE(warnings(boxes), 1);
    QTest::keyClick(memo(), Qt::Key_Left);
    QCOMPARE(warnings(boxes), 1);
    QCOMPARE(mainWindow()->undoSnapshot().row, 5);
    QCOMPARE(mainWindow()->undoSnapshot().text, std::string("EndOfFile!"));

    // Validate refuses the end marker and changes nothing.
    boxes.boxes.clear();
    mainUi().validateButton->click();
    QCOMPARE(warnings(boxes), 1);
    QCOMPARE(grid()->cell(3, 5), std::string("EndOfFile!"));

    // From another row with text in the box: emptying it and filling it are two changes.
    clickCell(3, 1);
    boxes.boxes.clear();
    clickCell(3, 5);
    QCOMPARE(warnings(boxes), 2);

    // An Undo that moves back to the end-marker row fills the box from it: warned as well.
    clickCell(3, 2);
    boxes.boxes.clear();
    mainUi().undoButton->click();
    QCOMPARE(grid()->row(), 5);
    QCOMPARE(memo()->text(), std::string("EndOfFile!"));
    QCOMPARE(warnings(boxes), 2);
  }

  void anInPlaceEditOfTheEndMarkerIsNotPrevented() {
    BoxRecorder boxes;
    clickCell(3, 5);
    boxes.boxes.clear();
    grid()->setCol(3);
    grid()->showEditor();
    QLineEdit* editor = grid()->inplaceEditor();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, "?");
    QCOMPARE(grid()->cell(3, 5), std::string("EndOfFile!?"));
    QCOMPARE(warnings(boxes), 0);
  }

  void validateOfAnotherRowIsNotWarned() {
    BoxRecorder boxes;
    clickCell(3, 4);
    selectAllInMemo();
    typeInMemo("EndOfFile!");  // the text itself isn't guarded, only the row
    mainUi().validateButton->click();
    QCOMPARE(grid()->cell(3, 4), std::string("EndOfFile!"));
    QCOMPARE(warnings(boxes), 0);
  }
};

GUITEST_MAIN(MainWindowEditingTest)
#include "mainwindow_editing_test.moc"
