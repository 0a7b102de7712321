// The controls the windows are built from, on their own: the edit box's bytes, line breaks and
// events, the gauge, the status bar's panels, radio groups from the keyboard, menu check marks,
// flat buttons, timers, and the file dialogs: their filters and the names they take.
#include <QApplication>
#include <QClipboard>
#include <QRadioButton>
#include <QTextBlock>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "controls/application.h"
#include "controls/buttons.h"
#include "controls/choices.h"
#include "controls/filedialogs.h"
#include "controls/statusbar.h"
#include "controls/stringgrid.h"
#include "controls/textedits.h"
#include "controls/timer.h"
#include "deffile/codepage.h"
#include "deffile/errors.h"
#include "support/guitest.h"
#include "support/modalwatchdog.h"
#include "textpieces.h"

using namespace controls;

class ControlsTest : public QObject {
  Q_OBJECT

 private:
  std::vector<std::string> errors_;
  // Windows-1252, in which byte 0xE9 is é. As a member it outlives every Memo the tests build on
  // it.
  const deffile::CodePage western_{1252};

 private slots:
  void init() {
    errors_.clear();
    Application::instance()->setErrorHandler(
        [this](const std::string& text) { errors_.push_back(text); });
  }
  void cleanup() { Application::instance()->setErrorHandler(nullptr); }

  void memoTextIsBytesWithCrLf_data() {
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<QByteArray>("get");
    QTest::addColumn<int>("lines");
    QTest::newRow("one line") << QByteArray("abc") << QByteArray("abc") << 1;
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArray("a\r\nb") << 2;
    QTest::newRow("LF alone") << QByteArray("a\nb") << QByteArray("a\r\nb") << 2;
    QTest::newRow("CR alone") << QByteArray("a\rb") << QByteArray("a\r\nb") << 2;
    QTest::newRow("trailing break") << QByteArray("a\r\n") << QByteArray("a\r\n") << 2;
    QTest::newRow("code page bytes")
        << QByteArray("caf\xE9 \x80 \x81 \xA0.") << QByteArray("caf\xE9 \x80 \x81 \xA0.") << 1;
    QTest::newRow("empty") << QByteArray() << QByteArray() << 0;
    // Longer than a piece of the document (see textpieces.h), no-break spaces in it.
    QByteArray longLine;
    while (longLine.size() < 100000)
      longLine +=
          "word\xA0"
          "and word, ";
    QTest::newRow("a long line between two") << "first\r\n" + longLine + "\r\nlast"
                                             << "first\r\n" + longLine + "\r\nlast" << 3;
    QTest::newRow("long lines, one empty between them")
        << longLine + "\n\n" + longLine << longLine + "\r\n\r\n" + longLine << 3;
  }
  void memoTextIsBytesWithCrLf() {
    QFETCH(QByteArray, set);
    QFETCH(QByteArray, get);
    QFETCH(int, lines);
    Memo memo(western_);
    memo.setText(set.toStdString());
    QCOMPARE(QByteArray::fromStdString(memo.text()), get);
    QCOMPARE(memo.lineCount(), lines);
  }

