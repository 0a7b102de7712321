// The search window: its controls, the match rule, Search! with its continuation and wrap,
// New Search, F3 and the window's place.
#include "forms/searchwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <string>
#include <vector>

#include "controls/application.h"
#include "controls/buttons.h"
#include "controls/choices.h"
#include "controls/stringgrid.h"
#include "controls/textedits.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "forms/mainwindow.h"
#include "models/tablemodel.h"
#include "models/tableselection.h"
#include "support/guitest.h"
#include "support/modalwatchdog.h"

using guitest::mainUi;
using guitest::mainWindow;
using guitest::searchUi;
using guitest::searchWindow;
using guitest::startEditor;
using guitest::stopEditor;

namespace {

struct Entry {
  std::int32_t id;
  std::string text;
};

// Writes a definition file with these entries.
void writeDef(const QString& path, const std::vector<Entry>& entries) {
  deffile::MemoryTable table(static_cast<int>(entries.size()) + 1);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    table.setCell(1, static_cast<int>(i) + 1, std::to_string(entries[i].id));
    table.setCell(3, static_cast<int>(i) + 1, entries[i].text);
  }
  deffile::NullProgress progress;
  deffile::saveToFile(path.toStdString(), table, static_cast<std::int32_t>(entries.size()),
                      progress);
}

// Ten entries; texts start at 8 * 11 = 88, so the offsets are 88, 100, 106, 118, 119, 124,
// 129, 133, 139 and 143.
const std::vector<Entry> kTable = {
    {100, "Hello World"}, {12, "hello"}, {120, "HELLO there"}, {-1, ""},   {5, "Caf\xC9"},
    {6, "caf\xE9"},       {7, "abc"},    {8, "Hello"},         {9, "xyz"}, {10, "EndOfFile!"},
};

const char* const kNoMatch = "No matches found in the string table";

// The String Value rule, plainly: equal to the search text or holding it, where case doesn't
// count with A..Z lowered; an empty search text is held by no text.
bool plainlyMatches(std::string_view c, std::string_view s, bool whole, bool caseSensitive) {
  const auto folded = [caseSensitive](std::string_view text) {
    std::string out(text);
    if (!caseSensitive)
      for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
  };
  if (whole) return folded(c) == folded(s);
  return !s.empty() && folded(c).find(folded(s)) != std::string::npos;
}

}  // namespace

class SearchWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString mainPath_;

  controls::StringGrid* grid() { return mainUi().table; }

  void load(const QString& path) {
    guitest::BoxRecorder boxes;  // the end-marker row may become current
    guitest::openInEditor(path.toStdString());
  }

  // Sets the current row; a box the row raises (end marker) is answered.
  void goToRow(int row) {
    guitest::BoxRecorder boxes;
    grid()->setRow(row);
  }

  void setField(int index) {
    QRadioButton* b = searchUi().columnChoice->button(index);
    QVERIFY(b);
    b->click();
    QCOMPARE(searchUi().columnChoice->itemIndex(), index);
  }

  void setFrom(bool cursor) {
    searchUi().startChoice->button(cursor ? 1 : 0)->click();
    QCOMPARE(searchUi().startChoice->itemIndex(), cursor ? 1 : 0);
  }

  // A search about to start from `startRow` after a stop at row 0: the field, where from, and
  // the two boxes.
  void prepare(int startRow, int field, bool cursor, bool whole, bool caseSensitive) {
    goToRow(startRow);
    searchWindow()->setSearchRow(0);
    searchWindow()->setNewSearch(false);
    setField(field);
    setFrom(cursor);
    searchUi().wholeExpressionBox->setChecked(whole);
    searchUi().caseSensitiveBox->setChecked(caseSensitive);
  }

  // Presses Search! and returns the texts of the boxes it showed.
  QStringList search() {
    guitest::BoxRecorder boxes;
    searchUi().searchButton->click();
    return boxes.texts();
  }

 private slots:
  void initTestCase() {
    startEditor();
    mainWindow()->setSplashShown(true);  // no splash in these tests
    QVERIFY(searchWindow());
    QVERIFY(dir_.isValid());
    mainPath_ = dir_.filePath("main.def");
    writeDef(mainPath_, kTable);
    load(mainPath_);
    QCOMPARE(mainWindow()->entryCount(), 10);
  }

  void cleanupTestCase() { stopEditor(); }

  void windowAndControls() {
    QCOMPARE(searchWindow()->objectName(), QString("frmSearch"));
    QCOMPARE(searchWindow()->windowTitle(), QString("Searching in string table"));
    QCOMPARE(searchWindow()->windowType(), Qt::Tool);
    QCOMPARE(searchWindow()->size(), QSize(336, 231));
    QCOMPARE(searchWindow()->font().family(), QString("Times New Roman"));
    QCOMPARE(searchWindow()->font().pixelSize(), 13);
    QVERIFY(searchWindow()->font().bold());

    struct Place {
      QWidget* control;
      const char* name;
      QRect rect;
    };
    const Place places[] = {
        {searchUi().columnChoice, "RadioGroup1", {15, 10, 301, 101}},
        {searchUi().searchEdit, "Edit1", {125, 83, 171, 23}},
        {searchUi().startChoice, "RadioGroup2", {15, 115, 129, 58}},
        {searchUi().optionsFrame, "Bevel1", {142, 121, 174, 52}},
        {searchUi().wholeExpressionBox, "CheckBox1", {164, 132, 131, 17}},
        {searchUi().caseSensitiveBox, "CheckBox2", {164, 150, 97, 17}},
        {searchUi().searchButton, "SpeedButton4", {15, 183, 95, 40}},
        {searchUi().newSearchButton, "SpeedButton1", {115, 183, 116, 40}},
        {searchUi().exitButton, "SpeedButton2", {238, 183, 78, 40}},
    };
    for (const Place& p : places) {
      QCOMPARE(p.control->objectName(), QString(p.name));
      QCOMPARE(p.control->geometry(), p.rect);
    }

    QCOMPARE(searchUi().columnChoice->caption(), std::string("Search table for :"));
    QCOMPARE(searchUi().columnChoice->itemCount(), 4);
    QCOMPARE(searchUi().columnChoice->button(3)->text(), QString("String Value"));
    QCOMPARE(searchUi().columnChoice->itemIndex(), 3);
    QCOMPARE(searchUi().startChoice->caption(), std::string("Search from"));
    QCOMPARE(searchUi().startChoice->button(1)->text(), QString("cursor"));
    QCOMPARE(searchUi().startChoice->itemIndex(), 0);
    QCOMPARE(searchUi().wholeExpressionBox->caption(), std::string("Whole expression"));
    QCOMPARE(searchUi().caseSensitiveBox->caption(), std::string("Case sensitive"));
    QVERIFY(searchUi().wholeExpressionBox->isEnabled() &&
            !searchUi().wholeExpressionBox->isChecked());
    QVERIFY(searchUi().caseSensitiveBox->isEnabled() && !searchUi().caseSensitiveBox->isChecked());
    QCOMPARE(searchUi().searchEdit->text(), std::string());
    QCOMPARE(searchUi().searchButton->caption(), std::string("Search!"));
    QCOMPARE(searchUi().newSearchButton->caption(), std::string("New Search"));
    QCOMPARE(searchUi().exitButton->caption(), std::string("Exit"));
    for (auto* b : {searchUi().searchButton, searchUi().newSearchButton, searchUi().exitButton}) {
      QCOMPARE(b->focusPolicy(), Qt::NoFocus);
      QVERIFY(b->hasPicture());
    }
    QCOMPARE(searchWindow()->searchRow(), 0);
    QCOMPARE(searchWindow()->newSearch(), false);
  }

  // A check box takes a click anywhere on its width, past the end of its caption too.
  void checkBoxesTakeAClickOnTheirWholeWidth() {
    for (controls::CheckBox* box : {searchUi().wholeExpressionBox, searchUi().caseSensitiveBox}) {
      box->setChecked(false);
      for (int x : {2, box->width() / 2, box->width() - 2}) {
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(x, box->height() / 2));
        QVERIFY2(box->isChecked() != before,
                 qPrintable(QString("%1 at x %2").arg(box->objectName()).arg(x)));
      }
      box->setChecked(false);
    }
  }

  // The edit box moves beside the picked item; the boxes are usable for the text only.
  void pickingAFieldMovesTheEditBox() {
    for (int index : {0, 1, 2, 3}) {
      setField(index);
      QCOMPARE(searchUi().searchEdit->y(), index * 20 + 25);
      QCOMPARE(searchUi().searchEdit->x(), 125);
      QCOMPARE(searchUi().wholeExpressionBox->isEnabled(), index == 3);
      QCOMPARE(searchUi().caseSensitiveBox->isEnabled(), index == 3);
    }
  }

  void firstShownCentred() {
    QVERIFY(!searchWindow()->isVisible());
    searchWindow()->showOrBringToFront();
    QVERIFY(searchWindow()->isVisible());
    const QRect area = searchWindow()->screen()->availableGeometry();
    const QRect frame = searchWindow()->frameGeometry();
    QVERIFY(qAbs(frame.center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(frame.center().y() - area.center().y()) <= 1);
  }

  void focusOrder() {
    searchWindow()->showOrBringToFront();
    QVERIFY(QTest::qWaitForWindowActive(searchWindow()));
    setField(3);
    searchUi().columnChoice->button(3)->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 6; ++i) {
      order << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, QStringList({"RadioGroup13", "Edit1", "RadioGroup20", "CheckBox1", "CheckBox2",
                                 "RadioGroup13"}));
  }

  void matchRule_data() {
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("match");
    // Columns 0..2: exact, whatever the boxes say.
    QTest::newRow("id exact") << QByteArray("12") << QByteArray("12") << 1 << false << false
                              << true;
    QTest::newRow("id no substring")
        << QByteArray("120") << QByteArray("12") << 1 << false << false << false;
    QTest::newRow("id case ignored no")
        << QByteArray("AB") << QByteArray("ab") << 2 << true << false << false;
    QTest::newRow("number empty = empty")
        << QByteArray("") << QByteArray("") << 0 << false << false << true;
    // Column 3, whole expression.
    QTest::newRow("whole case") << QByteArray("Hello") << QByteArray("Hello") << 3 << true << true
                                << true;
    QTest::newRow("whole case differs")
        << QByteArray("Hello") << QByteArray("hello") << 3 << true << true << false;
    QTest::newRow("whole nocase") << QByteArray("Hello") << QByteArray("hELLO") << 3 << true
                                  << false << true;
    QTest::newRow("whole nocase part")
        << QByteArray("Hello there") << QByteArray("hello") << 3 << true << false << false;
    QTest::newRow("whole empty") << QByteArray("") << QByteArray("") << 3 << true << false << true;
    // Column 3, contains.
    QTest::newRow("contains case")
        << QByteArray("say Hello") << QByteArray("Hell") << 3 << false << true << true;
    QTest::newRow("contains case differs")
        << QByteArray("say Hello") << QByteArray("hell") << 3 << false << true << false;
    QTest::newRow("contains nocase")
        << QByteArray("say Hello") << QByteArray("HELL") << 3 << false << false << true;
    QTest::newRow("contains at end")
        << QByteArray("abcXYZ") << QByteArray("xyz") << 3 << false << false << true;
    QTest::newRow("longer text") << QByteArray("ab") << QByteArray("abc") << 3 << false << false
                                 << false;
    QTest::newRow("empty in nothing")
        << QByteArray("abc") << QByteArray("") << 3 << false << false << false;
    QTest::newRow("empty in empty")
        << QByteArray("") << QByteArray("") << 3 << false << true << false;
    // Only A..Z are lower-cased: accented letters and other bytes compare as they are.
    QTest::newRow("accent not folded")
        << QByteArray("caf\xE9") << QByteArray("CAF\xC9") << 3 << false << false << false;
    QTest::newRow("accent same byte")
        << QByteArray("CAF\xC9") << QByteArray("caf\xC9") << 3 << true << false << true;
    QTest::newRow("bracket vs brace")
        << QByteArray("[") << QByteArray("{") << 3 << true << false << false;
    QTest::newRow("at vs backquote")
        << QByteArray("@") << QByteArray("`") << 3 << false << false << false;
  }

  void matchRule() {
    QFETCH(QByteArray, cell);
    QFETCH(QByteArray, text);
    QFETCH(int, field);
    QFETCH(bool, whole);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, match);
    const std::string_view c(cell.constData(), static_cast<std::size_t>(cell.size()));
    const std::string_view s(text.constData(), static_cast<std::size_t>(text.size()));
    QCOMPARE(searchMatches(c, s, field, whole, caseSensitive), match);
  }

  // One Search! from a known state: "first line" after a stop at row 0, or "cursor".
  void searchOnce_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("cursor");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("startRow");  // the grid's current row before
    QTest::addColumn<int>("found");     // 0: no match
    QTest::addColumn<QByteArray>("editAfter");

    auto add = [](const char* name, int field, bool cursor, bool whole, bool cs,
                  const QByteArray& text, int start, int found, const QByteArray& after) {
      QTest::newRow(name) << field << cursor << whole << cs << text << start << found << after;
    };
    add("number 7 -> 0007", 0, false, false, false, "7", 9, 7, "0007");
    add("number 0003", 0, false, false, false, "0003", 9, 3, "0003");
    add("number 12345 kept", 0, false, false, false, "12345", 9, 0, "12345");
    add("number empty -> 0000", 0, false, false, false, "", 9, 0, "0000");
    add("id 12 not 120", 1, false, false, false, "12", 9, 2, "12");
    add("id 120", 1, false, false, false, "120", 9, 3, "120");
    add("id negative", 1, false, false, false, "-1", 9, 4, "-1");
    add("id no substring with boxes unchecked", 1, false, false, false, "2", 9, 0, "2");
    add("id exact with boxes checked", 1, false, true, true, "9", 1, 9, "9");
    add("pos 106", 2, false, false, false, "106", 9, 3, "106");
    add("pos 10 no substring", 2, false, false, false, "10", 9, 0, "10");
    add("text whole case", 3, false, true, true, "Hello", 9, 8, "Hello");
    add("text whole nocase", 3, false, true, false, "HELLO", 9, 2, "HELLO");
    add("text contains case", 3, false, false, true, "hello", 9, 2, "hello");
    add("text contains nocase", 3, false, false, false, "THERE", 9, 3, "THERE");
    add("text empty contained in nothing", 3, false, false, false, "", 9, 0, "");
    add("text empty contained in nothing (case)", 3, false, false, true, "", 9, 0, "");
    add("text empty whole matches empty", 3, false, true, true, "", 9, 4, "");
    add("text empty whole nocase", 3, false, true, false, "", 9, 4, "");
    add("accented lower", 3, false, false, false, "caf\xE9", 9, 6, "caf\xE9");
    add("accented upper", 3, false, false, false, "CAF\xC9", 9, 5, "CAF\xC9");
    add("accented, A-Z folded", 3, false, false, false, "CAF\xE9", 9, 6, "CAF\xE9");
    add("cursor after row 3", 3, true, false, false, "hello", 3, 8, "hello");
    add("cursor skips current row", 3, true, false, false, "World", 1, 0, "World");
    add("cursor on the last row", 3, true, false, false, "e", 10, 0, "e");
  }

  void searchOnce() {
    QFETCH(int, field);
    QFETCH(bool, cursor);
    QFETCH(bool, whole);
    QFETCH(bool, caseSensitive);
    QFETCH(QByteArray, text);
    QFETCH(int, startRow);
    QFETCH(int, found);
    QFETCH(QByteArray, editAfter);

    prepare(startRow, field, cursor, whole, caseSensitive);
    searchUi().searchEdit->setText(text.toStdString());
    {
      guitest::BoxRecorder boxes;  // the end-marker row warns at every change of the edit box
      mainUi().textEdit->setText("memo before");
    }

    const QStringList boxes = search();

    QCOMPARE(searchUi().searchEdit->text(), editAfter.toStdString());
    if (found) {
      QCOMPARE(boxes, QStringList());
      QCOMPARE(searchWindow()->searchRow(), found);
      QCOMPARE(grid()->row(), found);
      QCOMPARE(mainUi().textEdit->text(), grid()->cell(3, found));  // through the grid's click
    } else {
      QCOMPARE(boxes, QStringList({kNoMatch}));
      QCOMPARE(searchWindow()->searchRow(), mainWindow()->entryCount() + 1);
      QCOMPARE(grid()->row(), startRow);
      QCOMPARE(mainUi().textEdit->text(), std::string("memo before"));
    }
    QCOMPARE(searchWindow()->newSearch(), false);
  }

  // A character the code page lacks is in no cell: such a text finds nothing (its "?"
  // stand-in must not match the question marks of the table), and stays as typed.
  void textOutsideTheCodePageFindsNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<int>("found");  // 0: no match
    QTest::newRow("omega, contains") << QString::fromUtf8("Ω") << 3 << false << 0;
    QTest::newRow("omega, whole") << QString::fromUtf8("Ω") << 3 << true << 0;
    QTest::newRow("omega inside a text") << QString::fromUtf8("whΩt") << 3 << false << 0;
    QTest::newRow("emoji, whole") << QString::fromUtf8("😀") << 3 << true << 0;
    QTest::newRow("omega as a number") << QString::fromUtf8("Ω") << 0 << false << 0;
    QTest::newRow("a real question mark still matches") << "?" << 3 << true << 4;
    QTest::newRow("code-page letters still match") << QString::fromUtf8("café") << 3 << true << 6;
  }
  void textOutsideTheCodePageFindsNothing() {
    QFETCH(QString, typed);
    QFETCH(int, field);
    QFETCH(bool, whole);
    QFETCH(int, found);
    grid()->setCell(3, 4, "?");
    grid()->setCell(3, 7, "wh?t");
    grid()->setCell(0, 7, "000?");
    prepare(9, field, false, whole, false);
    static_cast<QLineEdit*>(searchUi().searchEdit)->setText(typed);
    const QStringList boxes = search();
    const QString shown = static_cast<QLineEdit*>(searchUi().searchEdit)->text();
    const int row = grid()->row();
    grid()->setCell(3, 4, "");
    grid()->setCell(3, 7, "abc");
    grid()->setCell(0, 7, "0007");
    if (found) {
      QCOMPARE(boxes, QStringList());
      QCOMPARE(row, found);
    } else {
      QCOMPARE(boxes, QStringList({kNoMatch}));
      QCOMPARE(searchWindow()->searchRow(), mainWindow()->entryCount() + 1);
      QCOMPARE(row, 9);
      QCOMPARE(shown, typed);
    }
  }

  // The edit box holds a search text of any length, past a line edit's default 32,767.
  void longSearchText() {
    std::string text(48000, 'w');
    text.back() = 'z';
    grid()->setCell(3, 4, text);
    prepare(9, 3, false, true, true);
    searchUi().searchEdit->setText(text);
    QCOMPARE(searchUi().searchEdit->text(), text);
    QTest::keyClick(searchUi().searchEdit, Qt::Key_End);
    QTest::keyClick(searchUi().searchEdit, Qt::Key_Backspace);
    QTest::keyClicks(searchUi().searchEdit, "z");
    QCOMPARE(searchUi().searchEdit->text(), text);
    const QStringList boxes = search();
    grid()->setCell(3, 4, "");
    QCOMPARE(boxes, QStringList());
    QCOMPARE(grid()->row(), 4);
  }

  // "first line": each search goes on after the last match; after the last match one search
  // finds nothing, and the next starts again from the top.
  void repeatedSearchWrapsAfterOneMiss() {
    goToRow(9);
    searchWindow()->setSearchRow(0);
    setField(3);
    setFrom(false);
    searchUi().wholeExpressionBox->setChecked(false);
    searchUi().caseSensitiveBox->setChecked(false);
    searchUi().searchEdit->setText("hello");
    QList<int> rows;
    QStringList allBoxes;
    for (int i = 0; i < 7; ++i) {
      const QStringList boxes = search();
      allBoxes << boxes;
      rows << (boxes.isEmpty() ? grid()->row() : 0);
    }
    QCOMPARE(rows, QList<int>({1, 2, 3, 8, 0, 1, 2}));
    QCOMPARE(allBoxes, QStringList({kNoMatch}));
  }

  // A match on the end-marker row fills the edit box from it, which raises the warning; the
  // next search finds the same row again (row 10 is the last, so it starts from the top), and
  // since it is current already nothing happens.
  void matchOnEndMarkerRow() {
    goToRow(9);
    searchWindow()->setSearchRow(0);
    setField(3);
    setFrom(false);
    searchUi().wholeExpressionBox->setChecked(false);
    searchUi().caseSensitiveBox->setChecked(false);
    searchUi().searchEdit->setText("endof");
    mainUi().textEdit->setText("");  // so that filling it is its one change
    {
      guitest::BoxRecorder boxes;
      searchUi().searchButton->click();
      QCOMPARE(boxes.texts(),
               QStringList({"Do not edit the \"End of File\" string, or the def file wont work "
                            "properly"}));
      QCOMPARE(boxes.captions(), QStringList({controls::Application::title()}));
    }
    QCOMPARE(grid()->row(), 10);
    QCOMPARE(mainUi().textEdit->text(), std::string("EndOfFile!"));
    {
      guitest::BoxRecorder boxes;
      mainUi().textEdit->setText("changed");
    }
    QCOMPARE(search(), QStringList());
    QCOMPARE(searchWindow()->searchRow(), 10);
    QCOMPARE(mainUi().textEdit->text(), std::string("changed"));
  }

  void newSearch_data() {
    QTest::addColumn<bool>("cursor");
    QTest::addColumn<int>("found");
    QTest::newRow("first line starts at row 1") << false << 1;
    QTest::newRow("cursor starts after the current row") << true << 8;
  }

  void newSearch() {
    QFETCH(bool, cursor);
    QFETCH(int, found);
    goToRow(3);
    searchWindow()->setSearchRow(3);  // the last search stopped at row 3
    setField(3);
    setFrom(cursor);
    searchUi().wholeExpressionBox->setChecked(false);
    searchUi().caseSensitiveBox->setChecked(false);
    searchUi().searchEdit->setText("hello");
    guitest::BoxRecorder boxes;
    searchUi().newSearchButton->click();
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(searchWindow()->searchRow(), found);
    QCOMPARE(grid()->row(), found);
    QCOMPARE(searchWindow()->newSearch(), false);
  }

  // F3 searches from any control of the window, with or without Shift, Ctrl or Alt, once per
  // press.
  void f3SearchesFromAnyControl() {
    goToRow(9);
    searchWindow()->setSearchRow(0);
    setField(3);
    setFrom(false);
    searchUi().wholeExpressionBox->setChecked(false);
    searchUi().caseSensitiveBox->setChecked(false);
    searchUi().searchEdit->setText("hello");
    struct Press {
      QWidget* target;
      Qt::KeyboardModifiers modifiers;
      int row;
      int boxes;
    };
    const Press presses[] = {
        {searchUi().searchEdit, Qt::NoModifier, 1, 0},
        {searchUi().searchEdit, Qt::ShiftModifier, 2, 0},
        {searchUi().searchEdit, Qt::ControlModifier, 3, 0},
        {searchUi().caseSensitiveBox, Qt::AltModifier, 8, 0},
        {searchUi().startChoice->button(0), Qt::NoModifier, 8, 1},  // no match: the box
        {searchWindow(), Qt::NoModifier, 1, 0},
    };
    for (const Press& p : presses) {
      guitest::BoxRecorder boxes;
      QTest::keyClick(p.target, Qt::Key_F3, p.modifiers);
      QCOMPARE(grid()->row(), p.row);
      QCOMPARE(boxes.texts().size(), p.boxes);
    }
    // Other keys search nothing.
    const int before = searchWindow()->searchRow();
    QTest::keyClick(searchUi().searchEdit, Qt::Key_F4);
    QCOMPARE(searchWindow()->searchRow(), before);
    QCOMPARE(searchUi().searchEdit->text(), std::string("hello"));
  }

  // Opening another file keeps where the last search stopped.
  void searchRowSurvivesAnOpen() {
    const QString bigger = dir_.filePath("bigger.def");
    std::vector<Entry> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back({i, i == 3 || i == 10 ? "hello" : "x"});
    writeDef(bigger, twelve);
    const QString smaller = dir_.filePath("smaller.def");
    writeDef(smaller, {{1, "x"}, {2, "hello"}, {3, "x"}, {4, "x"}, {5, "hello"}});

    goToRow(9);
    searchWindow()->setSearchRow(0);
    setField(3);
    setFrom(false);
    searchUi().wholeExpressionBox->setChecked(false);
    searchUi().caseSensitiveBox->setChecked(false);
    searchUi().searchEdit->setText("hello");
    QCOMPARE(search(), QStringList());
    QCOMPARE(searchWindow()->searchRow(), 1);
    QCOMPARE(search(), QStringList());
    QCOMPARE(search(), QStringList());
    QCOMPARE(search(), QStringList());
    QCOMPARE(searchWindow()->searchRow(), 8);

    load(bigger);
    QCOMPARE(mainWindow()->entryCount(), 12);
    QCOMPARE(search(), QStringList());
    QCOMPARE(searchWindow()->searchRow(), 10);  // goes on after row 8

    load(smaller);
    QCOMPARE(mainWindow()->entryCount(), 5);
    QCOMPARE(search(), QStringList());
    QCOMPARE(searchWindow()->searchRow(), 2);  // 10 is past the new table's end: from the top

    load(mainPath_);
    QCOMPARE(mainWindow()->entryCount(), 10);
  }

  // An entry number is searched as the grid shows it, of four digits at least: whatever its
  // length, a shorter text is padded with zeros in the edit box and finds that entry.
  void numberSearchPadsEveryShorterText() {
    const QString numbered = dir_.filePath("numbered.def");
    std::vector<Entry> entries;
    for (int i = 1; i <= 1234; ++i) entries.push_back({i, "x"});
    writeDef(numbered, entries);
    load(numbered);
    const struct {
      const char *typed, *shown;
      int found;  // 0: none
    } cases[] = {{"5", "0005", 5},      {"12", "0012", 12},     {"123", "0123", 123},
                 {"0123", "0123", 123}, {"1234", "1234", 1234}, {"00123", "00123", 0},
                 {"12345", "12345", 0}};
    for (const auto& c : cases) {
      prepare(1, 0, false, false, false);
      searchUi().searchEdit->setText(c.typed);
      const QStringList boxes = search();
      const std::string shown = searchUi().searchEdit->text();
      QVERIFY2(shown == c.shown, qPrintable(QString("%1 shows as %2").arg(c.typed, shown.c_str())));
      QVERIFY2(grid()->row() == (c.found ? c.found : 1) &&
                   boxes == (c.found ? QStringList() : QStringList({kNoMatch})),
               qPrintable(QString("%1 ends at row %2").arg(c.typed).arg(grid()->row())));
    }
    load(mainPath_);
    QCOMPARE(mainWindow()->entryCount(), 10);
  }

  // Entries that share a text or overlap (each ending at the same 0 byte as a longer one), in
  // no order of their offsets, and one edited since: repeated searches find, for every rule,
  // exactly the rows whose own text matches.
  void sharedAndOverlappingTextsMatchAsEachAlone_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("caseSensitive");
    QTest::newRow("hello") << QByteArray("hello") << false << false;
    QTest::newRow("HELLO, case") << QByteArray("HELLO") << false << true;
    QTest::newRow("HELLO, whole and case") << QByteArray("HELLO") << true << true;
    QTest::newRow("hello, whole") << QByteArray("hello") << true << false;
    QTest::newRow("needle") << QByteArray("needle") << false << false;
    QTest::newRow("NEEDLE, case") << QByteArray("NEEDLE") << false << true;
    QTest::newRow("accented") << QByteArray("CAF\xE9") << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
  }

  void sharedAndOverlappingTextsMatchAsEachAlone() {
    QFETCH(QByteArray, text);
    QFETCH(bool, whole);
    QFETCH(bool, caseSensitive);
    // The texts: "say Hello, hello and HELLO", "caf\xE9 CAF\xC9", and 100,000 bytes with
    // NEEDLE at 30,000 and needle near the end; 2,000 bytes with NEEDLE at 1,000, asked first
    // from inside it and then from before it; and texts of 70,000 bytes with NEEDLE at 1 to 5
    // bytes before the last 64 KiB.
    const std::string greeting = "say Hello, hello and HELLO";
    const std::string accents = "caf\xE9 CAF\xC9";
    std::string run(100000, 'x');
    run.replace(30000, 6, "NEEDLE");
    run.replace(99990, 6, "needle");
    std::string shortRun(2000, 'y');
    shortRun.replace(1000, 6, "NEEDLE");
    std::string area = greeting + '\0' + accents + '\0' + run + '\0';
    const std::uint32_t g = 0, a = static_cast<std::uint32_t>(greeting.size()) + 1;
    const std::uint32_t x = a + static_cast<std::uint32_t>(accents.size()) + 1;
    std::vector<std::uint32_t> offsets = {x + 50000, g,         g,     x,         x + 99995, a,
                                          g + 21,    x + 29000, g + 4, x + 30001, g};
    const auto y = static_cast<std::uint32_t>(area.size());
    area += shortRun + '\0';
    offsets.insert(offsets.end(), {y + 1003, y + 995});
    for (std::uint32_t before = 1; before <= 5; ++before) {
      std::string longText(70000, 'z');
      longText.replace(70000 - 65536 - before, 6, "NEEDLE");
      offsets.push_back(static_cast<std::uint32_t>(area.size()));
      area += longText + '\0';
    }
    std::string bytes;
    const auto put = [&bytes](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    };
    put(static_cast<std::uint32_t>(offsets.size()));
    put(0);
    const auto textArea = static_cast<std::uint32_t>(8 * (offsets.size() + 1));
    for (std::uint32_t at : offsets) {
      put(7);
      put(textArea + at);
    }
    bytes += area;
    const QString path = dir_.filePath("shared.def");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    load(path);
    const int count = mainWindow()->entryCount();
    QCOMPARE(count, static_cast<int>(offsets.size()));
    grid()->setCell(3, count, "edited: Hello NEEDLE");

    std::vector<int> expected;
    const std::string s = text.toStdString();
    for (int r = 1; r <= count; ++r)
      if (plainlyMatches(grid()->text(r), s, whole, caseSensitive)) expected.push_back(r);
    prepare(1, 3, false, whole, caseSensitive);
    searchUi().searchEdit->setText(s);
    // Search! goes on from the row found, and after the last row starts again from the first.
    std::vector<int> found;
    while (search().isEmpty()) {
      const int row = searchWindow()->searchRow();
      if (!found.empty() && row <= found.back()) break;
      found.push_back(row);
    }
    QCOMPARE(found, expected);
    load(mainPath_);
  }

  // Exit hides the window and keeps the state; it is shown again where it was.
  void exitAndShowAgain() {
    searchWindow()->showOrBringToFront();
    searchWindow()->move(40, 50);
    const QPoint placed = searchWindow()->pos();
    searchWindow()->setSearchRow(7);
    searchWindow()->setNewSearch(true);
    searchUi().exitButton->click();
    QVERIFY(!searchWindow()->isVisible());
    QCOMPARE(searchWindow()->searchRow(), 7);
    QCOMPARE(searchWindow()->newSearch(), true);
    searchWindow()->setNewSearch(false);

    searchWindow()->showOrBringToFront();
    QVERIFY(searchWindow()->isVisible());
    QCOMPARE(searchWindow()->pos(), placed);
    searchWindow()->showOrBringToFront();  // showing already: stays where it is
    QCOMPARE(searchWindow()->pos(), placed);
  }

  // The window alone, on a grid of its own: it searches the entries it is told of, and says
  // when it closes with the keyboard so that the keyboard can go back.
  void worksAloneOnAGridOfItsOwn() {
    const deffile::CodePage codePage(1252);
    controls::StringGrid grid(codePage);
    grid.setRowCount(5);
    const char* texts[] = {"alpha", "beta", "gamma", "gamma too"};
    for (int r = 1; r <= 4; ++r) grid.setCell(3, r, texts[r - 1]);
    SearchWindow window(codePage, grid.model(), grid.selection());
    window.setEntryCount(3);  // row 4 is no entry
    QSignalSpy closed(&window, &SearchWindow::closedWhileActive);
    window.showOrBringToFront();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    searchUi(&window).searchEdit->setText("gamma");
    searchUi(&window).searchButton->click();
    QCOMPARE(grid.row(), 3);
    {
      guitest::BoxRecorder boxes;
      searchUi(&window).searchEdit->setText("too");  // in row 4 alone
      searchUi(&window).searchButton->click();
      QCOMPARE(boxes.texts(), QStringList{kNoMatch});
    }
    QCOMPARE(grid.row(), 3);
    QVERIFY(QTest::qWaitForWindowActive(&window));  // back from the box
    window.close();
    QCOMPARE(closed.count(), 1);
  }

  // No grid at all: the window finds in a table model and moves the current row of its
  // selection, which is all it knows of the table.
  void worksOnAModelAndItsSelection() {
    const deffile::CodePage codePage(1252);
    models::TableModel model(codePage);
    models::TableSelection selection(&model, 3);
    model.table().setRowCount(5);
    const char* texts[] = {"alpha", "beta", "gamma", "delta"};
    for (int r = 1; r <= 4; ++r) model.table().setCell(3, r, texts[r - 1]);
    SearchWindow window(codePage, model, selection);
    window.setEntryCount(4);
    window.showOrBringToFront();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy moved(&selection, &QItemSelectionModel::currentChanged);
    searchUi(&window).searchEdit->setText("ta");
    searchUi(&window).searchButton->click();
    QCOMPARE(selection.currentRow(), 2);
    searchUi(&window).searchButton->click();  // on from there
    QCOMPARE(selection.currentRow(), 4);
    QCOMPARE(moved.count(), 2);
    QCOMPARE(selection.currentCol(), 3);
    window.close();
  }
};

GUITEST_MAIN(SearchWindowTest)
#include "searchwindow_test.moc"
