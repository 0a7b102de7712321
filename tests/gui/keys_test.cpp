// The editor by keyboard alone: each command key presses its button wherever the focus is in
// the main window, a text box keeps its own Ctrl+Z, Ctrl+Return validates from the edit box,
// Return searches from the search text, Tab reaches the buttons, the focus is where the next
// key needs it after each window, and Escape means what it always meant.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <map>
#include <optional>

#include "controls/buttons.h"
#include "controls/choices.h"
#include "controls/filedialogs.h"
#include "controls/stringgrid.h"
#include "controls/textedits.h"
#include "forms/importwindow.h"
#include "forms/mainwindow.h"
#include "forms/searchwindow.h"
#include "forms/splashwindow.h"
#include "support/guitest.h"
#include "support/modalwatchdog.h"

using guitest::BoxRecorder;
using guitest::importUi;
using guitest::importWindow;
using guitest::mainUi;
using guitest::mainWindow;
using guitest::ModalAnswerer;
using guitest::searchUi;
using guitest::searchWindow;
using guitest::splashUi;
using guitest::splashWindow;
using guitest::startEditor;
using guitest::stopEditor;
using guitest::waitFor;

namespace {
const QString kWarning =
    "Do not edit the \"End of File\" string, or the def file wont work properly";
}

class KeysTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::string path_;
  QStringList dialogs_;  // the file dialogs asked, by title, while hooked
  controls::StringGrid* grid() { return mainUi().table; }
  controls::Memo* memo() { return mainUi().textEdit; }

  // The file dialogs answer with `name` (empty: cancelled), recording their titles.
  void answerDialogs(const std::string& name) {
    guitest::fileAnswers().answerEvery(
        [this, name](const controls::FileDialog& d) -> std::optional<std::string> {
          dialogs_ << QString::fromStdString(d.title());
          if (name.empty()) return std::nullopt;
          return name;
        });
  }

  void showMain() {
    mainWindow()->show();
    mainWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow()));
  }

  // Opens the five-entry table (t1..t4, the end marker last) by Ctrl+O.
  void openByKey() {
    answerDialogs(path_);
    QTest::keyClick(mainWindow(), Qt::Key_O, Qt::ControlModifier);
    guitest::fileAnswers().reset();
    QCOMPARE(mainWindow()->entryCount(), 5);
  }

  QWidget* focusTarget(const QString& where) {
    if (where == "grid") return grid();
    if (where == "memo") return memo();
    if (where == "button") return mainUi().openButton;
    grid()->setCol(3);
    grid()->showEditor();
    return grid()->inplaceEditor();
  }

  std::map<QString, int> clicksOfAllButtons(const std::function<void()>& action) {
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const auto buttons = mainWindow()->findChildren<controls::SpeedButton*>();
    for (auto* b : buttons)
      spies.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
    action();
    std::map<QString, int> clicks;
    for (std::size_t i = 0; i < spies.size(); ++i)
      if (spies[i]->count() > 0)
        clicks[buttons[static_cast<qsizetype>(i)]->objectName()] = spies[i]->count();
    return clicks;
  }

 private slots:
  void initTestCase() {
    path_ = dir_.filePath("keys.def").toStdString();
    guitest::writeDefFile(path_, guitest::numberedEntries(5, "t", true));
  }
  void init() {
    startEditor();
    mainWindow()->setSplashShown(true);
    dialogs_.clear();
    showMain();
  }
  void cleanup() {
    guitest::fileAnswers().reset();
    stopEditor();
  }

  // Each key presses its button and runs what a click runs, wherever the focus is.
  void commandKeysPressTheirButtons_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("effect");
    const int ctrl = Qt::ControlModifier;
    const struct {
      const char* name;
      int key, modifiers;
      const char* button;
      const char* effect;
    } keys[] = {
        {"Ctrl+O", Qt::Key_O, ctrl, "SpeedButton4", "open dialog"},
        {"Ctrl+S", Qt::Key_S, ctrl, "SpeedButton2", "save dialog"},
        {"Ctrl+Shift+S", Qt::Key_S, ctrl | Qt::ShiftModifier, "SpeedButton2", "save dialog"},
        {"Ctrl+I", Qt::Key_I, ctrl, "SpeedButton8", "open dialog"},
        {"Ctrl+F", Qt::Key_F, ctrl, "SpeedButton6", "search window"},
        {"F1", Qt::Key_F1, 0, "SpeedButton5", "about"},
        {"Ctrl+Q", Qt::Key_Q, ctrl, "SpeedButton1", "closed"},
    };
    for (const char* focus : {"grid", "memo", "editor", "button"})
      for (const auto& k : keys)
        QTest::addRow("%s in %s", k.name, focus)
            << k.key << k.modifiers << QString(focus) << QString(k.button) << QString(k.effect);
    // Ctrl+Z belongs to the window only where no text box has the focus.
    QTest::addRow("Ctrl+Z in grid")
        << int(Qt::Key_Z) << ctrl << QString("grid") << QString("SpeedButton7") << QString("undo");
    QTest::addRow("Ctrl+Z in button") << int(Qt::Key_Z) << ctrl << QString("button")
                                      << QString("SpeedButton7") << QString("undo");
  }
  void commandKeysPressTheirButtons() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(QString, button);
    QFETCH(QString, effect);
    openByKey();
    // Something to undo: row 2 changed through the edit box.
    grid()->setRow(2);
    memo()->setFocus();
    QTest::keyClick(memo(), Qt::Key_End);
    QTest::keyClicks(memo(), "new");
    QTest::keyClick(memo(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(grid()->cell(3, 2), std::string("t2new"));
    QVERIFY(mainUi().undoButton->isEnabled());

    QWidget* target = focusTarget(focus);
    QVERIFY(target);
    target->setFocus();
    QVERIFY(target->hasFocus());
    dialogs_.clear();
    answerDialogs("");  // every file dialog cancelled
    QSignalSpy closed(mainWindow(), &MainWindow::closed);
    int aboutShown = 0;
    ModalAnswerer closeAbout([&](QWidget* modal) {
      if (modal != splashWindow()) return false;
      ++aboutShown;
      splashUi().closeButton->click();
      return true;
    });
    const auto clicks = clicksOfAllButtons([&] {
      QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
      if (effect == "about") QVERIFY(waitFor([&] { return aboutShown > 0; }));
    });
    QCOMPARE(clicks, (std::map<QString, int>{{button, 1}}));
    if (effect == "open dialog")
      QCOMPARE(dialogs_, QStringList{"Open Karvo def file"});
    else if (effect == "save dialog")
      QCOMPARE(dialogs_, QStringList{"Saving def file..."});
    else
      QVERIFY(dialogs_.isEmpty());
    QCOMPARE(searchWindow()->isVisible(), effect == "search window");
    QCOMPARE(aboutShown, effect == "about" ? 1 : 0);
    QCOMPARE(closed.count(), effect == "closed" ? 1 : 0);
    QCOMPARE(grid()->cell(3, 2), std::string(effect == "undo" ? "t2" : "t2new"));
  }

  // A command key does what its button does: nothing while the button is disabled.
  void keysOfDisabledButtonsDoNothing() {
    grid()->setFocus();
    answerDialogs(path_);
    const auto clicks = clicksOfAllButtons([&] {
      for (Qt::Key key : {Qt::Key_S, Qt::Key_I, Qt::Key_F, Qt::Key_Z})
        QTest::keyClick(mainWindow(), key, Qt::ControlModifier);
    });
    QVERIFY(clicks.empty());
    QVERIFY(dialogs_.isEmpty());
    QVERIFY(!searchWindow()->isVisible());
  }

  // In a text box Ctrl+Z undoes the typing there; the Undo command stays untouched.
  void ctrlZInATextBoxIsTheBoxsOwnUndo_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("edit box") << "memo";
    QTest::newRow("in-place editor") << "editor";
    QTest::newRow("search text") << "search";
  }
  void ctrlZInATextBoxIsTheBoxsOwnUndo() {
    QFETCH(QString, box);
    openByKey();
    // An Undo the window could do, which must not happen.
    grid()->setRow(3);
    QTest::keyClick(memo(), Qt::Key_Shift);  // a key in the edit box takes the snapshot
    grid()->setCell(3, 3, "changed");
    grid()->setRow(2);
    QWidget* target = nullptr;
    if (box == "search") {
      QTest::keyClick(mainWindow(), Qt::Key_F, Qt::ControlModifier);
      QVERIFY(QTest::qWaitForWindowActive(searchWindow()));
      target = searchUi().searchEdit;
    } else {
      target = focusTarget(box);
    }
    target->setFocus();
    auto textOf = [&] {
      if (auto* line = qobject_cast<QLineEdit*>(target)) return line->text();
      return QString::fromStdString(memo()->text());
    };
    const QString before = textOf();
    QTest::keyClick(target, Qt::Key_End);
    QTest::keyClicks(target, "xyz");
    QCOMPARE(textOf(), before + "xyz");
    const auto clicks =
        clicksOfAllButtons([&] { QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier); });
    QVERIFY(clicks.empty());
    QCOMPARE(textOf(), before);
    if (box == "editor") QCOMPARE(grid()->cell(3, 2), std::string("t2"));  // the cell follows
    QCOMPARE(grid()->cell(3, 3), std::string("changed"));
    QCOMPARE(grid()->row(), 2);
  }

  // Ctrl+Return in the edit box is a key there like any other, then Validate: the snapshot
  // comes first, the end-marker guard holds, and no line is added.
  void ctrlReturnValidates_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
  }
  void ctrlReturnValidates() {
    QFETCH(int, key);
    openByKey();
    grid()->setRow(3);
    // A text put in without a key (as a paste with the mouse would): no snapshot yet.
    memo()->setText("pasted");
    QCOMPARE(mainWindow()->undoSnapshot().row, 0);
    memo()->setFocus();
    const auto modifiers =
        Qt::ControlModifier | (key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    const auto clicks =
        clicksOfAllButtons([&] { QTest::keyClick(memo(), Qt::Key(key), modifiers); });
    QCOMPARE(clicks, (std::map<QString, int>{{"SpeedButton3", 1}}));
    QCOMPARE(grid()->cell(3, 3), std::string("pasted"));
    QCOMPARE(memo()->text(), std::string("pasted"));
    QCOMPARE(mainWindow()->undoSnapshot().row, 3);
    QCOMPARE(mainWindow()->undoSnapshot().text, std::string("t3"));
    QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);  // Undo from the grid
    QCOMPARE(grid()->cell(3, 3), std::string("t3"));

    // The end marker's row: the warning, and the cell stays.
    BoxRecorder boxes;
    grid()->setRow(5);
    memo()->setText("EndOfFile! changed");
    QTest::keyClick(memo(), Qt::Key(key), modifiers);
    QCOMPARE(grid()->cell(3, 5), std::string("EndOfFile!"));
    QVERIFY(boxes.texts().contains(kWarning));
  }

  // Escape still closes the main window at once, from a button with the focus too.
  void escapeClosesTheMainWindowFromAButton() {
    openByKey();
    mainUi().saveAsButton->setFocus();
    QVERIFY(mainUi().saveAsButton->hasFocus());
    QSignalSpy closed(mainWindow(), &MainWindow::closed);
    QTest::keyClick(mainUi().saveAsButton, Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
  }

  // Tab runs through the tool bar, the table, the edit box and Validate; Space and Return
  // press the button with the focus. A click leaves the focus where it was.
  void tabReachesTheButtons() {
    openByKey();
    QCOMPARE(QApplication::focusWidget(), grid());
    QStringList order;
    QWidget* w = grid();
    for (int i = 0; i < 10; ++i) {
      QTest::keyClick(w, Qt::Key_Tab);
      w = QApplication::focusWidget();
      order << w->objectName();
    }
    QCOMPARE(order,
             QStringList({"Memo1", "SpeedButton3", "SpeedButton4", "SpeedButton2", "SpeedButton8",
                          "SpeedButton6", "SpeedButton5", "SpeedButton1", "StringGrid1", "Memo1"}));
    // Undo joins once it is enabled.
    mainUi().undoButton->setEnabled(true);
    mainUi().searchButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(mainUi().searchButton, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), mainUi().undoButton);

    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
      dialogs_.clear();
      answerDialogs("");
      mainUi().saveAsButton->setFocus(Qt::TabFocusReason);
      QTest::keyClick(mainUi().saveAsButton, key);
      QCOMPARE(dialogs_, QStringList{"Saving def file..."});
    }
    memo()->setFocus();
    QTest::mouseClick(mainUi().searchButton, Qt::LeftButton);
    searchWindow()->hide();
    QVERIFY(QApplication::focusWidget() == memo() || mainWindow()->focusWidget() == memo());
  }

  // The focus after each window: the table after a file has been opened, and where it was
  // after the About window, an import and the search window.
  void focusAfterWindows() {
    answerDialogs("");
    QTest::keyClick(mainWindow(), Qt::Key_O, Qt::ControlModifier);  // cancelled
    QCOMPARE(dialogs_.size(), 1);
    openByKey();
    QCOMPARE(QApplication::focusWidget(), grid());

    memo()->setFocus();
    ModalAnswerer closeAbout([](QWidget* modal) {
      if (modal != splashWindow()) return false;
      splashUi().closeButton->click();
      return true;
    });
    QTest::keyClick(memo(), Qt::Key_F1);
    QVERIFY(waitFor([] { return !splashWindow()->isVisible(); }));
    QTRY_COMPARE(QApplication::activeWindow(), mainWindow());
    QCOMPARE(QApplication::focusWidget(), memo());

    answerDialogs(path_);
    QWidget* focusInImport = nullptr;
    ModalAnswerer cancelImport([&](QWidget* modal) {
      if (modal != importWindow()) return false;
      focusInImport = QApplication::focusWidget();
      importUi().cancelButton->click();
      return true;
    });
    QTest::keyClick(memo(), Qt::Key_I, Qt::ControlModifier);
    QVERIFY(waitFor([] { return !importWindow()->isVisible(); }));
    QCOMPARE(focusInImport, importUi().table);  // the rows come first
    QTRY_COMPARE(QApplication::activeWindow(), mainWindow());
    QCOMPARE(QApplication::focusWidget(), memo());

    // The search window takes the text typed first, and gives the keyboard back on closing.
    QTest::keyClick(memo(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(QTest::qWaitForWindowActive(searchWindow()));
    QCOMPARE(QApplication::focusWidget(), searchUi().searchEdit);
    QTest::keyClicks(QApplication::focusWidget(), "t4");
    QCOMPARE(searchUi().searchEdit->text(), std::string("t4"));
    searchWindow()->close();
    QTRY_COMPARE(QApplication::activeWindow(), mainWindow());
    QCOMPARE(QApplication::focusWidget(), memo());
    // Shown again, the last text is selected: typing replaces it.
    QTest::keyClick(memo(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(QTest::qWaitForWindowActive(searchWindow()));
    QTest::keyClicks(QApplication::focusWidget(), "t3");
    QCOMPARE(searchUi().searchEdit->text(), std::string("t3"));
  }

  // Return and Enter in the search text search, as F3 does; elsewhere in the window they don't.
  void returnInTheSearchTextSearches() {
    openByKey();
    QTest::keyClick(grid(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(QTest::qWaitForWindowActive(searchWindow()));
    QTest::keyClicks(searchUi().searchEdit, "t");
    BoxRecorder boxes;
    QTest::keyClick(searchUi().searchEdit, Qt::Key_Return);
    QCOMPARE(grid()->row(), 1);  // the first row that holds "t": row 1, the current one
    QCOMPARE(searchWindow()->searchRow(), 1);
    QTest::keyClick(searchUi().searchEdit, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(grid()->row(), 2);
    QCOMPARE(searchUi().searchEdit->text(), std::string("t"));  // no line break typed
    searchUi().wholeExpressionBox->setFocus();
    QTest::keyClick(searchUi().wholeExpressionBox, Qt::Key_Return);
    QCOMPARE(grid()->row(), 2);
    QVERIFY(boxes.boxes.empty());
    // The column's padding applies as with the button.
    searchUi().columnChoice->setItemIndex(0);
    searchUi().searchEdit->setText("4");
    QTest::keyClick(searchUi().searchEdit, Qt::Key_Return);
    QCOMPARE(searchUi().searchEdit->text(), std::string("0004"));
    QCOMPARE(grid()->row(), 4);
  }

  // In the import window: the rows by arrows, then Tab to Import and Space.
  void importByKeys() {
    openByKey();
    const std::string other = dir_.filePath("other.def").toStdString();
    guitest::writeDefFile(other, guitest::numberedEntries(4, "o", false));
    answerDialogs(other);
    QWidget* afterTab = nullptr;
    ModalAnswerer importRows([&](QWidget* modal) {
      if (modal != importWindow()) return false;
      QWidget* table = importUi().table;
      QTest::keyClick(table, Qt::Key_Down);
      QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);  // rows 2 and 3
      QTest::keyClick(table, Qt::Key_Tab);
      afterTab = QApplication::focusWidget();
      QTest::keyClick(afterTab, Qt::Key_Space);
      return true;
    });
    QTest::keyClick(grid(), Qt::Key_I, Qt::ControlModifier);
    QVERIFY(waitFor([] { return !importWindow()->isVisible(); }));
    QCOMPARE(afterTab, importUi().importButton);
    QCOMPARE(grid()->cell(3, 1), std::string("t1"));
    QCOMPARE(grid()->cell(3, 2), std::string("o2"));
    QCOMPARE(grid()->cell(3, 3), std::string("o3"));
    QCOMPARE(grid()->cell(3, 4), std::string("t4"));
  }

  // The grid's column menu opens from the keyboard too (the Menu key comes as a context menu
  // event from the keyboard), under the current cell.
  void menuKeyOpensTheColumnMenu_data() {
    QTest::addColumn<bool>("menuKey");
    QTest::newRow("Menu") << true;
    QTest::newRow("Shift+F10") << false;
  }
  void menuKeyOpensTheColumnMenu() {
    QFETCH(bool, menuKey);
    openByKey();
    grid()->setRow(3);
    QMenu* menu = grid()->popupMenu();
    if (menuKey) {
      QContextMenuEvent event(QContextMenuEvent::Keyboard, grid()->rect().center(),
                              grid()->mapToGlobal(grid()->rect().center()));
      QApplication::sendEvent(grid(), &event);
    } else {
      QTest::keyClick(grid(), Qt::Key_F10, Qt::ShiftModifier);
    }
    QTRY_VERIFY(menu->isVisible());
    const QRect cell = grid()->cellRect(grid()->col(), grid()->row());
    const QPoint under = grid()->viewport()->mapToGlobal(cell.bottomLeft());
    QVERIFY2((menu->pos() - under).manhattanLength() <= 2, qPrintable(QString("%1,%2 vs %3,%4")
                                                                          .arg(menu->pos().x())
                                                                          .arg(menu->pos().y())
                                                                          .arg(under.x())
                                                                          .arg(under.y())));
    menu->close();
  }
};

GUITEST_MAIN(KeysTest)
#include "keys_test.moc"
