// What an input method is composing counts as typed when a command acts: a Korean syllable still
// being composed in the edit box, the search text or a cell edited in place is committed before
// Validate, Search!, New Search, F3, Return, Save as or a click on another row reads the text.
// The input method is played by Qt's input method events, as a platform's delivers them.
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <string>

#include "controls/buttons.h"
#include "controls/choices.h"
#include "controls/stringgrid.h"
#include "controls/textedits.h"
#include "deffile/codepage.h"
#include "forms/mainwindow.h"
#include "forms/searchwindow.h"
#include "support/guitest.h"
#include "support/modalwatchdog.h"

using guitest::mainUi;
using guitest::mainWindow;
using guitest::searchUi;
using guitest::searchWindow;

namespace {

// As Korean input methods type "게임": the first syllable committed, the last still composed.
void compose(QWidget* widget, const QString& committed, const QString& composing) {
  widget->setFocus();
  QInputMethodEvent first(composing.left(1), {});
  first.setCommitString(committed);
  QApplication::sendEvent(widget, &first);
  QInputMethodEvent last(composing, {});
  QApplication::sendEvent(widget, &last);
}

void clickButton(controls::SpeedButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

}  // namespace

class InputMethodTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  const deffile::CodePage korean_{949};

  controls::StringGrid* grid() { return mainUi().table; }
  std::string bytes(const char* utf8) const { return korean_.fromUtf8(utf8); }

  void clickCell(int row) {
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->cellRect(3, row).center());
  }

 private slots:
  void init() {
    guitest::startEditor(949);
    QVERIFY(guitest::showMainWindow());
    const std::string path = dir_.filePath("korean.def").toStdString();
    guitest::writeDefFile(path, {{1, bytes("새 게임")}, {2, bytes("저장")}, {3, "EndOfFile!"}});
    guitest::openInEditor(path);
    QCOMPARE(mainWindow()->entryCount(), 3);
  }
  void cleanup() { guitest::stopEditor(); }

  // In the edit box: Validate by a click or by Ctrl+Return stores the whole word.
  void editBoxCommitsBeforeValidate_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("click") << false;
    QTest::newRow("Ctrl+Return") << true;
  }
  void editBoxCommitsBeforeValidate() {
    QFETCH(bool, byKey);
    clickCell(1);
    controls::Memo* memo = mainUi().textEdit;
    memo->selectAll();
    compose(memo, "게", "임");
    QCOMPARE(memo->toPlainText(), QString("게"));  // the last syllable is not text yet
    if (byKey)
      QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    else
      clickButton(mainUi().validateButton);
    QCOMPARE(grid()->cell(3, 1), bytes("게임"));
    QCOMPARE(memo->text(), bytes("게임"));
  }

  // In the search text: each way of searching finds the row that is the whole word.
  void searchTextCommitsBeforeSearching_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"Search!", "New Search", "F3", "Return"}) QTest::newRow(how) << how;
  }
  void searchTextCommitsBeforeSearching() {
    QFETCH(QString, how);
    grid()->setRow(1);
    SearchWindow* search = searchWindow();
    search->showOrBringToFront();
    auto ui = searchUi(search);
    ui.wholeExpressionBox->setChecked(true);
    QVERIFY(QTest::qWaitForWindowActive(search));
    compose(ui.searchEdit, "저", "장");
    guitest::BoxRecorder boxes;
    if (how == "Search!")
      clickButton(ui.searchButton);
    else if (how == "New Search")
      clickButton(ui.newSearchButton);
    else
      QTest::keyClick(ui.searchEdit, how == "F3" ? Qt::Key_F3 : Qt::Key_Return);
    QCOMPARE(boxes.texts(), QStringList{});
    QCOMPARE(grid()->row(), 2);
    QCOMPARE(ui.searchEdit->text(), bytes("저장"));
  }

  // In a cell edited in place: a click on another row, a key that moves, or Save as.
  void cellCommitsBeforeLeavingOrSaving_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"row click", "Down", "Save as"}) QTest::newRow(how) << how;
  }
  void cellCommitsBeforeLeavingOrSaving() {
    QFETCH(QString, how);
    clickCell(1);
    grid()->showEditor();
    QLineEdit* editor = grid()->inplaceEditor();
    QVERIFY(editor);
    editor->selectAll();
    compose(editor, "게", "임");
    const std::string saved = dir_.filePath("saved.def").toStdString();
    if (how == "row click") {
      clickCell(2);
    } else if (how == "Down") {
      QTest::keyClick(editor, Qt::Key_Down);
    } else {
      guitest::answerDialogWith(saved);
      clickButton(mainUi().saveAsButton);
    }
    QCOMPARE(grid()->cell(3, 1), bytes("게임"));
    if (how == "Save as") {
      guitest::openInEditor(saved);
      QCOMPARE(grid()->cell(3, 1), bytes("게임"));
    }
  }
};

GUITEST_MAIN(InputMethodTest)
#include "inputmethod_test.moc"
