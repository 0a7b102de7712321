// The import window and the Import command: what is copied, the captions and status on the
// way, the window's place, size and buttons, Cancel, Escape, a failed load, and the edit box
// and undo of the main window around an import.
#include "forms/importwindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>
#include <string>

#include "controls/application.h"
#include "controls/buttons.h"
#include "controls/filedialogs.h"
#include "controls/panels.h"
#include "controls/statusbar.h"
#include "controls/stringgrid.h"
#include "controls/textedits.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "forms/mainwindow.h"
#include "support/guitest.h"
#include "support/modalwatchdog.h"

using guitest::importUi;
using guitest::importWindow;
using guitest::mainUi;
using guitest::mainWindow;
using guitest::RowsView;
using guitest::startEditor;
using guitest::stopEditor;

namespace {

// Writes a definition file of `count` entries whose texts are `prefix` + the entry number,
// the last one the end marker when `endMarker`.
void writeDef(const QString& path, int count, const std::string& prefix, bool endMarker = false) {
  deffile::MemoryTable table(count + 1);
  for (int r = 1; r <= count; ++r) {
    table.setCell(1, r, std::to_string(r));
    table.setCell(3, r, endMarker && r == count ? "EndOfFile!" : prefix + std::to_string(r));
  }
  deffile::NullProgress progress;
  deffile::saveToFile(path.toStdString(), table, count, progress);
}

std::string mainText(int r) {
  return "m" + std::to_string(r);
}
std::string importText(int r) {
  return "i" + std::to_string(r);
}

}  // namespace

class ImportWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::map<QString, QString> files_;

  controls::StringGrid* grid() { return mainUi().table; }

  // A file of `count` entries with the main ("m") or import ("i") texts, made once; with
  // `endMarker`, the last text is the end marker.
  QString defFile(int count, const std::string& prefix, bool endMarker = false) {
    const QString name = QString("%1%2%3.def")
                             .arg(QString::fromStdString(prefix))
                             .arg(count)
                             .arg(endMarker ? "e" : "");
    auto it = files_.find(name);
    if (it != files_.end()) return it->second;
    const QString path = dir_.filePath(name);
    writeDef(path, count, prefix, endMarker);
    files_[name] = path;
    return path;
  }

  // Opens a main table of `count` entries through the Open command.
  void loadMain(int count, bool endMarker = false) {
    const std::string path = defFile(count, "m", endMarker).toStdString();
    guitest::BoxRecorder boxes;
    guitest::openInEditor(path);
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(mainWindow()->entryCount(), count);
    QVERIFY(mainUi().textEdit->isEnabled());
  }

  // Runs the Import command with `path` picked in the open dialog. `inWindow` runs while the
  // import window shows modally and is expected to close it; it is closed afterwards in any
  // case. Returns whether the window showed.
  bool importCommand(const QString& path, const std::function<void()>& inWindow) {
    guitest::answerDialogWith(path.toStdString());
    bool shown = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
      if (shown || QApplication::activeModalWidget() != importWindow() ||
          !importWindow()->isVisible())
        return;
      shown = true;
      inWindow();
      if (importWindow()->isVisible()) importWindow()->reject();
    });
    poll.start();
    mainUi().importButton->click();
    guitest::fileAnswers().reset();
    return shown;
  }

  // Selects rows top..bottom of the import table and presses Import.
  bool importRows(const QString& path, int top, int bottom) {
    return importCommand(path, [&] {
      guitest::importRows().setSelection(top, bottom);
      importUi().importButton->click();
    });
  }

  std::string status() { return mainUi().statusBar->panelText(0); }

 private slots:
  void initTestCase() {
    startEditor();
    mainWindow()->setSplashShown(true);  // no splash in these tests
    QVERIFY(importWindow());
    QVERIFY(dir_.isValid());
  }

  void cleanupTestCase() { stopEditor(); }

  // Must run first: the import table is as it was made. A file of 0 bytes changes none of its
  // rows, so Import copies the empty row 1. The window shows centred at 586 x 381.
  void emptyFileOnFirstImport() {
    RowsView sg = guitest::importRows();
    QCOMPARE(sg.view()->objectName(), QString("sgImport"));
    QCOMPARE(sg.rowCount(), 5);
    QCOMPARE(sg.fixedCols(), 0);
    QCOMPARE(sg.fixedRows(), 1);
    QCOMPARE(sg.defaultRowHeight(), 17);
    QCOMPARE(QList<int>({sg.colWidth(0), sg.colWidth(1), sg.colWidth(2), sg.colWidth(3)}),
             QList<int>({64, 64, 64, 349}));
    QVERIFY(sg.rowSelect() && sg.rangeSelect() && !sg.editingEnabled());

    loadMain(10);
    const QString empty = dir_.filePath("empty.def");
    {
      QFile f(empty);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QRect frame, area;
    int importLeft = -1, cancelLeft = -1;
    const bool shown = importCommand(empty, [&] {
      QCOMPARE(sg.rowCount(), 5);
      QCOMPARE(sg.selectionTop(), 1);
      QCOMPARE(sg.selectionBottom(), 1);
      frame = importWindow()->frameGeometry();
      area = importWindow()->screen()->availableGeometry();
      importLeft = importUi().importButton->x();
      cancelLeft = importUi().cancelButton->x();
      importUi().importButton->click();
    });
    QVERIFY(shown);
    QCOMPARE(frame.size(), QSize(586, 381));
    QVERIFY(qAbs(frame.center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(frame.center().y() - area.center().y()) <= 1);
    QCOMPARE(importLeft, 95);
    QCOMPARE(cancelLeft, 390);
    QCOMPARE(grid()->cell(3, 1), std::string());
    QCOMPARE(grid()->cell(3, 2), mainText(2));
    QCOMPARE(status(), std::string("1 strings imported."));
  }

  void windowAndControls() {
    QCOMPARE(importWindow()->objectName(), QString("frmImport"));
    QCOMPARE(importWindow()->windowTitle(), QString("Import strings"));
    const Qt::WindowFlags flags = importWindow()->windowFlags();
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QCOMPARE(importWindow()->font().family(), QString("Times New Roman"));
    QCOMPARE(importWindow()->font().pixelSize(), 13);
    QVERIFY(importWindow()->font().bold());
    QCOMPARE(importUi().buttonPanel->objectName(), QString("Panel1"));
    QCOMPARE(importUi().buttonPanel->bevel(), controls::Panel::BevelStyle::Lowered);
    struct Button {
      controls::SpeedButton* button;
      const char* name;
      const char* caption;
    };
    for (const Button& b : {Button{importUi().importButton, "btnImport", "Import"},
                            Button{importUi().cancelButton, "btnCancel", "Cancel"}}) {
      QCOMPARE(b.button->objectName(), QString(b.name));
      QCOMPARE(b.button->caption(), std::string(b.caption));
      QCOMPARE(b.button->parentWidget(), importUi().buttonPanel);
      QCOMPARE(b.button->size(), QSize(100, 40));
      QCOMPARE(b.button->y(), 1);
      QVERIFY(b.button->hasPicture());
    }
  }

  // The panel keeps the bottom 43 pixels and the grid the rest; the buttons follow the outer
  // width; Escape does nothing; the title bar's close cancels; the next showing keeps the
  // place and size.
  void sizingEscapeAndPlace() {
    loadMain(10);
    const QString path = defFile(10, "i");
    struct Width {
      int outer;
      int importLeft;
      int cancelLeft;
    };
    const Width widths[] = {{586, 95, 390}, {400, 33, 266}, {300, 33, 266}, {700, 133, 466}};
    QRect closedAt;
    QVERIFY(importCommand(path, [&] {
      const int dw = importWindow()->frameGeometry().width() - importWindow()->width();
      const int dh = importWindow()->frameGeometry().height() - importWindow()->height();
      for (const Width& w : widths) {
        importWindow()->resize(w.outer - dw, 381 - dh);
        QCOMPARE(importWindow()->outerWidth(), qMax(w.outer, 400));
        QCOMPARE(importUi().importButton->x(), w.importLeft);
        QCOMPARE(importUi().cancelButton->x(), w.cancelLeft);
      }
      importWindow()->resize(500, 100);
      QCOMPARE(importWindow()->outerHeight(), 200);
      const QRect panel = importUi().buttonPanel->geometry();
      QCOMPARE(panel, QRect(0, importWindow()->height() - 43, importWindow()->width(), 43));
      QCOMPARE(importUi().table->geometry(),
               QRect(0, 0, importWindow()->width(), importWindow()->height() - 43));

      QTest::keyClick(importUi().table, Qt::Key_Escape);
      QTest::keyClick(importWindow(), Qt::Key_Escape);
      QVERIFY(importWindow()->isVisible());

      guitest::importRows().setSelection(1, 3);
      importWindow()->move(30, 40);
      importWindow()->resize(480 - dw, 260 - dh);
      closedAt = importWindow()->geometry();
      importWindow()->close();  // as from the title bar
      QVERIFY(!importWindow()->isVisible());
    }));
    for (int r = 1; r <= 10; ++r) QCOMPARE(grid()->cell(3, r), mainText(r));

    QRect shownAt;
    int importLeft = -1;
    QVERIFY(importCommand(path, [&] {
      shownAt = importWindow()->geometry();
      importLeft = importUi().importButton->x();
      importUi().cancelButton->click();
    }));
    QCOMPARE(shownAt, closedAt);
    QCOMPARE(importLeft, 480 / 3 - 100);
    for (int r = 1; r <= 10; ++r) QCOMPARE(grid()->cell(3, r), mainText(r));
  }

  void importRows_data() {
    QTest::addColumn<int>("mainCount");
    QTest::addColumn<int>("importCount");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("copied");
    QTest::addColumn<QStringList>("captions");
    const QString c = "Import strings   - %1 strings imported...";
    QTest::newRow("rows 5 to 7") << 10 << 10 << 5 << 7 << 3 << QStringList();
    QTest::newRow("rows 1 to 250")
        << 300 << 300 << 1 << 250 << 250 << QStringList({c.arg(100), c.arg(200)});
    QTest::newRow("rows 5 to 250")
        << 300 << 300 << 5 << 250 << 246 << QStringList({c.arg(96), c.arg(196)});
    QTest::newRow("all past the open table") << 10 << 20 << 12 << 20 << 0 << QStringList();
    QTest::newRow("partly past the open table") << 10 << 20 << 8 << 15 << 3 << QStringList();
    QTest::newRow("caption counts only copied rows")
        << 100 << 110 << 95 << 105 << 6 << QStringList({c.arg(6)});
  }

  void importRows() {
    QFETCH(int, mainCount);
    QFETCH(int, importCount);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, copied);
    QFETCH(QStringList, captions);

    loadMain(mainCount);
    mainUi().statusBar->setPanelText(0, "before");
    QStringList seen;
    auto conn = connect(importWindow(), &QWidget::windowTitleChanged,
                        [&](const QString& title) { seen << title; });
    const bool shown = importRows(defFile(importCount, "i"), top, bottom);
    disconnect(conn);
    QVERIFY(shown);

    QCOMPARE(seen, captions);
    QCOMPARE(status(), std::to_string(copied) + " strings imported.");
    QVERIFY(!importWindow()->isVisible());
    for (int r = 1; r <= mainCount; ++r) {
      const bool replaced = r >= top && r <= bottom;
      QCOMPARE(grid()->cell(3, r), replaced ? importText(r) : mainText(r));
      QCOMPARE(grid()->cell(1, r), std::to_string(r));
    }
    QCOMPARE(grid()->rowCount(), mainCount + 1);
    QCOMPARE(mainWindow()->entryCount(), mainCount);
  }

  // The rows are chosen by keys as in a list: Home and End go to the first and the last row
  // (not the first and last column), with Shift they extend the choice from the current row.
  void keysChooseRows_data() {
    QTest::addColumn<QList<int>>("keys");  // key | modifiers, one after another
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    const int shift = int(Qt::ShiftModifier);
    QTest::newRow("Down, Shift+Down") << QList<int>{Qt::Key_Down, Qt::Key_Down | shift} << 2 << 3;
    QTest::newRow("End") << QList<int>{Qt::Key_End} << 8 << 8;
    QTest::newRow("End, Home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 1 << 1;
    QTest::newRow("Down, Shift+End") << QList<int>{Qt::Key_Down, Qt::Key_End | shift} << 2 << 8;
    QTest::newRow("End, Up, Shift+Home")
        << QList<int>{Qt::Key_End, Qt::Key_Up, Qt::Key_Home | shift} << 1 << 7;
  }
  void keysChooseRows() {
    QFETCH(QList<int>, keys);
    QFETCH(int, top);
    QFETCH(int, bottom);
    loadMain(10);
    QVERIFY(importCommand(defFile(8, "i"), [&] {
      QTableView* rows = importUi().table;
      // From the first row: the current row stays where the last import left it.
      guitest::importRows().setSelection(1, 1);
      for (int k : keys)
        QTest::keyClick(rows, Qt::Key(k & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(k & Qt::KeyboardModifierMask));
      importUi().importButton->click();
    }));
    for (int r = 1; r <= 10; ++r)
      QCOMPARE(grid()->cell(3, r), r >= top && r <= bottom ? importText(r) : mainText(r));
  }

  void cancelCopiesNothing() {
    loadMain(10);
    std::string before;
    QVERIFY(importCommand(defFile(10, "i"), [&] {
      before = status();  // as the import file's load left it
      guitest::importRows().setSelection(1, 10);
      importUi().cancelButton->click();
    }));
    QCOMPARE(status(), before);
    for (int r = 1; r <= 10; ++r) QCOMPARE(grid()->cell(3, r), mainText(r));
  }

  // The load fails: the error box shows and the import window doesn't.
  void failedLoadShowsNoWindow() {
    loadMain(10);
    int shows = 0;
    struct ShowCounter : QObject {
      int* count;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) ++*count;
        return false;
      }
    } counter;
    counter.count = &shows;
    importWindow()->installEventFilter(&counter);
    guitest::BoxRecorder boxes;
    const bool shown = importCommand(dir_.filePath("missing.def"), [] {});
    importWindow()->removeEventFilter(&counter);
    QVERIFY(!shown);
    QCOMPARE(shows, 0);
    QCOMPARE(boxes.texts(), QStringList({"File not found."}));
    QCOMPARE(boxes.captions(), QStringList({controls::Application::title()}));
    for (int r = 1; r <= 10; ++r) QCOMPARE(grid()->cell(3, r), mainText(r));
  }

  // When the import replaces the current row's text, the edit box shows the new text, so a
  // Validate keeps it; when it doesn't, the edit box is left alone.
  void editBoxFollowsTheImportedText_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("refreshed");
    QTest::newRow("current row imported") << 6 << true;
    QTest::newRow("current row not imported") << 2 << false;
  }

  void editBoxFollowsTheImportedText() {
    QFETCH(int, current);
    QFETCH(bool, refreshed);
    loadMain(10);
    grid()->setRow(9);
    grid()->setRow(current);
    QCOMPARE(mainUi().textEdit->text(), mainText(current));
    mainUi().textEdit->setText("typed");
    QVERIFY(importRows(defFile(10, "i"), 5, 7));
    QCOMPARE(mainUi().textEdit->text(), refreshed ? importText(current) : std::string("typed"));
    if (refreshed) {
      mainUi().validateButton->click();
      QCOMPARE(grid()->cell(3, current), importText(current));
    }
  }

  // An import that leaves the current row's text as it was leaves the edit box alone: on the
  // end-marker row no warning shows, and typing not yet validated is kept.
  void editBoxKeptWhenTheTextStaysTheSame_data() {
    QTest::addColumn<QString>("importPrefix");
    QTest::addColumn<bool>("endMarker");
    QTest::addColumn<int>("current");
    QTest::newRow("end-marker row") << "i" << true << 10;
    QTest::newRow("same texts") << "m" << false << 6;
  }

  void editBoxKeptWhenTheTextStaysTheSame() {
    QFETCH(QString, importPrefix);
    QFETCH(bool, endMarker);
    QFETCH(int, current);
    {
      guitest::BoxRecorder warnings;  // moving to the end-marker row and typing warn
      loadMain(10, endMarker);
      grid()->setRow(2);
      grid()->setRow(current);
      mainUi().textEdit->setText("typed");
    }
    const std::string before = grid()->cell(3, current);
    guitest::BoxRecorder boxes;
    QVERIFY(importRows(defFile(10, importPrefix.toStdString(), endMarker), 5, 10));
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(mainUi().textEdit->text(), std::string("typed"));
    QCOMPARE(grid()->cell(3, current), before);
    QCOMPARE(grid()->cell(3, 5), importPrefix.toStdString() + "5");
  }

  // Import leaves the undo snapshot and the Undo button alone; Undo still restores it.
  void undoUnaffected() {
    loadMain(10);
    grid()->setRow(9);
    grid()->setRow(4);
    mainUi().textEdit->setFocus();
    QTest::keyClick(mainUi().textEdit, Qt::Key_X);  // the first key takes the snapshot
    QCOMPARE(mainWindow()->undoSnapshot().row, 4);
    QCOMPARE(mainWindow()->undoSnapshot().text, mainText(4));
    QVERIFY(mainUi().undoButton->isEnabled());

    QVERIFY(importRows(defFile(10, "i"), 3, 5));
    QCOMPARE(grid()->cell(3, 4), importText(4));
    QCOMPARE(mainWindow()->undoSnapshot().row, 4);
    QCOMPARE(mainWindow()->undoSnapshot().text, mainText(4));
    QVERIFY(mainUi().undoButton->isEnabled());

    mainUi().undoButton->click();
    QCOMPARE(grid()->cell(3, 4), mainText(4));
    QCOMPARE(grid()->cell(3, 3), importText(3));
    QCOMPARE(grid()->cell(3, 5), importText(5));
  }

  // The window alone, copying into a grid of its own: what it copies, and what it reports.
  void worksAloneOnAGridOfItsOwn() {
    const deffile::CodePage codePage(1252);
    controls::StringGrid target(codePage);
    target.setRowCount(5);
    for (int r = 1; r <= 4; ++r) target.setCell(3, r, mainText(r));
    target.setRow(2);
    ImportWindow window(codePage, target.model(), target.selection());
    window.setEntryCount(3);  // row 4 is no entry: nothing goes there
    QSignalSpy imported(&window, &ImportWindow::rowsImported);
    guitest::ModalAnswerer answer([&window](QWidget* modal) {
      if (modal != &window) return false;
      guitest::importRows(&window).setSelection(2, 5);
      importUi(&window).importButton->click();
      return true;
    });
    deffile::NullProgress progress;
    window.importFrom(defFile(5, "i").toStdString(), progress);
    QCOMPARE(imported.count(), 1);
    QCOMPARE(imported[0][0].toInt(), 2);      // rows 2 and 3
    QCOMPARE(imported[0][1].toBool(), true);  // the current row's text changed
    QCOMPARE(target.cell(3, 1), mainText(1));
    QCOMPARE(target.cell(3, 2), importText(2));
    QCOMPARE(target.cell(3, 3), importText(3));
    QCOMPARE(target.cell(3, 4), mainText(4));
  }

  // Imported texts are the import table's bytes: rows that share one stay apart once edited,
  // keep their texts when the import table loads another file, and are saved as they show.
  void importedTextsShareTheirBytes() {
    loadMain(10);
    // Six entries of one text, and one that ends inside it ("text").
    const QString shared = dir_.filePath("shared-import.def");
    std::string bytes;
    const auto put = [&bytes](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    };
    put(7);
    put(0);
    for (int i = 0; i < 7; ++i) {
      put(static_cast<std::uint32_t>(i));
      put(64 + (i == 6 ? 7 : 0));
    }
    bytes += "shared text";
    bytes += '\0';
    {
      QFile file(shared);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    QVERIFY(importRows(shared, 1, 7));
    QCOMPARE(status(), std::string("7 strings imported."));
    for (int r = 1; r <= 6; ++r) QCOMPARE(grid()->text(r), std::string_view("shared text"));
    QCOMPARE(grid()->text(7), std::string_view("text"));
    QCOMPARE(grid()->text(3).data(), guitest::importRows().text(3).data());

    // An edit of one, through the edit box and Validate.
    grid()->setRow(3);
    mainUi().textEdit->setText("changed");
    mainUi().validateButton->click();
    QCOMPARE(grid()->cell(3, 3), std::string("changed"));
    for (int r : {1, 2, 4, 5, 6}) QCOMPARE(grid()->text(r), std::string_view("shared text"));

    // The import table loads another file, and the main table is saved and read back.
    QVERIFY(importRows(defFile(10, "i"), 9, 9));
    for (int r : {1, 2, 4, 5, 6}) QCOMPARE(grid()->text(r), std::string_view("shared text"));
    QCOMPARE(grid()->text(7), std::string_view("text"));
    const std::string saved = dir_.filePath("after-import.def").toStdString();
    deffile::NullProgress progress;
    deffile::saveToFile(saved, grid()->model().table(), mainWindow()->entryCount(), progress);
    deffile::MemoryTable back;
    deffile::loadDefFile(saved, back, progress);
    const std::vector<std::string> texts = {"shared text", "shared text", "changed", "shared text",
                                            "shared text", "shared text", "text",    mainText(8),
                                            importText(9), mainText(10)};
    for (int r = 1; r <= 10; ++r) QCOMPARE(back.cell(3, r), texts[static_cast<std::size_t>(r - 1)]);
  }
};

GUITEST_MAIN(ImportWindowTest)
#include "importwindow_test.moc"