  // A letter and its combining marks, as macOS and some web pages give them, go in as the letter
  // the code page has (windows-1258 then writes the marks it needs), whether pasted into the
  // edit box, typed into the search text or into a cell in place. What the code page holds as it
  // is stays as it is, marks in their order included.
  void typedTextGoesInComposed_data() {
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("1252 Café") << 1252 << QString("Cafe\u0301") << QByteArray("Caf\xE9");
    QTest::newRow("1252 Ångström sign")
        << 1252 << QString("\u212Bngstr\u00F6m") << QByteArray("\xC5ngstr\xF6m");
    QTest::newRow("1250 čas, Žár") << 1250 << QString("c\u030Cas, Z\u030Ca\u0301r")
                                   << QByteArray(
                                          "\xE8"
                                          "as, \x8E\xE1r");
    QTest::newRow("1258 Tiếng Việt") << 1258 << QString("Tie\u0302\u0301ng Vie\u0323\u0302t")
                                     << QByteArray("Ti\xEA\xECng Vi\xEA\xF2t");
    QTest::newRow("1258 e and its mark, held as they are")
        << 1258 << QString("e\u0301") << QByteArray("e\xEC");
    QTest::newRow("1255 marks in their order")
        << 1255 << QString("\u05D1\u05BC\u05B7") << QByteArray("\xE1\xCC\xC7");
    QTest::newRow("949 jamo") << 949 << QString("\u1100\u1161") << QByteArray("\xB0\xA1");
    // Ω and the accent compose to Ώ, which windows-1252 lacks too.
    QTest::newRow("1252 composed, still lacking")
        << 1252 << QString("\u03A9\u0301") << QByteArray("?");
  }
  void typedTextGoesInComposed() {
    QFETCH(int, codePage);
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    const deffile::CodePage page(codePage);
    const std::string expected = bytes.toStdString();

    Memo memo(page);
    QApplication::clipboard()->setText(typed);
    memo.paste();
    QCOMPARE(memo.toPlainText(), typed);  // shown as pasted
    QCOMPARE(memo.text(), expected);

    Edit edit(page);
    guitest::typeText(&edit, typed);
    QCOMPARE(edit.text(), expected);
    QCOMPARE(edit.fitsCodePage(), !bytes.contains('?'));

    StringGrid grid(page);
    grid.resize(400, 200);
    grid.setRowCount(2);
    grid.setFixedCols(0);
    grid.setEditingEnabled(true);
    grid.setColWidth(3, 200);
    grid.show();
    grid.setCol(3);
    grid.showEditor();
    QVERIFY(grid.inplaceEditor());
    guitest::typeText(grid.inplaceEditor(), typed);
    QCOMPARE(grid.cell(3, 1), expected);
    QCOMPARE(grid.inplaceEditor()->text(), typed);
  }

  // Each paragraph of the edit box runs in its own direction: a Hebrew or Arabic one from the
  // right edge, a Latin one from the left, whichever comes first.
  void memoLaysOutEachParagraphInItsDirection() {
    const deffile::CodePage hebrew(1255);
    Memo memo(hebrew);
    memo.resize(400, 120);
    memo.show();
    memo.setText(hebrew.fromUtf8("שלום עולם\r\nHello\r\nשלום, Hello"));
    const auto startOfLine = [&](int block) {
      QTextCursor cursor(memo.document()->findBlockByNumber(block));
      memo.setTextCursor(cursor);
      return memo.cursorRect().x();
    };
    const int middle = memo.viewport()->width() / 2;
    QVERIFY(startOfLine(0) > middle);
    QVERIFY(startOfLine(1) < middle);
    QVERIFY(startOfLine(2) > middle);
    // Typing a new paragraph takes its direction from its first letter too.
    memo.moveCursor(QTextCursor::End);
    guitest::typeText(&memo, "\nעולם");
    QVERIFY(startOfLine(3) > middle);

    // A Latin paragraph that wraps keeps its ragged right edge: it shows as with the plain
    // left alignment of a text box.
    memo.setText("The quick brown fox jumps over the lazy dog, then naps in the warm sun.");
    Memo plain(hebrew);
    plain.resize(memo.size());
    QTextOption option = plain.document()->defaultTextOption();
    option.setAlignment(Qt::AlignLeft);
    plain.document()->setDefaultTextOption(option);
    plain.setText(memo.text());
    plain.show();
    QVERIFY(memo.document()->firstBlock().layout()->lineCount() > 1);
    QCOMPARE(memo.grab().toImage(), plain.grab().toImage());
  }

