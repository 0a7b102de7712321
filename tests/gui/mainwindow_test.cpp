// The main window as it starts: its controls and their settings, the resize rules, the column
// menu, the clock, Exit and Escape, the splash at the first activation, About and Search.
#include "forms/mainwindow.h"

#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "controls/buttons.h"
#include "controls/choices.h"
#include "controls/filedialogs.h"
#include "controls/image.h"
#include "controls/panels.h"
#include "controls/statusbar.h"
#include "controls/stringgrid.h"
#include "controls/textedits.h"
#include "controls/timer.h"
#include "forms/importwindow.h"
#include "forms/searchwindow.h"
#include "forms/splashwindow.h"
#include "support/guitest.h"
#include "support/modalwatchdog.h"

using guitest::importWindow;
using guitest::mainUi;
using guitest::mainWindow;
using guitest::searchWindow;
using guitest::splashWindow;
using guitest::startEditor;
using guitest::stopEditor;
using guitest::waitFor;

// Drives the real main window through Qt Test and compares what it shows with fixed expected
// values. Qt Test calls init before and cleanup after each test function or data row, so a case
// starts from a newly started editor and may leave its window closed, resized or loaded. The
// *_data functions only fill tables and touch no window. Cases that need geometry, focus or
// activation show the window and wait for it first; cases that need enabled controls then load a
// small file. Modal windows are closed from a callback, because the call that opens them doesn't
// return until they end.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // One directory serves the whole run and is deleted with the test object. openSmallFile writes
  // the same name in it each time, so no case may count on what an earlier one left there.
  QTemporaryDir dir_;

  // Resizes the window to an outer size.
  static void resizeOuter(int w, int h) {
    // resize() takes the size without the window frame, while the expected values are outer sizes.
    // With a frame of 8 by 30, an outer 600 by 349 becomes resize(592, 319). The frame is known
    // only once the window is on screen, so callers wait for exposure first. A size under the
    // window's minimum is raised to it by Qt.
    const QSize frame = mainWindow()->frameGeometry().size() - mainWindow()->size();
    mainWindow()->resize(w - frame.width(), h - frame.height());
  }

  // Opens a small file through the Open command, the dialog answered by the test hook.
  void openSmallFile() {
    const std::string path = dir_.filePath("small.def").toStdString();
    guitest::writeDefFile(path, guitest::numberedEntries(3, "text ", true));
    guitest::openInEditor(path);
    // A failing QCOMPARE returns from this helper only; the calling test is marked as failed but
    // still runs on.
    QCOMPARE(mainWindow()->entryCount(), 3);
  }

 private slots:
  // The flag has to be set after the start, when the window exists, and before a test shows it.
  // Otherwise the first activation would open the modal splash, and a test without an answerer
  // would hang in it.
  void init() {
    startEditor();
    mainWindow()->setSplashShown(true);  // the splash has its own test
  }
  // Qt Test runs this after a failed test too, so neither the dialog answers nor the editor carry
  // over into the next one.
  void cleanup() {
    guitest::fileAnswers().reset();
    stopEditor();
  }

  void windowsAreCreatedInOrderAndOnlyTheMainWindowShows() {
    // Checked first because a failed QVERIFY leaves the test, and the lines below dereference
    // these pointers.
    QVERIFY(mainWindow() && searchWindow() && splashWindow() && importWindow());
    QCOMPARE(mainWindow()->objectName(), QString("Form1"));
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    QVERIFY(!searchWindow()->isVisible());
    QVERIFY(!splashWindow()->isVisible());
    QVERIFY(!importWindow()->isVisible());
  }

  void startUpState() {
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    QCOMPARE(mainWindow()->windowTitle(), QString("Karvo Editor"));
    QCOMPARE(mainWindow()->frameGeometry().size(), QSize(572, 349));
    // minimumSize() leaves out the frame, so the frame is added to compare outer sizes; this holds
    // whatever frame the platform draws.
    QCOMPARE(
        mainWindow()->minimumSize() + (mainWindow()->frameGeometry().size() - mainWindow()->size()),
        QSize(450, 320));
    QCOMPARE(mainWindow()->font().family(), QString("Times New Roman"));
    QCOMPARE(mainWindow()->font().pixelSize(), 13);
    QVERIFY(mainWindow()->font().bold());
    QCOMPARE(mainUi().statusBar->font().pixelSize(), 12);
    QVERIFY(mainUi().statusBar->font().bold());

    // Enabled at start: Open, About, Exit; everything else waits for a file.
    struct Expect {
      QWidget* w;
      bool enabled;
    };
    // Pairs each control with its expected state, so that a failure below can name the control by
    // its object name.
    const Expect expected[] = {{mainUi().openButton, true},    {mainUi().aboutButton, true},
                               {mainUi().exitButton, true},    {mainUi().saveAsButton, false},
                               {mainUi().importButton, false}, {mainUi().searchButton, false},
                               {mainUi().undoButton, false},   {mainUi().validateButton, false},
                               {mainUi().table, false},        {mainUi().textEdit, false}};
    for (const auto& e : expected)
      QVERIFY2(e.w->isEnabled() == e.enabled, qPrintable(e.w->objectName()));

    // Hints.
    QCOMPARE(mainUi().openButton->toolTip(), QString("Open def file..."));
    // The comparison is exact: the quotes and the space at the end belong to the expected hint.
    QCOMPARE(mainUi().saveAsButton->toolTip(), QString("\"Save as\" current def file "));
    QCOMPARE(mainUi().importButton->toolTip(), QString("Import strings..."));
    QCOMPARE(mainUi().searchButton->toolTip(), QString("Search in list"));
    QCOMPARE(mainUi().undoButton->toolTip(), QString("Undo last modification"));
    QCOMPARE(mainUi().aboutButton->toolTip(), QString("About the program"));
    QCOMPARE(mainUi().exitButton->toolTip(), QString("Exit program"));
    QCOMPARE(mainUi().validateButton->toolTip(), QString("Validate modification"));
    QCOMPARE(mainUi().table->toolTip(), QString("String table of def file"));
    QCOMPARE(mainUi().textEdit->toolTip(), QString("Edit the string here"));
    QCOMPARE(mainUi().statusBar->toolTip(), QString("Info panel"));

    // Texts.
    QCOMPARE(mainUi().fileNameLabel->text(), QString("Click \"open\" to load a new def file..."));
    QCOMPARE(mainUi().fileNameLabel->pos(), QPoint(10, 51));
    QCOMPARE(mainUi().statusBar->panelCount(), 3);
    QCOMPARE(mainUi().statusBar->panelText(0), std::string("Click \"Open\" ..."));
    QCOMPARE(mainUi().statusBar->panelText(1), std::string("Karvo Editor. v2.0"));
    QCOMPARE(mainUi().statusBar->panelText(2), std::string());  // the clock's first second
    QCOMPARE(mainUi().statusBar->panelWidth(0), 150);
    QCOMPARE(mainUi().statusBar->panelWidth(2), 80);
    // The alignment may carry vertical flags as well; the mask leaves only the horizontal part to
    // compare.
    QCOMPARE(mainUi().statusBar->panelAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(mainUi().statusBar->panelAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(mainUi().statusBar->panelAlignment(2) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // The table: two blank rows, three fixed columns.
    auto* grid = mainUi().table;
    // The count includes the fixed heading row, so two rows mean the heading and one empty row,
    // which fits the entry count of 0 below. cell() takes the column before the row.
    QCOMPARE(grid->rowCount(), 2);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 4; ++c) QCOMPARE(grid->cell(c, r), std::string());
    QCOMPARE(grid->fixedCols(), 3);
    QCOMPARE(grid->fixedRows(), 1);
    QCOMPARE(grid->defaultRowHeight(), 17);
    QVERIFY(grid->editingEnabled());
    QVERIFY(grid->rangeSelect());
    QVERIFY(grid->colSizing());
    QCOMPARE(grid->colWidth(0), 55);
    QCOMPARE(grid->colWidth(1), 64);
    QCOMPARE(grid->colWidth(2), 64);
    QCOMPARE(mainWindow()->entryCount(), 0);
    // Row 0 is the fixed heading row and no entry, so this says that there is nothing to undo yet.
    QCOMPARE(mainWindow()->undoSnapshot().row, 0);

    // Progress panel hidden, logo shown.
    QVERIFY(!mainUi().progressPanel->isVisible());
    QCOMPARE(mainUi().progressPanel->pos(), QPoint(30, 65));
    QCOMPARE(mainUi().progressPanel->height(), 26);
    QCOMPARE(mainUi().gauge->progress(), 0);
    QVERIFY(mainUi().logoPanel->isVisible());
    QCOMPARE(mainUi().logoPanel->geometry(), QRect(2, 41, 218, 78));
    QCOMPARE(mainUi().logoPanel->bevel(), controls::Panel::BevelStyle::Lowered);
    QCOMPARE(mainUi().validatePanel->bevel(), controls::Panel::BevelStyle::Lowered);
    QVERIFY(mainUi().logo->hasPicture());
    QCOMPARE(mainUi().logo->size(), QSize(217, 78));
    QCOMPARE(mainUi().validateButton->geometry(), QRect(6, 10, 45, 45));
    QCOMPARE(mainUi().validatePanel->width(), 57);
    QCOMPARE(mainUi().editPanel->height(), 70);
    QCOMPARE(mainUi().topPanel->height(), 71);
    QCOMPARE(mainUi().toolBar->height(), 45);

    // Column menu, dialogs, clock.
    QCOMPARE(mainUi().columnMenu->items().size(), std::size_t(3));
    QCOMPARE(mainUi().numberColumnItem->caption(), std::string("Show StringNo"));
    QCOMPARE(mainUi().idColumnItem->caption(), std::string("Show StringID"));
    QCOMPARE(mainUi().positionColumnItem->caption(), std::string("Show StringPos"));
    // The check mark is held twice, in the menu item and in its QAction, and both must agree.
    for (auto* item : mainUi().columnMenu->items())
      QVERIFY(item->checked() && item->action()->isChecked());
    QCOMPARE(mainUi().openDialog->title(), std::string("Open Karvo def file"));
    QCOMPARE(mainUi().saveDialog->title(), std::string("Saving def file..."));
    // The casts to the common base give the braced list a single element type, which the loop
    // needs.
    for (controls::FileDialog* d : {static_cast<controls::FileDialog*>(mainUi().openDialog),
                                    static_cast<controls::FileDialog*>(mainUi().saveDialog)}) {
      QCOMPARE(d->defaultExt(), std::string("def"));
      QCOMPARE(d->initialDir(), std::string("."));
      QCOMPARE(d->filter(), std::string("Karvo .def files (*.def)|*.def|All files (*.*)|*.*"));
      // The filter string is a row of description and pattern pairs split at "|", so its four
      // parts make two Qt filters. "*.*" becomes "*" on the way, since in Qt the former would
      // leave out names without a dot.
      QCOMPARE(d->qtFilters(), QStringList({"Karvo .def files (*.def)", "All files (*)"}));
    }
    QVERIFY(!mainUi().openDialog->fileMustExist());
    QVERIFY(mainUi().saveDialog->overwritePrompt());
    QCOMPARE(mainUi().clockTimer->interval(), 1000);
    QVERIFY(mainUi().clockTimer->enabled());
  }

  void everyButtonShowsItsPicture() {
    controls::SpeedButton* buttons[] = {mainUi().exitButton,     mainUi().saveAsButton,
                                        mainUi().validateButton, mainUi().openButton,
                                        mainUi().aboutButton,    mainUi().searchButton,
                                        mainUi().undoButton,     mainUi().importButton};
    for (auto* b : buttons) QVERIFY2(b->hasPicture(), qPrintable(b->objectName()));
    QCOMPARE(mainUi().aboutButton->pictureLeft(), 9);
    QCOMPARE(mainUi().openButton->pictureLeft(), -1);
  }

  void toolBarButtonsSitSideBySide() {
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    struct Place {
      QWidget* w;
      int x, width;
    };
    // Each x is the sum of the widths before it: 0 + 45 = 45, 45 + 45 = 90, 90 + 21 = 111 and so
    // on up to 381. The last spacer takes the outer width above the smallest one, 572 - 450 = 122,
    // which puts Exit at 503. A changed width therefore shifts all the entries after it.
    const Place places[] = {
        {mainUi().openButton, 0, 45},          {mainUi().saveAsButton, 45, 45},
        {mainUi().spacerAfterSave, 90, 21},    {mainUi().importButton, 111, 45},
        {mainUi().spacerAfterImport, 156, 45}, {mainUi().searchButton, 201, 45},
        {mainUi().undoButton, 246, 45},        {mainUi().spacerAfterUndo, 291, 45},
        {mainUi().aboutButton, 336, 45},       {mainUi().spacerBeforeExit, 381, 572 - 450},
        {mainUi().exitButton, 381 + 122, 45}};
    for (const auto& p : places) {
      QVERIFY2(p.w->x() == p.x, qPrintable(p.w->objectName()));
      QVERIFY2(p.w->width() == p.width, qPrintable(p.w->objectName()));
      QCOMPARE(p.w->height(), 40);
    }
  }

  // Each expected value is the outer width less a constant: the spacer 450, the middle status
  // panel 240, the text column 223 and the progress panel 60. For 800 that gives 350, 560, 577 and
  // 740. The 223 are the three fixed columns, 55 + 64 + 64, and 40 more.
  void resizeRules_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bevel1");
    QTest::addColumn<int>("panel1");
    QTest::addColumn<int>("col3");
    QTest::addColumn<int>("panel3");
    QTest::newRow("start 572") << 572 << 122 << 332 << 349 << 512;
    QTest::newRow("smallest 450") << 450 << 0 << 210 << 227 << 390;
    QTest::newRow("wide 800") << 800 << 350 << 560 << 577 << 740;
    // The window stops at its smallest outer width of 450, so the values are those of the row for
    // 450.
    QTest::newRow("below the minimum") << 300 << 0 << 210 << 227 << 390;
  }
  void resizeRules() {
    QFETCH(int, width);
    QFETCH(int, bevel1);
    QFETCH(int, panel1);
    QFETCH(int, col3);
    QFETCH(int, panel3);
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    resizeOuter(width, 400);
    // The resize may reach the window only after the event loop has run, so the first comparison
    // is retried. The ones below are made once, on the assumption that the same resize has set
    // them too.
    QTRY_COMPARE(mainUi().spacerBeforeExit->width(), bevel1);
    QCOMPARE(mainUi().statusBar->panelWidth(1), panel1);
    QCOMPARE(mainUi().table->colWidth(3), col3);
    QCOMPARE(mainUi().progressPanel->width(), panel3);
    // The Exit button follows the spacer.
    QCOMPARE(mainUi().exitButton->x(), 381 + mainUi().spacerBeforeExit->width());
    // The bottom panels keep their heights, the table takes the rest.
    QCOMPARE(mainUi().statusBar->y() + mainUi().statusBar->height(), mainWindow()->height());
    QCOMPARE(mainUi().editPanel->y() + mainUi().editPanel->height(), mainUi().statusBar->y());
    QCOMPARE(mainUi().tablePanel->y(), 71);
    QCOMPARE(mainUi().tablePanel->y() + mainUi().tablePanel->height(), mainUi().editPanel->y());
    // Two pixels of the edit panel's width belong to neither the edit box nor the Validate panel.
    QCOMPARE(mainUi().textEdit->width() + mainUi().validatePanel->width(),
             mainUi().editPanel->width() - 2);
  }

  void columnMenu_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("shownWidth");
    // Shown again, this column gets 50, not the 55 it has at start; the other two return to their
    // starting 64.
    QTest::newRow("StringNo") << 0 << 50;
    QTest::newRow("StringID") << 1 << 64;
    QTest::newRow("StringPos") << 2 << 64;
  }
  void columnMenu() {
    QFETCH(int, col);
    QFETCH(int, shownWidth);
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    // The order matters: the index is the grid column that the item shows and hides.
    controls::MenuItem* items[] = {mainUi().numberColumnItem, mainUi().idColumnItem,
                                   mainUi().positionColumnItem};
    controls::MenuItem* item = items[col];
    auto* grid = mainUi().table;
    const int col3 = grid->colWidth(3);

    item->action()->trigger();  // as chosen from the menu
    QVERIFY(!item->checked());
    QVERIFY(!item->action()->isChecked());
    QCOMPARE(grid->colWidth(col), 0);
    QCOMPARE(grid->colWidth(3), col3);  // untouched until the size changes

    // The same toggle from code instead of through the QAction; both ways must keep the check mark
    // and the column width in step.
    item->click();
    QVERIFY(item->checked());
    QCOMPARE(grid->colWidth(col), shownWidth);
    QCOMPARE(grid->colWidth(3), col3);

    item->click();  // hidden again, then the window is resized
    resizeOuter(600, 349);
    int others = 0;
    // The sum is taken with the column hidden, and the fixed columns don't change with the window.
    // With the first one hidden it is 0 + 64 + 64 = 128, so the text column gets 600 - 128 - 40 =
    // 432. With the second or third hidden it is 55 + 64 = 119, which leaves 441.
    for (int c = 0; c < 3; ++c) others += grid->colWidth(c);
    QTRY_COMPARE(grid->colWidth(3), 600 - others - 40);
    QCOMPARE(grid->colWidth(col), 0);
  }

  void escapeClosesTheWindowFromAnyControl_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("edit box") << "memo";
    QTest::newRow("in-place editor") << "editor";
    QTest::newRow("table") << "grid";
  }
  void escapeClosesTheWindowFromAnyControl() {
    QFETCH(QString, where);
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    // The edit box and the table are disabled until a file is open, and a disabled control can't
    // take the focus.
    openSmallFile();
    QWidget* target = nullptr;
    if (where == "memo") {
      target = mainUi().textEdit;
    } else if (where == "grid") {
      target = mainUi().table;
    } else {
      // Columns 0 to 2 are fixed, so the current cell is moved to the text column before the
      // in-place editor is opened there.
      mainUi().table->setCol(3);
      mainUi().table->showEditor();
      target = mainUi().table->inplaceEditor();
      QVERIFY(target);
    }
    mainWindow()->activateWindow();
    target->setFocus();
    QSignalSpy closed(mainWindow(), &MainWindow::closed);
    const std::string before = mainUi().table->cell(3, 1);
    QTest::keyClick(target, Qt::Key_Escape);
    // Exactly one close: the key passes from the control to the window, and handling it at both
    // places must not close twice.
    QCOMPARE(closed.count(), 1);
    QVERIFY(!mainWindow()->isVisible());
    QCOMPARE(mainUi().table->cell(3, 1), before);  // nothing saved or changed
  }

  void otherKeysDoNotClose() {
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    openSmallFile();
    QSignalSpy closed(mainWindow(), &MainWindow::closed);
    mainUi().textEdit->setFocus();
    QTest::keyClicks(mainUi().textEdit, "ab");
    QTest::keyClick(mainUi().textEdit, Qt::Key_Return);
    QCOMPARE(closed.count(), 0);
    QVERIFY(mainWindow()->isVisible());
    // The text holds only what was typed, so opening the file had left the edit box empty. Return
    // is stored as a carriage return and a line feed.
    QCOMPARE(mainUi().textEdit->text(), std::string("ab\r\n"));
  }

  void exitButtonCloses() {
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    QSignalSpy closed(mainWindow(), &MainWindow::closed);
    QTest::mouseClick(mainUi().exitButton, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!mainWindow()->isVisible());
  }

  void clockText_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("24-hour, leading zero") << "de_DE" << QTime(9, 5, 7) << "09:05:07";
    QTest::newRow("24-hour afternoon") << "de_DE" << QTime(13, 5, 9) << "13:05:09";
    QTest::newRow("C locale") << "C" << QTime(0, 0, 0) << "00:00:00";
    QTest::newRow("12-hour PM") << "en_US" << QTime(13, 5, 9) << "1:05:09 PM";
    // Hour 0 reads as 12 on a 12-hour clock, and so does hour 12; only the AM or PM text tells the
    // two apart.
    QTest::newRow("12-hour midnight") << "en_US" << QTime(0, 0, 1) << "12:00:01 AM";
    QTest::newRow("12-hour noon") << "en_US" << QTime(12, 30, 0) << "12:30:00 PM";
    QTest::newRow("dot separator, no zero") << "fi_FI" << QTime(9, 5, 7) << "9.05.07";
    QTest::newRow("AM/PM text first")
        << "ko_KR" << QTime(13, 5, 9) << QString::fromUtf8("오후 1:05:09");
    QTest::newRow("AM text first")
        << "ko_KR" << QTime(0, 9, 3) << QString::fromUtf8("오전 12:09:03");
    // This locale writes " h " between hours and minutes, and the clock puts the same separator
    // before the seconds.
    QTest::newRow("literal separator") << "fr_CA" << QTime(11, 5, 45) << "11 h 05 h 45";
    // The text after the time has to stay last, so the seconds go in before it and not at the very
    // end.
    QTest::newRow("literal after the time")
        << "bg_BG" << QTime(7, 5, 9) << QString::fromUtf8("7:05:09 ч.");
    QTest::newRow("24-hour, no zero") << "ja_JP" << QTime(7, 5, 9) << "7:05:09";
    QTest::newRow("locale's digits and AM/PM")
        << "ar_EG" << QTime(13, 5, 9) << QString::fromUtf8("١:٠٥:٠٩ م");
    QTest::newRow("English (UK) 24-hour") << "en_GB" << QTime(23, 59, 59) << "23:59:59";
    QTest::newRow("day period, Traditional Chinese")
        << "zh_TW" << QTime(19, 16, 55) << QString::fromUtf8("下午7:16:55");
    QTest::newRow("day period, morning")
        << "zh_TW" << QTime(9, 5, 7) << QString::fromUtf8("上午9:05:07");
  }
  void clockText() {
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    // The leading :: is needed, since this test function has the same name and would hide the
    // function under test.
    QCOMPARE(::clockText(time, QLocale(locale)), text);
  }

  // In every locale Qt knows, the clock tells hours, minutes and seconds in the locale's digits,
  // with its AM/PM text where its time has one, and no letter that the locale's own texts don't
  // hold (a field the clock would leave unformatted shows as its letter).
  void clockInEveryLocale() {
    const auto locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Guards against an empty or short list, with which the loop below would pass without testing
    // much.
    QVERIFY(locales.size() > 500);
    // 13 tells a 24-hour clock from a 12-hour one, which shows 1. Minutes and seconds differ and
    // have one digit each, so a swapped field or a lost leading zero is noticed.
    const QTime afternoon(13, 7, 9);
    for (const QLocale& l : locales) {
      const QString text = ::clockText(afternoon, l);
      const QString format = l.timeFormat(QLocale::ShortFormat);
      // The letters the locale's texts may bring: its AM/PM words and the quoted parts of its
      // time format.
      QString own = l.amText() + l.pmText() + l.amText().toUpper() + l.pmText().toUpper();
      // Collects the text between each pair of quotes. In "HH 'h' mm" the quotes are at 3 and 5,
      // so mid(4, 1) adds "h", and the next search finds none and ends the loop. If a closing
      // quote is lacking, the rest of the format is taken.
      for (qsizetype quote = format.indexOf('\''); quote >= 0;) {
        const qsizetype end = format.indexOf('\'', quote + 1);
        own += format.mid(quote + 1, end < 0 ? -1 : end - quote - 1);
        quote = end < 0 ? -1 : format.indexOf('\'', end + 1);
      }
      const auto why = [&](const char* what) {
        return qPrintable(QString("%1 (%2): \"%3\" %4").arg(l.name(), format, text, what));
      };
      // Format letters are ASCII, so only ASCII letters are tested; letters of other scripts pass.
      for (const QChar c : text)
        QVERIFY2(c.unicode() >= 0x80 || !c.isLetter() || own.contains(c), why("has a letter"));
      // Padded with the locale's own zero, as the digits may not be 0 to 9: 7 becomes "07" or its
      // counterpart in that script.
      const QString minutes = l.toString(7).rightJustified(2, l.zeroDigit().at(0));
      const QString seconds = l.toString(9).rightJustified(2, l.zeroDigit().at(0));
      QVERIFY2(text.contains(minutes) && text.contains(seconds), why("lacks a field"));
      // A capital H in a Qt time format means the 24-hour clock; without it the hour 13 is
      // expected as 1.
      const bool twelve = !format.contains('H');
      QVERIFY2(text.contains(l.toString(twelve ? 1 : 13)), why("lacks the hours"));
      // Some locales have no PM text, and there is nothing to look for then. Case is ignored
      // because the format decides between upper and lower case.
      if (twelve && !l.pmText().isEmpty())
        QVERIFY2(text.contains(l.pmText(), Qt::CaseInsensitive), why("lacks the PM text"));
    }
  }

  // The clock shows the locale's own text, also where it lies outside the code page (the
  // Korean AM/PM words).
  void clockRunsEverySecond_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("mustHold");  // a piece of text the clock must show
    QTest::newRow("C") << "C"
                       << ":";
    // Picked by the present hour, because the running clock shows the real time and not a chosen
    // one.
    QTest::newRow("Korean") << "ko_KR"
                            << QString::fromUtf8(QTime::currentTime().hour() < 12 ? "오전"
                                                                                  : "오후");
    QTest::newRow("French (Canada)") << "fr_CA"
                                     << " h ";
  }
  void clockRunsEverySecond() {
    QFETCH(QString, locale);
    QFETCH(QString, mustHold);
    // A default-constructed QLocale is a copy of the present default, kept so that it can be put
    // back below.
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    mainWindow()->show();
    QCOMPARE(mainUi().statusBar->panelDisplayText(2), QString());
    // The result is kept and checked only after the default locale is restored, because a failing
    // QVERIFY would return at once and leave the changed locale to later tests. Three seconds
    // leave room for the first tick, due after one.
    const bool ticked =
        waitFor([] { return !mainUi().statusBar->panelDisplayText(2).isEmpty(); }, 3000);
    const QString shown = mainUi().statusBar->panelDisplayText(2);
    const QTime now = QTime::currentTime();
    QLocale::setDefault(saved);
    QVERIFY(ticked);
    const QLocale l(locale);
    // The time is read after the text, so the clock may be a second behind: "10:00:04" read at
    // 10:00:05 matches the second comparison.
    QVERIFY2(shown == ::clockText(now, l) || shown == ::clockText(now.addSecs(-1), l),
             qPrintable(shown));
    QVERIFY2(shown.contains(mustHold), qPrintable(shown));
  }

  void splashShowsAtTheFirstActivationOnly() {
    // Takes back what init set, so that the next activation counts as the first.
    mainWindow()->setSplashShown(false);
    int shown = 0;
    // Starts as true so that the check below also fails if the splash never came up and the
    // callback never read the flag.
    bool flagWhileShown = true;
    guitest::ModalAnswerer answer([&](QWidget* modal) {
      // Returning false leaves a window that isn't the splash unanswered, so an unexpected box
      // isn't closed unnoticed.
      if (modal != splashWindow()) return false;
      ++shown;
      flagWhileShown = mainWindow()->splashShown();
      splashWindow()->done(0);
      return true;
    });
    mainWindow()->show();
    mainWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow()));
    QVERIFY(waitFor([] { return mainWindow()->splashShown(); }));
    QCOMPARE(shown, 1);
    QVERIFY(!flagWhileShown);  // set once the modal showing has ended
    // Activating the main window again shows nothing.
    searchWindow()->showOrBringToFront();
    // The activation has to leave the main window and come back, or there would be no second one
    // to test.
    searchWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(searchWindow()));
    mainWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow()));
    // Gives a splash that is only queued by the activation time to appear before it is counted.
    QTest::qWait(50);
    QCOMPARE(shown, 1);
  }

  void inputArrivingWithTheFirstActivationWaitsForTheSplash() {
    mainWindow()->setSplashShown(false);
    int shown = 0;
    guitest::ModalAnswerer answer([&](QWidget* modal) {
      if (modal != splashWindow()) return false;
      ++shown;
      splashWindow()->done(0);
      return true;
    });
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    QSignalSpy closed(mainWindow(), &MainWindow::closed);
    // Sent by hand, as sendEvent delivers at once: the click follows before the event loop runs
    // again, so a splash opened from the loop can't get in ahead of it.
    QEvent activation(QEvent::WindowActivate);  // the window has just become active...
    QApplication::sendEvent(mainWindow(), &activation);
    QTest::mouseClick(mainUi().exitButton, Qt::LeftButton);  // ...by this click on Exit
    QVERIFY(waitFor([] { return mainWindow()->splashShown(); }));
    QCOMPARE(shown, 1);
    // The first click was held back, not merely delayed: even after the splash has ended, the
    // window hasn't closed.
    QCOMPARE(closed.count(), 0);
    QVERIFY(mainWindow()->isVisible());
    QTest::mouseClick(mainUi().exitButton, Qt::LeftButton);  // now it is the window's
    QCOMPARE(closed.count(), 1);
  }

  void aboutShowsTheSplashWindowModally() {
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    bool wasModal = false;
    guitest::ModalAnswerer answer([&](QWidget* modal) {
      if (modal != splashWindow()) return false;
      wasModal = true;
      splashWindow()->done(0);
      return true;
    });
    mainUi().aboutButton->click();
    // Checked without waiting, since the click on About returns only when the modal window has
    // ended, and the callback ends it from inside.
    QVERIFY(wasModal);
    QVERIFY(!splashWindow()->isVisible());
  }

  void searchButtonShowsTheSearchWindow() {
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    mainUi().searchButton->click();  // disabled: nothing
    QVERIFY(!searchWindow()->isVisible());
    // Loading a file is what enables the button, so the same button now reacts.
    openSmallFile();
    QVERIFY(mainUi().searchButton->isEnabled());
    QTest::mouseClick(mainUi().searchButton, Qt::LeftButton);
    // No answerer is needed here: the click returns with the window still open, so it isn't shown
    // modally.
    QVERIFY(searchWindow()->isVisible());
  }
};

GUITEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
