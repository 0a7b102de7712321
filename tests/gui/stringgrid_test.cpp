// The string grid driven as the user drives it: mouse presses at cell centres, keys, the
// in-place editor, column sizing; and the table rules the windows rely on.
#include "controls/stringgrid.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <string>

#include "controls/application.h"
#include "deffile/codepage.h"
#include "deffile/tabledata.h"
#include "models/tablemodel.h"
#include "models/tableselection.h"
#include "support/modalwatchdog.h"

using controls::StringGrid;

namespace {

// The window around the grid; it records the keys the grid lets through.
class Host : public QWidget {
 public:
  QList<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

void fill(StringGrid& grid, int entries) {
  grid.setRowCount(entries + 1);
  for (int c = 0; c < deffile::kColumnCount; ++c) grid.setCell(c, 0, deffile::kColumnTitles[c]);
  for (int r = 1; r <= entries; ++r) {
    grid.setCell(0, r, deffile::entryNumber(r));
    grid.setCell(3, r, "text " + std::to_string(r));
  }
}

// The import window's settings: no fixed column, whole rows, range selection, no editing.
void makeImportStyle(StringGrid& grid) {
  grid.setFixedCols(0);
  const int widths[] = {64, 64, 64, 349};
  for (int c = 0; c < 4; ++c) grid.setColWidth(c, widths[c]);
  grid.setRowSelect(true);
  grid.setRangeSelect(true);
  grid.setEditingEnabled(false);
  grid.setColSizing(false);
}

}  // namespace

class StringGridTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Host> host;
  const deffile::CodePage western{1252};
  StringGrid* grid = nullptr;
  QStringList events;  // "click <row>", "edit <row> <editor open?>"
  QStringList errors;  // what the application's error handler was given