  void memoChangeOnlyOnARealChange() {
    Memo memo(western_);
    int changes = 0;
    memo.onChange = [&] { ++changes; };
    memo.setText("abc");
    QCOMPARE(changes, 1);
    memo.setText("abc");  // what it holds already
    QCOMPARE(changes, 1);
    memo.setText("abc\r\n");
    QCOMPARE(changes, 2);
    memo.clear();
    QCOMPARE(changes, 3);
    memo.clear();
    QCOMPARE(changes, 3);
    memo.setLine(0, "first");  // on an empty box: becomes its text
    QCOMPARE(memo.text(), std::string("first"));
    QCOMPARE(changes, 4);
    // Index 1 is one past the only line, so the text is appended; the break inside it makes two
    // lines out of one call, counted as a single change.
    memo.setLine(1, "second\r\nthird");
    QCOMPARE(memo.lines(), (std::vector<std::string>{"first", "second", "third"}));
    // The line already reads "first", so the count stays at the 5 reached by the append above.
    memo.setLine(0, "first");
    QCOMPARE(changes, 5);
    memo.show();
    memo.setFocus();
    QTest::keyClicks(&memo, "x");
    QCOMPARE(changes, 6);
    QTest::keyClick(&memo, Qt::Key_Left);  // moves the cursor only
    QCOMPARE(changes, 6);
  }

  // A long line is held in pieces, but edits as one line: the join between two pieces is no
  // character for the keys, a copy or the text, and a line break typed or pasted into a piece
  // is a line break; an edit is undone whole, its pieces with it. Each case puts the cursor at
  // the first join, on its side before it (the end of the first piece) or after it, and types
  // there.
  void memoLongLineEditsAsOneLine() {
    std::string line;
    while (line.size() < 40000) line += "word and word, ";
    Memo memo(western_);
    memo.resize(300, 70);
    memo.show();
    memo.setFocus();
    memo.setText(line);
    QTextDocument& document = *memo.document();
    QVERIFY(document.blockCount() > 1);
    QVERIFY(textpieces::joinsPrevious(document.begin().next()));
    const std::size_t join = static_cast<std::size_t>(document.begin().length() - 1);
    const auto at = [&](std::string s, std::size_t pos, const std::string& what) {
      return s.insert(pos, what);
    };
    const struct Case {
      const char* name;
      bool afterJoin;
      std::function<void()> keys;
      std::string text;
      bool oneEdit = true;
    } cases[] = {
        {"Backspace after the join", true, [&] { QTest::keyClick(&memo, Qt::Key_Backspace); },
         std::string(line).erase(join - 1, 1)},
        {"Delete before the join", false, [&] { QTest::keyClick(&memo, Qt::Key_Delete); },
         std::string(line).erase(join, 1)},
        {"Right over the join", false,
         [&] {
           QTest::keyClick(&memo, Qt::Key_Right);
           QTest::keyClicks(&memo, "X");
         },
         at(line, join + 1, "X")},
        {"Left over the join", true,
         [&] {
           QTest::keyClick(&memo, Qt::Key_Left);
           QTest::keyClicks(&memo, "X");
         },
         at(line, join - 1, "X")},
        {"Return after the join, then more typing", true,
         [&] {
           QTest::keyClick(&memo, Qt::Key_Return);
           QTest::keyClicks(&memo, "X");
           QTest::keyClick(&memo, Qt::Key_Backspace);
           QTest::keyClicks(&memo, "Y");
         },
         at(line, join, "\r\nY"), false},
        {"a line break pasted before the join", false,
         [&] {
           QApplication::clipboard()->setText("A\nB");
           memo.paste();
         },
         at(line, join, "A\r\nB")},
        {"a long line pasted before the join", false,
         [&] {
           QApplication::clipboard()->setText(QString::fromStdString(line));
           memo.paste();
         },
         at(line, join, line)},
        {"the pieces' text selected, cut and typed again", false,
         [&] {
           QTextCursor c = memo.textCursor();
           c.setPosition(0);
           c.setPosition(static_cast<int>(join) + 1, QTextCursor::KeepAnchor);
           memo.setTextCursor(c);
           memo.cut();
           QCOMPARE(QApplication::clipboard()->text().toStdString(), line.substr(0, join));
           QTest::keyClicks(&memo, "X");
         },
         "X" + line.substr(join), false},
    };
    for (const Case& c : cases) {
      memo.setText(line);
      QTextCursor cursor = memo.textCursor();
      cursor.setPosition(static_cast<int>(join) + (c.afterJoin ? 1 : 0));
      memo.setTextCursor(cursor);
      c.keys();
      QVERIFY2(memo.text() == c.text, c.name);
      // However it was edited, no piece grows much past its length, and none is empty.
      for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        QVERIFY2(b.length() - 1 <= 2 * textpieces::kPieceLength, c.name);
        QVERIFY2(!textpieces::joinsPrevious(b) || b.length() > 1, c.name);
      }
      if (c.oneEdit) {
        memo.undo();
        QVERIFY2(memo.text() == line, c.name);
      }
    }
    // A copy across the join takes the characters on both sides of it, and nothing between.
    memo.setText(line);
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(static_cast<int>(join) - 2);
    cursor.setPosition(static_cast<int>(join) + 3, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    memo.copy();
    QCOMPARE(QApplication::clipboard()->text().toStdString(), line.substr(join - 2, 4));
  }

