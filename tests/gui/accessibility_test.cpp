// What a screen reader finds through Qt's accessibility: a name on every button, the grids as
// tables (rows, four titled columns, each cell's text, the current and the selected cells),
// and names on the edit box, the search text and the status bar, whose panels read as texts.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include "controls/buttons.h"
#include "controls/choices.h"
#include "controls/filedialogs.h"
#include "controls/statusbar.h"
#include "controls/stringgrid.h"
#include "controls/textedits.h"
#include "forms/importwindow.h"
#include "forms/mainwindow.h"
#include "forms/searchwindow.h"
#include "forms/splashwindow.h"
#include "support/guitest.h"
#include "support/modalwatchdog.h"

using guitest::importUi;
using guitest::importWindow;
using guitest::mainUi;
using guitest::mainWindow;
using guitest::searchUi;
using guitest::searchWindow;
using guitest::splashUi;
using guitest::splashWindow;
using guitest::startEditor;
using guitest::stopEditor;

namespace {
QAccessibleInterface* accessibleOf(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}
QString nameOf(QObject* object) {
  QAccessibleInterface* iface = accessibleOf(object);
  return iface ? iface->text(QAccessible::Name) : QString();
}
}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  controls::StringGrid* grid() { return mainUi().table; }

  void open(const std::vector<std::pair<std::int32_t, std::string>>& entries) {
    const std::string path = dir_.filePath("a11y.def").toStdString();
    guitest::writeDefFile(path, entries);
    guitest::openInEditor(path);
    QCOMPARE(mainWindow()->entryCount(), static_cast<int>(entries.size()));
  }

 private slots:
  void init() {
    startEditor();
    QVERIFY(guitest::showMainWindow());
  }
  void cleanup() {
    guitest::fileAnswers().reset();
    stopEditor();
  }

  // Every button of every window: its caption, or its hint where it shows only a picture.
  void everyButtonHasAName() {
    QStringList names;
    for (QWidget* window : std::initializer_list<QWidget*>{mainWindow(), searchWindow(),
                                                           importWindow(), splashWindow()})
      for (auto* button : window->findChildren<controls::SpeedButton*>()) {
        QAccessibleInterface* iface = accessibleOf(button);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        const QString name = iface->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(button->objectName()));
        if (button != splashUi().closeButton)  // it has neither: it is named "Close"
          QCOMPARE(name, button->text().isEmpty() ? button->toolTip() : button->text());
        names << name;
      }
    names.sort();
    QCOMPARE(names, QStringList({"\"Save as\" current def file ", "About the program", "Cancel",
                                 "Close", "Exit", "Exit program", "Import", "Import strings...",
                                 "New Search", "Open def file...", "Search in list", "Search!",
                                 "Undo last modification", "Validate modification"}));
  }

  // The main and the search window are windows, named by their titles.
  void windowsAreWindows() {
    for (QWidget* window : std::initializer_list<QWidget*>{mainWindow(), searchWindow()}) {
      QAccessibleInterface* iface = accessibleOf(window);
      QCOMPARE(iface->role(), QAccessible::Window);
      QCOMPARE(iface->text(QAccessible::Name), window->windowTitle());
    }
    // A control made straight from QWidget is no window.
    QCOMPARE(accessibleOf(mainUi().toolBar)->role(), QAccessible::Client);
  }

  void textControlsAndTheStatusBarHaveNames() {
    QCOMPARE(nameOf(mainUi().textEdit), QString("Edit the string here"));
    QCOMPARE(accessibleOf(mainUi().textEdit)->role(), QAccessible::EditableText);
    QCOMPARE(nameOf(searchUi().searchEdit), QString("Search text"));
    QCOMPARE(nameOf(grid()), QString("String table of def file"));
    QCOMPARE(nameOf(importUi().table), QString("Strings to import"));

    QAccessibleInterface* bar = accessibleOf(mainUi().statusBar);
    QCOMPARE(bar->role(), QAccessible::StatusBar);
    QCOMPARE(bar->text(QAccessible::Name), QString("Info panel"));
    QCOMPARE(bar->childCount(), 3);
    QCOMPARE(bar->child(0)->role(), QAccessible::StaticText);
    QCOMPARE(bar->child(0)->text(QAccessible::Name), QString("Click \"Open\" ..."));
    QCOMPARE(bar->child(1)->text(QAccessible::Name), QString("Karvo Editor. v2.0"));
    QCOMPARE(bar->indexOfChild(bar->child(2)), 2);
    QCOMPARE(bar->child(1)->parent(), bar);
    QVERIFY(!bar->child(3));
    // A panel reads its text as it is now; its place is its panel's on the screen.
    mainUi().statusBar->setPanelText(0, "File loaded");
    QCOMPARE(bar->child(0)->text(QAccessible::Name), QString("File loaded"));
    const QRect panel = mainUi().statusBar->panelRect(1);
    QCOMPARE(bar->child(1)->rect(),
             QRect(mainUi().statusBar->mapToGlobal(panel.topLeft()), panel.size()));
    QCOMPARE(bar->childAt(bar->child(1)->rect().center().x(), bar->child(1)->rect().center().y()),
             bar->child(1));
  }

  // The main grid: one table row per entry, four columns titled by the title row, each cell
  // holding its text; the children are the cells row by row, the titles first.
  void theGridIsATable() {
    open({{7001, "Hello"}, {7002, "Caf\xE9"}, {7003, "EndOfFile!"}});
    QAccessibleInterface* iface = accessibleOf(grid());
    QCOMPARE(iface->role(), QAccessible::Table);
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->columnCount(), 4);
    QStringList titles;
    for (int c = 0; c < 4; ++c) titles << table->columnDescription(c);
    QCOMPARE(titles, QStringList({"Str.No", "StringID", "StringPos", "String Text"}));
    const char* expected[3][4] = {{"0001", "7001", "32", "Hello"},
                                  {"0002", "7002", "38", "Caf\xC3\xA9"},
                                  {"0003", "7003", "43", "EndOfFile!"}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) {
        QAccessibleInterface* cell = table->cellAt(r, c);
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), QString::fromUtf8(expected[r][c]));
        QAccessibleTableCellInterface* place = cell->tableCellInterface();
        QVERIFY(place);
        QCOMPARE(place->rowIndex(), r);
        QCOMPARE(place->columnIndex(), c);
        QCOMPARE(place->table(), iface);
        QCOMPARE(place->columnHeaderCells().size(), 1);
        QCOMPARE(place->columnHeaderCells().first()->role(), QAccessible::ColumnHeader);
        QCOMPARE(place->columnHeaderCells().first()->text(QAccessible::Name), titles[c]);
        QCOMPARE(cell->parent(), iface);
        // The same cell each time it is asked for, and its place among the children.
        QCOMPARE(table->cellAt(r, c), cell);
        QCOMPARE(iface->indexOfChild(cell), (r + 1) * 4 + c);
        QCOMPARE(iface->child((r + 1) * 4 + c), cell);
        // Only the text column is edited in place.
        QCOMPARE(cell->state().editable, c == 3);
        QCOMPARE(cell->state().readOnly, c != 3);
      }
    QCOMPARE(iface->childCount(), 16);
    QCOMPARE(iface->child(2)->text(QAccessible::Name), QString("StringPos"));
    QVERIFY(!iface->child(16));
    QVERIFY(!table->cellAt(3, 0));
    // A cell is where it shows on the screen, and found there.
    QAccessibleInterface* hello = table->cellAt(0, 3);
    const QRect onScreen = hello->rect();
    const QRect inGrid = grid()->cellRect(3, 1);
    QCOMPARE(onScreen, QRect(grid()->viewport()->mapToGlobal(inGrid.topLeft()), inGrid.size()));
    QCOMPARE(iface->childAt(onScreen.center().x(), onScreen.center().y()), hello);
  }

  // The current cell is the focused child while the grid has the focus; edits and moves show
  // in the cells as they happen; a shorter table lets its lost rows go.
  void theGridFollowsMovesAndEdits() {
    open(guitest::numberedEntries(4, "t", true));
    mainWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow()));
    QAccessibleInterface* iface = accessibleOf(grid());
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(grid()->hasFocus());
    QCOMPARE(iface->focusChild(), table->cellAt(0, 3));
    QVERIFY(table->cellAt(0, 3)->state().focused);
    QVERIFY(table->cellAt(0, 3)->state().selected);
    QTest::keyClick(grid(), Qt::Key_Down);
    QCOMPARE(iface->focusChild(), table->cellAt(1, 3));
    QVERIFY(!table->cellAt(0, 3)->state().focused);
    QVERIFY(table->cellAt(1, 3)->state().focused);
    QCOMPARE(table->selectedCells(), QList<QAccessibleInterface*>{table->cellAt(1, 3)});
    QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(table->selectedCellCount(), 2);
    QVERIFY(table->cellAt(1, 3)->state().selected && table->cellAt(2, 3)->state().selected);
    QVERIFY(!table->cellAt(2, 2)->state().selected && !table->cellAt(2, 2)->state().focusable);

    // Typing into the cell: the in-place editor has the focus, named by its column.
    QAccessibleInterface* cell = table->cellAt(2, 3);
    QTest::keyClicks(grid(), "X");
    QLineEdit* editor = grid()->inplaceEditor();
    QVERIFY(editor);
    QCOMPARE(iface->focusChild(), accessibleOf(editor));
    QCOMPARE(nameOf(editor), QString("String Text"));
    QCOMPARE(cell->text(QAccessible::Name), QString("X"));
    grid()->setCell(3, 3, "from a command");
    QCOMPARE(cell->text(QAccessible::Name), QString("from a command"));
    // A text of megabytes is named by its first 4,096 bytes and an ellipsis.
    grid()->setCell(3, 3, std::string(4096, 'k'));
    QCOMPARE(cell->text(QAccessible::Name), QString(4096, 'k'));
    grid()->setCell(3, 3, std::string(3 << 20, 'm'));
    QCOMPARE(cell->text(QAccessible::Name), QString(4096, 'm') + QChar(0x2026));

    // A column hidden through the menu is still there, but invisible.
    mainUi().idColumnItem->click();
    QVERIFY(table->cellAt(0, 1)->state().invisible);
    QVERIFY(!table->cellAt(0, 3)->state().invisible);

    // A smaller file: the rows that are gone are gone, the others read the new texts.
    open(guitest::numberedEntries(2, "n", false));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(iface->childCount(), 12);
    QVERIFY(cell->state().invalid);  // row 3 of the old table
    QCOMPARE(table->cellAt(1, 3)->text(QAccessible::Name), QString("n2"));
  }

  // The import table selects whole rows: a screen reader hears rows selected.
  void theImportTableSelectsRows() {
    guitest::RowsView rows = guitest::importRows();
    rows.setRowCount(6);
    for (int r = 1; r < 6; ++r) rows.setCell(3, r, "row " + std::to_string(r));
    rows.setSelection(2, 4);
    QAccessibleTableInterface* table = accessibleOf(rows.view())->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 5);
    QCOMPARE(table->selectedRows(), QList<int>({1, 2, 3}));
    QCOMPARE(table->selectedRowCount(), 3);
    QVERIFY(table->isRowSelected(1) && !table->isRowSelected(0) && !table->isRowSelected(4));
    QCOMPARE(table->selectedCellCount(), 12);
    QCOMPARE(table->cellAt(1, 3)->text(QAccessible::Name), QString("row 2"));
    // A screen reader chooses rows as the keyboard does: next to the chosen ones, it extends
    // them, and Import takes what it chose.
    QVERIFY(table->selectRow(0));
    QCOMPARE(rows.selectionTop(), 1);
    QCOMPARE(rows.selectionBottom(), 4);
  }
};

GUITEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