  void press(int col, int row, Qt::KeyboardModifiers mods = {}) {
    const QRect r = grid->cellRect(col, row);
    QVERIFY2(!r.isEmpty(), qPrintable(QString("cell %1,%2 not shown").arg(col).arg(row)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, r.center());
  }
  QString click(int row) { return QString("click %1").arg(row); }

 private slots:
  void init() {
    // The main window's grid: 3 fixed columns, range selection, editing, column sizing.
    host = std::make_unique<Host>();
    auto* layout = new QVBoxLayout(host.get());
    grid = new StringGrid(western, host.get());
    layout->addWidget(grid);
    grid->setFixedCols(3);
    grid->setDefaultRowHeight(17);
    const int widths[] = {55, 64, 64, 201};
    for (int c = 0; c < 4; ++c) grid->setColWidth(c, widths[c]);
    grid->setRangeSelect(true);
    grid->setEditingEnabled(true);
    grid->setColSizing(true);
    fill(*grid, 40);
    events.clear();
    errors.clear();
    grid->onClick = [this] { events << click(grid->row()); };
    grid->onGetEditText = [this] {
      events << QString("edit %1 %2").arg(grid->row()).arg(grid->isEditing());
    };
    controls::Application::instance()->setErrorHandler(
        [this](const std::string& text) { errors << QString::fromStdString(text); });
    host->resize(520, 320);
    host->show();
    host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host.get()));
    grid->setFocus();
  }

  void cleanup() {
    controls::Application::instance()->setErrorHandler(nullptr);
    host.reset();
  }

  void pressesOnFixedCellsSelectNothing() {
    press(0, 5);  // fixed column
    press(2, 7);
    press(3, 0);  // title row
    QCOMPARE(grid->row(), 1);
    QVERIFY(events.isEmpty());
    QVERIFY(!grid->isEditing());
  }

  void pressOnTextCellClicksAndPressAgainEdits() {
    press(3, 4);
    QCOMPARE(grid->row(), 4);
    QCOMPARE(grid->col(), 3);
    QCOMPARE(events, QStringList{click(4)});
    QVERIFY(!grid->isEditing());

    press(3, 4);  // the current cell: click, then the edit event before the editor shows
    QCOMPARE(events, (QStringList{click(4), click(4), "edit 4 0"}));
    QLineEdit* editor = grid->inplaceEditor();
    QVERIFY(editor);
    QCOMPARE(editor->objectName(), QString("InplaceEditor"));
    QCOMPARE(editor->text(), QString("text 4"));
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->geometry(), grid->cellRect(3, 4));

    press(3, 6);  // elsewhere: the editor closes, the press is an ordinary move
    QVERIFY(!grid->isEditing());
    QCOMPARE(grid->row(), 6);
    QCOMPARE(events.last(), click(6));
  }

  void errorsOfMouseHandlersGoToTheApplication() {
    grid->onClick = [] { throw deffile::EGridError(); };
    press(3, 3);
    QCOMPARE(grid->row(), 3);
    QCOMPARE(errors, QStringList{"Grid index out of range."});
  }

  void keyboardMovesRaiseClick() {
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->row(), 2);
    QCOMPARE(events, QStringList{click(2)});

    events.clear();
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Up);    // the title row can't be reached: no move, no event
    QTest::keyClick(grid, Qt::Key_Left);  // the fixed columns neither
    QCOMPARE(grid->row(), 1);
    QCOMPARE(grid->col(), 3);
    QCOMPARE(events, QStringList{click(1)});

    events.clear();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid->row(), 40);
    QVERIFY(!grid->cellRect(3, 40).isEmpty());
    QTest::keyClick(grid, Qt::Key_PageUp);
    const int afterPage = grid->row();
    QCOMPARE(afterPage, 40 - grid->visibleRowCount());
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid->row(), 1);
    QCOMPARE(grid->topRow(), 1);
    QCOMPARE(events, (QStringList{click(40), click(afterPage), click(1)}));

    // Shift extends the range; a plain move collapses it.
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(grid->selectionTop(), 1);
    QCOMPARE(grid->selectionBottom(), 3);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->selectionTop(), 4);
    QCOMPARE(grid->selectionBottom(), 4);
  }

  void setRowRules() {
    grid->setSelection(2, 5);
    grid->setRow(5);  // the current row: nothing at all, the range stays
    QVERIFY(events.isEmpty());
    QCOMPARE(grid->selectionTop(), 2);

    grid->setRow(35);
    QCOMPARE(events, QStringList{click(35)});
    QCOMPARE(grid->selectionTop(), 35);
    QCOMPARE(grid->selectionBottom(), 35);
    QVERIFY(grid->topRow() > 1);
    QVERIFY(grid->topRow() <= 35 && 35 < grid->topRow() + grid->visibleRowCount());

    grid->setRow(1);
    QCOMPARE(grid->topRow(), 1);

    events.clear();
    for (int bad : {41, -1, 0}) {
      try {
        grid->setRow(bad);
        QFAIL(qPrintable(QString("row %1 accepted").arg(bad)));
      } catch (const deffile::EGridError& e) {
        QCOMPARE(std::string(e.what()), std::string("Grid index out of range"));
      }
    }
    QCOMPARE(grid->row(), 1);
    QVERIFY(events.isEmpty());

    // The program's own call sees the handler's error.
    grid->onClick = [] { throw deffile::EGridError(); };
    QVERIFY_THROWS_EXCEPTION(deffile::EGridError, grid->setRow(2));
    QVERIFY(errors.isEmpty());
  }

  // The current cell and the selection the windows read are the grid's; a row another sets
  // there is as setRow(): the editor closes, the grid moves and says so once.
  void theSelectionIsWhatTheWindowsSee() {
    models::TableSelection& selection = grid->selection();
    const models::TableModel& model = grid->model();
    grid->setSelection(2, 5);
    QCOMPARE(selection.currentRow(), 5);
    QCOMPARE(selection.selectionTop(), 2);
    QCOMPARE(selection.selectionBottom(), 5);
    QVERIFY(selection.isSelected(model.cellIndex(3, 3)));
    QVERIFY(!selection.isSelected(model.cellIndex(0, 3)));  // a fixed column, never
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(selection.currentRow(), 6);
    QCOMPARE(selection.selectionTop(), 6);
    events.clear();

    grid->showEditor();
    QVERIFY(grid->isEditing());
    events.clear();
    selection.setCurrentRow(20);
    QCOMPARE(events, QStringList{click(20)});
    QCOMPARE(grid->row(), 20);
    QCOMPARE(grid->col(), 3);
    QVERIFY(!grid->isEditing());
    QCOMPARE(grid->selectionTop(), 20);
    QCOMPARE(grid->selectionBottom(), 20);
    QVERIFY(grid->topRow() <= 20 && 20 < grid->topRow() + grid->visibleRowCount());
    selection.setCurrentRow(20);  // where it is: nothing
    QCOMPARE(events.size(), 1);
    for (int bad : {0, 41})
      QVERIFY_THROWS_EXCEPTION(deffile::EGridError, selection.setCurrentRow(bad));
    QCOMPARE(grid->row(), 20);

    // A shorter table moves the row without a click, the selection with it.
    events.clear();
    grid->setRowCount(10);
    QCOMPARE(selection.currentRow(), 9);
    QCOMPARE(grid->row(), 9);
    QCOMPARE(selection.selectionBottom(), 9);
    QVERIFY(events.isEmpty());
  }

  void editorWritesTheCellAtEveryChange() {
    press(3, 1);  // current already: opens the editor
    QLineEdit* editor = grid->inplaceEditor();
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    editor->end(false);
    QTest::keyClick(editor, 'X');
    QCOMPARE(grid->cell(3, 1), std::string("text 1X"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(grid->cell(3, 1), std::string("text "));
    editor->insert(QString(QChar(0xE9)));  // e acute is the one byte E9
    QCOMPARE(grid->cell(3, 1), std::string("text \xE9"));

    // The program's write shows in the open editor.
    grid->setCell(3, 1, "from code");
    QCOMPARE(editor->text(), QString("from code"));

    // Escape is the window's: it goes past the editor, which stays open.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(host->keys, QList<int>{Qt::Key_Escape});
    QVERIFY(grid->isEditing());

    // Moving away closes the editor, keeps the text and is an ordinary move.
    events.clear();
    QTest::keyClick(editor, Qt::Key_Down);
    QVERIFY(!grid->isEditing());
    QCOMPARE(grid->row(), 2);
    QCOMPARE(events, QStringList{click(2)});
    QCOMPARE(grid->cell(3, 1), std::string("from code"));
    QVERIFY(grid->hasFocus());

    // Focus going to another control closes it too.
    auto* other = new QLineEdit(host.get());
    host->layout()->addWidget(other);
    other->show();
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(grid->isEditing());
    other->setFocus(Qt::MouseFocusReason);
    QVERIFY(!grid->isEditing());
  }

  // A text has no length limit: the editor holds all of a text longer than Qt's default
  // 32,767 characters, so the first key changes only what it touches.
  void editorKeepsTextsOfAnyLength() {
    std::string text(48000, 'a');
    for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('A' + i % 26);
    grid->setCell(3, 1, text);
    grid->showEditor();
    QLineEdit* editor = grid->inplaceEditor();
    QVERIFY(editor);
    QCOMPARE(editor->text().size(), qsizetype(48000));
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(grid->cell(3, 1).size(), std::size_t(47999));
    QCOMPARE(grid->cell(3, 1), text.substr(0, 47999));
  }

  // Errors of the event handlers: what the user starts is reported once through the
  // application; what the program starts reaches the program's own call.
  void handlerErrorsReachTheirCaller() {
    grid->onClick = [] { throw deffile::EGridError(); };
    grid->onGetEditText = [] { throw std::runtime_error("edit refused"); };
    QTest::keyClick(grid, Qt::Key_Down);  // the user: one report
    QCOMPARE(errors, QStringList{"Grid index out of range."});
    QTest::keyClick(grid, Qt::Key_F2);
    QCOMPARE(errors, (QStringList{"Grid index out of range.", "edit refused."}));

    errors.clear();
    QVERIFY_THROWS_EXCEPTION(deffile::EGridError, grid->setRow(5));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, grid->showEditor());
    QCOMPARE(grid->row(), 5);  // the move itself was made before the handler ran
    QVERIFY(errors.isEmpty());
  }

  void keysOpenTheEditor() {
    events.clear();
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(events, QStringList{"edit 1 0"});
    QVERIFY(grid->isEditing());
    QTest::keyClick(grid->inplaceEditor(), Qt::Key_Return);  // Enter closes it again
    QVERIFY(!grid->isEditing());

    // A typed character replaces the text, as the first change of the editor.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, 'q');
    QVERIFY(grid->isEditing());
    QCOMPARE(grid->inplaceEditor()->text(), QString("q"));
    QCOMPARE(grid->cell(3, 2), std::string("q"));

    // Escape on the grid goes to the window.
    QTest::keyClick(grid, Qt::Key_Escape);
    QVERIFY(host->keys.contains(Qt::Key_Escape));

    // Without editing nothing opens.
    grid->hideEditor();
    grid->setEditingEnabled(false);
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClick(grid, 'z');
    QVERIFY(!grid->isEditing());
    QCOMPARE(grid->cell(3, 2), std::string("q"));
  }

  void rowCountOfOneRemovesTheFixedRowForGood() {
    QCOMPARE(grid->fixedRows(), 1);
    grid->setRowCount(1);
    QCOMPARE(grid->fixedRows(), 0);
    QCOMPARE(grid->row(), 0);
    QVERIFY(events.isEmpty());

    fill(*grid, 5);
    QCOMPARE(grid->fixedRows(), 0);
    press(3, 2);
    press(3, 0);  // the old title row is an ordinary row now
    QCOMPARE(grid->row(), 0);
    QCOMPARE(events, (QStringList{click(2), click(0)}));
    grid->setRow(3);
    grid->setRow(0);
    QCOMPARE(grid->row(), 0);

    // A load of a table with the title row alone does the same.
    StringGrid other(western);
    deffile::TableData titleOnly;
    titleOnly.setRowCount(1);
    other.adopt(std::move(titleOnly));
    QCOMPARE(other.fixedRows(), 0);
    QCOMPARE(other.row(), 0);
  }

  void rowCountKeepsOrCollapsesTheSelection() {
    makeImportStyle(*grid);
    fill(*grid, 9);  // 10 rows
    grid->setSelection(3, 6);

    grid->setRowCount(10);  // unchanged: the selection stays
    QCOMPARE(grid->selectionTop(), 3);
    QCOMPARE(grid->selectionBottom(), 6);
    deffile::TableData same;
    same.setRowCount(10);
    grid->adopt(std::move(same));
    QCOMPARE(grid->selectionTop(), 3);
    QCOMPARE(grid->selectionBottom(), 6);

    grid->setRowCount(12);  // changed: the current row alone
    QCOMPARE(grid->row(), 6);
    QCOMPARE(grid->selectionTop(), 6);
    QCOMPARE(grid->selectionBottom(), 6);

    grid->setSelection(8, 11);
    deffile::TableData shorter;
    shorter.setRowCount(5);
    grid->adopt(std::move(shorter));  // the current row is clamped to the last row
    QCOMPARE(grid->row(), 4);
    QCOMPARE(grid->selectionTop(), 4);
    QCOMPARE(grid->selectionBottom(), 4);
    QCOMPARE(grid->fixedRows(), 1);
    QVERIFY(events.isEmpty());
  }

  void shiftPressAndDragSelectRowRanges() {
    makeImportStyle(*grid);
    press(2, 2);
    QCOMPARE(grid->row(), 2);
    QCOMPARE(grid->col(), 0);  // whole rows: the current cell is the row's first
    press(0, 5, Qt::ShiftModifier);
    QCOMPARE(grid->row(), 5);
    QCOMPARE(grid->selectionTop(), 2);
    QCOMPARE(grid->selectionBottom(), 5);
    press(3, 1, Qt::ShiftModifier);  // from the same anchor
    QCOMPARE(grid->selectionTop(), 1);
    QCOMPARE(grid->selectionBottom(), 2);
    QCOMPARE(events, (QStringList{click(2), click(5), click(1)}));
    QVERIFY(!grid->isEditing());

    press(1, 7);  // a plain press collapses
    QCOMPARE(grid->selectionTop(), 7);
    QCOMPARE(grid->selectionBottom(), 7);

    // Dragging stretches the selection from the pressed row.
    QWidget* vp = grid->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, grid->cellRect(1, 3).center());
    QTest::mouseMove(vp, grid->cellRect(1, 4).center());
    QTest::mouseMove(vp, grid->cellRect(1, 6).center());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, grid->cellRect(1, 6).center());
    QCOMPARE(grid->row(), 3);
    QCOMPARE(grid->selectionTop(), 3);
    QCOMPARE(grid->selectionBottom(), 6);

    // A right press leaves the selection and shows the menu.
    QMenu menu;
    menu.addAction("item");
    grid->setPopupMenu(&menu);
    const QPoint at = grid->cellRect(1, 9).center();
    QTest::mouseClick(vp, Qt::RightButton, {}, at);
    QContextMenuEvent context(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
    QApplication::sendEvent(vp, &context);
    QTRY_VERIFY(menu.isVisible());
    menu.close();
    QCOMPARE(grid->selectionTop(), 3);
    QCOMPARE(grid->selectionBottom(), 6);
  }

  void titleRowBorderOfTheTextColumnSizesIt() {
    QWidget* vp = grid->viewport();
    const int y = grid->cellRect(3, 0).center().y();
    auto hover = [&](int x) {
      QMouseEvent move(QEvent::MouseMove, QPointF(x, y), vp->mapToGlobal(QPointF(x, y)),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(vp, &move);
      return vp->cursor().shape();
    };
    auto drag = [&](int x, int dx) {
      QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(x, y));
      QTest::mouseMove(vp, QPoint(x + dx / 2, y));
      QTest::mouseMove(vp, QPoint(x + dx, y));
      QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(x + dx, y));
    };

    const int textBorder = grid->cellRect(3, 0).right() + 1;
    const int fixedBorder = grid->cellRect(1, 0).right() + 1;
    QCOMPARE(hover(textBorder + 2), Qt::SplitHCursor);
    QCOMPARE(hover(fixedBorder), Qt::ArrowCursor);
    QCOMPARE(hover(textBorder - 20), Qt::ArrowCursor);

    drag(textBorder - 2, 40);
    QCOMPARE(grid->colWidth(3), 241);
    drag(fixedBorder, 40);
    drag(grid->cellRect(2, 0).right() + 1, -30);
    QCOMPARE(grid->colWidth(1), 64);
    QCOMPARE(grid->colWidth(2), 64);
    QCOMPARE(grid->colWidth(3), 241);
    QVERIFY(events.isEmpty());
    QCOMPARE(grid->row(), 1);

    // Below the title row the border is just part of a cell.
    const int cellY = grid->cellRect(3, 3).center().y();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(textBorder + 40 - 1, cellY));
    QTest::mouseMove(vp, QPoint(textBorder + 80, cellY));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(textBorder + 80, cellY));
    QCOMPARE(grid->colWidth(3), 241);
    QCOMPARE(events, QStringList{click(3)});

    // A hidden column takes no room.
    grid->setColWidth(0, 0);
    QVERIFY(grid->cellRect(0, 2).isEmpty());
    QCOMPARE(grid->cellRect(1, 2).left(), 0);
  }

  // A text far longer than its cell shows as the part of it that fits would.
  void aLongTextPaintsAsItsVisiblePart() {
    std::string words;
    while (words.size() < 1000000) words += "Lorem ipsum dolor sit amet, ";
    grid->setCell(3, 2, words);
    grid->setCell(3, 3, words.substr(0, 300));
    grid->setRow(10);
    const QImage image = grid->viewport()->grab().toImage();
    const QRect whole = grid->cellRect(3, 2);
    const QRect part = grid->cellRect(3, 3);
    QCOMPARE(whole.size(), part.size());
    QVERIFY(whole.width() > 100);
    QCOMPARE(image.copy(whole), image.copy(part));
  }

  // The start of a text is cut at whole characters: in windows-932 a pair split by the limit is
  // left out, not shown as its lead byte's stand-in.
  void aTextCutKeepsWholeCharacters() {
    const deffile::CodePage japanese{932};
    StringGrid grid932(japanese);
    grid932.setRowCount(3);
    std::string text = "a";
    for (int i = 0; i < 3000; ++i) text += "\x82\xA0";  // U+3042 HIRAGANA LETTER A
    grid932.setCell(3, 1, text);
    const QString a(1, QChar(0x3042));
    QCOMPARE(grid932.displayText(3, 1, 4096), "a" + a.repeated(2047));
    QCOMPARE(grid932.displayText(3, 1, 4097), "a" + a.repeated(2048));
    QCOMPARE(grid932.displayText(3, 1), "a" + a.repeated(3000));
    grid->setCell(3, 2, std::string(5000, '\xE9'));
    QCOMPARE(grid->displayText(3, 2, 4096), QString(4096, QChar(0xE9)));
  }

  // A Hebrew or Arabic text runs from the right edge, so a text longer than its cell shows its
  // start, as a Latin one does from the left; so does the in-place editor. (Each text here is a
  // word, a long run of spaces and one more letter: only the word may show. And a long text
  // shows as the part of it that fills the cell does, whatever follows.)
  void rightToLeftTextsShowTheirStart_data() {
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("Hebrew") << 1255 << QString("שלום") << QString("עולם") << true;
    QTest::newRow("Arabic") << 1256 << QString("مرحبا") << QString("عالم") << true;
    QTest::newRow("Latin") << 1252 << QString("Hello") << QString("World") << false;
  }
  void rightToLeftTextsShowTheirStart() {
    QFETCH(int, codePage);
    QFETCH(QString, word);
    QFETCH(QString, other);
    QFETCH(bool, rightToLeft);
    const deffile::CodePage page(codePage);
    StringGrid rtl(page);
    rtl.resize(500, 120);
    rtl.setRowCount(3);
    rtl.setFixedCols(0);
    rtl.setColWidth(3, 200);
    rtl.setEditingEnabled(true);
    const QString text = word + QString(300, ' ') + word.left(1);
    rtl.setCell(3, 1, page.fromUtf8(text.toStdString()));
    rtl.show();
    const QImage image = rtl.viewport()->grab().toImage();
    const QRect cell = rtl.cellRect(3, 1);
    const QColor base = rtl.palette().color(QPalette::Base);
    int left = cell.right(), right = cell.left();
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x)
        if (image.pixelColor(x, y) != base) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    QVERIFY2(left <= right, "the cell shows nothing");
    const int middle = cell.center().x();
    if (rightToLeft)
      QVERIFY2(left > middle, qPrintable(QString("ink from %1 to %2").arg(left).arg(right)));
    else
      QVERIFY2(right < middle, qPrintable(QString("ink from %1 to %2").arg(left).arg(right)));

    const QString opening = word.repeated(12);  // wider than the cell
    rtl.setCell(3, 1, page.fromUtf8(opening.toStdString()));
    rtl.setCell(3, 2, page.fromUtf8((opening + " " + other.repeated(40)).toStdString()));
    const QImage shown = rtl.viewport()->grab().toImage();
    QCOMPARE(shown.copy(rtl.cellRect(3, 2)), shown.copy(rtl.cellRect(3, 1)));

    rtl.setCol(3);
    rtl.setRow(1);
    rtl.showEditor();
    QLineEdit* editor = rtl.inplaceEditor();
    QVERIFY(editor);
    editor->setCursorPosition(0);
    const int start = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
    QCOMPARE(start > editor->width() / 2, rightToLeft);
  }

  void adoptsAndPaintsAFullTable() {
    deffile::TableData table;
    table.setRowCount(1);
    for (int c = 0; c < deffile::kColumnCount; ++c) table.setCell(c, 0, deffile::kColumnTitles[c]);
    const int entries = 65535;  // 65,536 rows with the title row
    table.reserveRows(entries + 1);
    for (int i = 1; i <= entries; ++i) {
      const std::string text = "entry " + std::to_string(i);
      const auto start = static_cast<std::uint32_t>(table.textBytes());
      table.textBuffer() += text;
      table.appendLoaded(i, 0, start, static_cast<std::uint32_t>(text.size()));
    }
    grid->adopt(std::move(table));
    QCOMPARE(grid->rowCount(), 65536);
    QCOMPARE(grid->cell(0, 65535), std::string("65535"));

    grid->setRow(65535);
    QCOMPARE(grid->topRow() + grid->visibleRowCount() - 1, 65535);
    QCOMPARE(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());

    // The current row is drawn selected under the fixed title row, in button grey.
    const QImage image = grid->viewport()->grab().toImage();
    const QRect current = grid->cellRect(3, 65535);
    const QRect title = grid->cellRect(3, 0);
    QVERIFY(!current.isEmpty());
    QCOMPARE(image.pixelColor(current.right() - 5, current.center().y()),
             grid->palette().color(QPalette::Highlight));
    QCOMPARE(image.pixelColor(title.right() - 5, title.center().y()),
             grid->palette().color(QPalette::Button));
    const QRect other = grid->cellRect(3, 65534);
    QCOMPARE(image.pixelColor(other.right() - 5, other.center().y()),
             grid->palette().color(QPalette::Base));
  }
};

GUITEST_MAIN(StringGridTest)
#include "stringgrid_test.moc"