  void memoKeyDownComesBeforeTheKeyTakesEffect() {
    Memo memo(western_);
    memo.show();
    memo.setFocus();
    std::vector<std::pair<Qt::Key, std::string>> seen;
    // Records the text as the handler sees it, which proves the order: Return finds "a" without
    // its break, and Down finds the break in place.
    memo.onKeyDown = [&](Qt::Key key) { seen.emplace_back(key, memo.text()); };
    QTest::keyClick(&memo, Qt::Key_A);
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClick(&memo, Qt::Key_Down);
    QTest::keyClick(&memo, Qt::Key_F3);
    QCOMPARE(seen.size(), std::size_t(4));
    QCOMPARE(seen[0], std::make_pair(Qt::Key_A, std::string()));
    QCOMPARE(seen[1], std::make_pair(Qt::Key_Return, std::string("a")));
    QCOMPARE(seen[2], std::make_pair(Qt::Key_Down, std::string("a\r\n")));
    QCOMPARE(seen[3].first, Qt::Key_F3);
    QCOMPARE(memo.text(), std::string("a\r\n"));
    // A handler that fails shows its error and the key still goes in.
    memo.onKeyDown = [](Qt::Key) { throw deffile::EGridError(); };
    QTest::keyClick(&memo, Qt::Key_B);
    QCOMPARE(errors_, std::vector<std::string>{"Grid index out of range."});
    QCOMPARE(memo.text(), std::string("a\r\nb"));
  }

  // It wraps at word boundaries, and inside a word only where the word is longer than a line.
  // A text with a word of more than a thousand characters (which word wrapping would lay out in
  // time growing with the square of its length) wraps anywhere. Either way it holds the text
  // exactly, and each text set is one change.
  void memoWrapsAndShowsNoScrollBars() {
    Memo memo(western_);
    memo.resize(200, 70);
    QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    // 46 bytes a line, so 6,522 lines and 300,012 bytes. The text is long but its words are short,
    // which must keep wrapping by words.
    std::string words;
    while (words.size() < 300000) words += "The quick brown fox jumps over the lazy dog.\r\n";
    const auto byWords = QTextOption::WrapAtWordBoundaryOrAnywhere;
    // The order matters too: the rows after the long word expect wrapping by words again, so the
    // mode has to be chosen afresh for each text and not stay switched.
    const struct {
      std::string text;
      QTextOption::WrapMode wrap;
    } texts[] = {
        {words, byWords},
        {"before\r\n" + std::string(300000, 'x') + " and after", QTextOption::WrapAnywhere},
        {std::string(1000, 'y') + " z", byWords},
        {"short", byWords},
    };
    int changes = 0;
    memo.onChange = [&changes] { ++changes; };
    for (const auto& [text, wrap] : texts) {
      memo.setText(text);
      QCOMPARE(memo.text(), text);
      QCOMPARE(memo.wordWrapMode(), wrap);
    }
    // Four different texts, four changes: switching the wrap mode must not raise onChange as well.
    QCOMPARE(changes, 4);

    // Typing the thousand-and-first character of a word, or pasting a long one, turns to
    // wrapping anywhere.
    memo.setText(std::string(1000, 'y'));
    QCOMPARE(memo.wordWrapMode(), byWords);
    QTest::keyClick(&memo, Qt::Key_End);
    QTest::keyClick(&memo, Qt::Key_Y);
    QCOMPARE(memo.text(), std::string(1001, 'y'));
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAnywhere);
    memo.setText("short");
    QCOMPARE(memo.wordWrapMode(), byWords);
    QApplication::clipboard()->setText(QString(5000, 'p'));
    memo.paste();
    // 5 characters of "short" and 5,000 pasted. They form one word wherever the cursor stands, so
    // its position doesn't matter.
    QCOMPARE(memo.text().size(), std::size_t(5005));
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAnywhere);
  }

  void gaugeClampsAndPaintsFromTheLeft() {
    Gauge gauge;
    gauge.resize(200, 20);
    // Values outside 0 to 100 are pulled to the nearer end: -5 reads back as 0 and 250 as 100.
    for (auto [in, out] : {std::pair{-5, 0}, {0, 0}, {40, 40}, {100, 100}, {250, 100}}) {
      gauge.setProgress(in);
      QCOMPARE(gauge.progress(), out);
    }
    gauge.setProgress(40);
    QCOMPARE(gauge.text(), QString("40%"));
    const QImage img = gauge.grab().toImage();
    const QColor navy(0, 0, 128);
    QCOMPARE(img.pixelColor(10, 3), navy);                // filled part
    QCOMPARE(img.pixelColor(190, 3), QColor(Qt::white));  // the rest
    QCOMPARE(img.pixelColor(0, 10), QColor(Qt::black));   // single-line border
    // Inside the one-pixel borders 198 pixels are left, and 198 * 40 / 100 is 79 in whole numbers,
    // so this samples x = 81, just past the filled part.
    QCOMPARE(img.pixelColor(1 + 198 * 40 / 100 + 1, 3), QColor(Qt::white));
  }

  void statusBarPanels() {
    StatusBar bar;
    bar.resize(572, 19);
    bar.addPanel(150, Qt::AlignLeft, "left");
    bar.addPanel(50, Qt::AlignHCenter);
    bar.addPanel(80, Qt::AlignHCenter);
    bar.setPanelText(1, "caf\xE9");
    QCOMPARE(bar.panelText(0), std::string("left"));
    QCOMPARE(bar.panelText(1), std::string("caf\xE9"));
    // Widening a panel moves those after it: the third now starts at 150 + 332 = 482.
    bar.setPanelWidth(1, 332);
    QCOMPARE(bar.panelRect(0).left(), 0);
    QCOMPARE(bar.panelRect(1).left(), 150);
    QCOMPARE(bar.panelRect(2).left(), 482);
    // With its own width of 80 it would end at x = 561; it reaches 569 instead, since QRect's
    // right() is the last pixel inside.
    QCOMPARE(bar.panelRect(2).right(), 572 - 3);  // the last panel takes what is left
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, bar.panelText(3));
  }

  void radioGroupIsOneStopAndFollowsTheArrows() {
    QWidget window;
    RadioGroup group(&window);
    group.setCaption("Search from");
    group.setItems({"first line", "cursor", "third"});
    group.setItemIndex(0);
    group.resize(129, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    group.onClick = [&] { ++clicks; };
    // Only the selected item takes the focus.
    QCOMPARE(group.button(0)->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(group.button(1)->focusPolicy(), Qt::NoFocus);
    group.button(0)->setFocus();
    QTest::keyClick(group.button(0), Qt::Key_Down);
    QCOMPARE(group.itemIndex(), 1);
    QVERIFY(group.button(1)->isChecked());
    // The tab stop moves with the selection, so the next key goes to button 1.
    QCOMPARE(group.button(1)->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(clicks, 1);
    QTest::keyClick(group.button(1), Qt::Key_Up);
    QCOMPARE(group.itemIndex(), 0);
    QCOMPARE(clicks, 2);
    // Near the left edge, on the round mark: a QRadioButton takes clicks on its mark and label,
    // not on all of its area.
    QTest::mouseClick(group.button(2), Qt::LeftButton, {},
                      QPoint(6, group.button(2)->height() / 2));
    QCOMPARE(group.itemIndex(), 2);
    QCOMPARE(clicks, 3);
    group.setItemIndex(1);  // from the program: no event
    QCOMPARE(clicks, 3);
    QVERIFY(group.button(1)->isChecked() && !group.button(2)->isChecked());
  }

  void menuItemCheckMarkIsTheHandlersToSet() {
    PopupMenu menu;
    MenuItem* item = menu.addItem("Item1", "Show", true);
    int clicks = 0;
    item->onClick = [&] { ++clicks; };
    item->action()->trigger();
    QCOMPARE(clicks, 1);
    // A checkable QAction flips its mark when triggered, so the item must undo that, and both the
    // item and its action must still read checked.
    QVERIFY(item->checked());  // the handler didn't flip it
    QVERIFY(item->action()->isChecked());
    // The handler must see the mark from before the click: were it already flipped, this would set
    // it back to checked and the test below would fail.
    item->onClick = [&] { item->setChecked(!item->checked()); };
    item->click();
    QVERIFY(!item->checked());
    QVERIFY(!item->action()->isChecked());
  }

  void speedButtonClicksOnlyWhenEnabledAndGuardsItsHandler() {
    SpeedButton button;
    button.resize(45, 40);
    button.setPicture(":/no/such/picture.png");  // missing: shows nothing, no harm
    QVERIFY(!button.hasPicture());
    button.setHint("Hint");
    QCOMPARE(button.toolTip(), QString("Hint"));
    int clicks = 0;
    button.onClick = [&] {
      ++clicks;
      // Code 2 is "File not found"; the exception must end in the hook and not escape through Qt's
      // event handling.
      throw deffile::EInOutError(2);
    };
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QCOMPARE(errors_, std::vector<std::string>{"File not found."});
    button.setEnabled(false);
    // Disabled, the button ignores a click from the program as well as one from the mouse.
    button.click();
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    button.grab();  // paints disabled without a picture
  }

  void timerFiresGuarded() {
    Timer timer(nullptr, 10, false);
    int ticks = 0;
    timer.onTimer = [&] {
      // Fails on the second tick only, so reaching a third shows that the timer keeps running
      // after a handler's error.
      if (++ticks == 2) throw std::runtime_error("tick");
    };
    // Five intervals of 10 ms pass without a tick, as the timer was made disabled.
    QTest::qWait(50);
    QCOMPARE(ticks, 0);
    timer.setEnabled(true);
    QTRY_VERIFY(ticks >= 3);
    timer.setEnabled(false);
    const int stopped = ticks;
    QTest::qWait(50);
    QCOMPARE(ticks, stopped);
    // The full stop isn't in the exception's text; it is added on the way to the hook.
    QCOMPARE(errors_, std::vector<std::string>{"tick."});
  }

  void fileDialogFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("qt");
    QTest::newRow("the editor's") << "Karvo .def files (*.def)|*.def|All files (*.*)|*.*"
                                  << QStringList{"Karvo .def files (*.def)", "All files (*)"};
    QTest::newRow("no patterns shown")
        << "Pictures|*.png;*.jpg" << QStringList{"Pictures (*.png *.jpg)"};
    QTest::newRow("odd end ignored")
        << "Text (*.txt)|*.txt|Dangling" << QStringList{"Text (*.txt)"};
  }
  void fileDialogFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, qt);
    DesktopFileChooser desktop;
    OpenDialog dialog(desktop);
    dialog.setFilter(filter.toStdString());
    QCOMPARE(dialog.qtFilters(), qt);
  }

  // What a dialog gave is finished where the dialog did not finish it itself: a save dialog's
  // name without an extension gets the default one, and the user is asked before that replaces
  // a file. A name the dialog finished (Qt's own, Windows') and an open dialog's are taken as
  // they are, without a question.
  void fileDialogsFinishWhatTheDialogLeft_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("press");  // the answer to the question, if one is asked
    QTest::addColumn<QString>("taken");  // empty: cancelled
    QTest::addColumn<int>("questions");
    QTest::newRow("save, left, new name") << true << false << "fresh"
                                          << ""
                                          << "fresh.def" << 0;
    QTest::newRow("save, left, replacing: Yes") << true << false << "taken"
                                                << "&Yes"
                                                << "taken.def" << 1;
    QTest::newRow("save, left, replacing: No") << true << false << "taken"
                                               << "&No"
                                               << "" << 1;
    QTest::newRow("save, left, with an extension") << true << false << "taken.txt"
                                                   << ""
                                                   << "taken.txt" << 0;
    QTest::newRow("save, finished") << true << true << "taken"
                                    << ""
                                    << "taken" << 0;
    QTest::newRow("open") << false << false << "taken"
                          << ""
                          << "taken" << 0;
  }
  void fileDialogsFinishWhatTheDialogLeft() {
    QFETCH(bool, save);
    QFETCH(bool, finished);
    QFETCH(QString, given);
    QFETCH(QString, press);
    QFETCH(QString, taken);
    QFETCH(int, questions);
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    for (const char* name : {"taken", "taken.def", "taken.txt"})
      guitest::writeDefFile(folder + name, {{1, "x"}});
    struct Chooser : FileChooser {
      FileChoice answer;
      std::optional<FileChoice> choose(const FileDialog&, QWidget*) override { return answer; }
    } chooser;
    chooser.answer = {folder + given.toStdString(), finished};
    std::unique_ptr<FileDialog> dialog;
    if (save)
      dialog = std::make_unique<SaveDialog>(chooser);
    else
      dialog = std::make_unique<OpenDialog>(chooser);
    dialog->setTitle("Saving def file...");
    dialog->setDefaultExt("def");
    dialog->setOverwritePrompt(save);
    guitest::BoxRecorder boxes(press);
    QCOMPARE(dialog->Execute(), !taken.isEmpty());
    QCOMPARE(static_cast<int>(boxes.boxes.size()), questions);
    if (questions > 0)
      QCOMPARE(boxes.texts().front(),
               QString("taken.def already exists.\nDo you want to replace it?"));
    if (!taken.isEmpty()) QCOMPARE(dialog->FileName(), folder + taken.toStdString());
  }

#ifndef _WIN32
  // A dialog gives a name that is not UTF-8 as text with U+FFFD in place of its bytes: the path
  // taken is the one file or folder whose name reads so, or none at all (an error) where none
  // or several do. A name that really holds U+FFFD is its own.
  void chosenPathsAreTheFilesTheDialogShowed() {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    // Qt's own removal passes over names it can't read.
    const struct Removal {
      std::string root;
      ~Removal() { std::filesystem::remove_all(root); }
    } removal{root};
    for (const char* name : {"d\xe9", "twice\xe8", "twice\xe9"})
      QVERIFY(::mkdir((root + "/" + name).c_str(), 0777) == 0);
    for (const char* name : {"d\xe9/caf\xe9.def", "real\xef\xbf\xbd.def"})
      guitest::writeDefFile(root + "/" + name, {{1, "x"}});
    // As Qt's dialogs read the names they show (GTK's through QString::fromUtf8).
    const auto given = [&](const char* name) { return QString::fromUtf8(root + "/" + name); };
    const struct {
      QString given;
      std::string path;  // "" for refused
    } cases[] = {
        {given("plain.def"), root + "/plain.def"},
        {given("d\xe9/caf\xe9.def"), root + "/d\xe9/caf\xe9.def"},
        {given("d\xe9/new.def"), root + "/d\xe9/new.def"},
        {given("real\xef\xbf\xbd.def"), root + "/real\xef\xbf\xbd.def"},
        {given("twice\xe8/new.def"), ""},      // reads as twice\xe9 too
        {given("d\xe9/new\xe9.def"), ""},      // a new name that is not UTF-8
        {given("d\xe9/caf\xe9\xe9.def"), ""},  // no such name
    };
    for (const auto& c : cases) {
      std::string got;
      const std::string error = [&]() -> std::string {
        try {
          got = chosenPath(c.given);
        } catch (const deffile::Exception& e) {
          return e.what();
        }
        return "";
      }();
      QCOMPARE(got, c.path);
      QCOMPARE(error.empty(), !c.path.empty());
    }
  }
#endif
};

GUITEST_MAIN(ControlsTest)
#include "controls_test.moc"
