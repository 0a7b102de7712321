// The main window as it starts: its controls and their settings, the resize rules, the column
// menu, the clock, Exit and Escape, the splash at the first activation, About and Search.
#include "windows/mainwindow.h"

#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "platform/controls.h"
#include "platform/image.h"
#include "platform/stringgrid.h"
#include "support/guitest.h"
#include "windows/editor.h"
#include "windows/importwindow.h"
#include "windows/searchwindow.h"
#include "windows/splashwindow.h"

using guitest::waitFor;

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  // Resizes the window to an outer size.
  static void resizeOuter(int w, int h) {
    const QSize frame = Form1->frameGeometry().size() - Form1->size();
    Form1->resize(w - frame.width(), h - frame.height());
  }

  // Opens a small file through the Open command, the dialog answered by the test hook.
  void openSmallFile() {
    const std::string path = dir_.filePath("small.def").toStdString();
    guitest::writeDefFile(path, guitest::numberedEntries(3, "text ", true));
    platform::FileDialog::executeHook = [path](platform::FileDialog&, std::string& name) {
      name = path;
      return true;
    };
    Form1->openButton->click();
    platform::FileDialog::executeHook = nullptr;
    QCOMPARE(StringCount, 3);
  }

 private slots:
  void init() {
    SplashShown = true;  // the splash has its own test
    StringCount = 0;
    UndoRow = 0;
    UndoText.clear();
    CreateForms();
  }
  void cleanup() {
    platform::FileDialog::executeHook = nullptr;
    DestroyForms();
  }

  void windowsAreCreatedInOrderAndOnlyTheMainWindowShows() {
    QVERIFY(Form1 && frmSearch && Form3 && frmImport);
    QCOMPARE(Form1->objectName(), QString("Form1"));
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QVERIFY(!frmSearch->isVisible());
    QVERIFY(!Form3->isVisible());
    QVERIFY(!frmImport->isVisible());
  }

  void startUpState() {
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QCOMPARE(Form1->windowTitle(), QString("Karvo Editor"));
    QCOMPARE(Form1->frameGeometry().size(), QSize(572, 349));
    QCOMPARE(Form1->minimumSize() + (Form1->frameGeometry().size() - Form1->size()),
             QSize(450, 320));
    QCOMPARE(Form1->font().family(), QString("Times New Roman"));
    QCOMPARE(Form1->font().pixelSize(), 13);
    QVERIFY(Form1->font().bold());
    QCOMPARE(Form1->statusBar->font().pixelSize(), 12);
    QVERIFY(Form1->statusBar->font().bold());

    // Enabled at start: Open, About, Exit; everything else waits for a file.
    struct Expect {
      QWidget* w;
      bool enabled;
    };
    const Expect expected[] = {{Form1->openButton, true},    {Form1->aboutButton, true},
                               {Form1->exitButton, true},    {Form1->saveAsButton, false},
                               {Form1->importButton, false}, {Form1->searchButton, false},
                               {Form1->undoButton, false},   {Form1->validateButton, false},
                               {Form1->table, false},        {Form1->textEdit, false}};
    for (const auto& e : expected)
      QVERIFY2(e.w->isEnabled() == e.enabled, qPrintable(e.w->objectName()));

    // Hints.
    QCOMPARE(Form1->openButton->toolTip(), QString("Open def file..."));
    QCOMPARE(Form1->saveAsButton->toolTip(), QString("\"Save as\" current def file "));
    QCOMPARE(Form1->importButton->toolTip(), QString("Import strings..."));
    QCOMPARE(Form1->searchButton->toolTip(), QString("Search in list"));
    QCOMPARE(Form1->undoButton->toolTip(), QString("Undo last modification"));
    QCOMPARE(Form1->aboutButton->toolTip(), QString("About the program"));
    QCOMPARE(Form1->exitButton->toolTip(), QString("Exit program"));
    QCOMPARE(Form1->validateButton->toolTip(), QString("Validate modification"));
    QCOMPARE(Form1->table->toolTip(), QString("String table of def file"));
    QCOMPARE(Form1->textEdit->toolTip(), QString("Edit the string here"));
    QCOMPARE(Form1->statusBar->toolTip(), QString("Info panel"));

    // Texts.
    QCOMPARE(Form1->fileNameLabel->text(), QString("Click \"open\" to load a new def file..."));
    QCOMPARE(Form1->fileNameLabel->pos(), QPoint(10, 51));
    QCOMPARE(Form1->statusBar->panelCount(), 3);
    QCOMPARE(Form1->statusBar->panelText(0), std::string("Click \"Open\" ..."));
    QCOMPARE(Form1->statusBar->panelText(1), std::string("Karvo Editor. v2.0"));
    QCOMPARE(Form1->statusBar->panelText(2), std::string());  // the clock's first second
    QCOMPARE(Form1->statusBar->panelWidth(0), 150);
    QCOMPARE(Form1->statusBar->panelWidth(2), 80);
    QCOMPARE(Form1->statusBar->panelAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(Form1->statusBar->panelAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(Form1->statusBar->panelAlignment(2) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // The table: two blank rows, three fixed columns.
    auto* grid = Form1->table;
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
    QCOMPARE(StringCount, 0);
    QCOMPARE(UndoRow, 0);

    // Progress panel hidden, logo shown.
    QVERIFY(!Form1->progressPanel->isVisible());
    QCOMPARE(Form1->progressPanel->pos(), QPoint(30, 65));
    QCOMPARE(Form1->progressPanel->height(), 26);
    QCOMPARE(Form1->gauge->progress(), 0);
    QVERIFY(Form1->logoPanel->isVisible());
    QCOMPARE(Form1->logoPanel->geometry(), QRect(2, 41, 218, 78));
    QCOMPARE(Form1->logoPanel->bevel(), platform::Panel::BevelStyle::Lowered);
    QCOMPARE(Form1->validatePanel->bevel(), platform::Panel::BevelStyle::Lowered);
    QVERIFY(Form1->logo->hasPicture());
    QCOMPARE(Form1->logo->size(), QSize(217, 78));
    QCOMPARE(Form1->validateButton->geometry(), QRect(6, 10, 45, 45));
    QCOMPARE(Form1->validatePanel->width(), 57);
    QCOMPARE(Form1->editPanel->height(), 70);
    QCOMPARE(Form1->topPanel->height(), 71);
    QCOMPARE(Form1->toolBar->height(), 45);

    // Column menu, dialogs, clock.
    QCOMPARE(Form1->columnMenu->items().size(), std::size_t(3));
    QCOMPARE(Form1->numberColumnItem->caption(), std::string("Show StringNo"));
    QCOMPARE(Form1->idColumnItem->caption(), std::string("Show StringID"));
    QCOMPARE(Form1->positionColumnItem->caption(), std::string("Show StringPos"));
    for (auto* item : Form1->columnMenu->items())
      QVERIFY(item->checked() && item->action()->isChecked());
    QCOMPARE(Form1->openDialog->title(), std::string("Open Karvo def file"));
    QCOMPARE(Form1->saveDialog->title(), std::string("Saving def file..."));
    for (platform::FileDialog* d : {static_cast<platform::FileDialog*>(Form1->openDialog),
                                    static_cast<platform::FileDialog*>(Form1->saveDialog)}) {
      QCOMPARE(d->defaultExt(), std::string("def"));
      QCOMPARE(d->initialDir(), std::string("."));
      QCOMPARE(d->filter(), std::string("Karvo .def files (*.def)|*.def|All files (*.*)|*.*"));
      QCOMPARE(d->qtFilters(), QStringList({"Karvo .def files (*.def)", "All files (*)"}));
    }
    QVERIFY(!Form1->openDialog->fileMustExist());
    QVERIFY(Form1->saveDialog->overwritePrompt());
    QCOMPARE(Form1->clockTimer->interval(), 1000);
    QVERIFY(Form1->clockTimer->enabled());
  }

  void everyButtonShowsItsPicture() {
    platform::SpeedButton* buttons[] = {
        Form1->exitButton,  Form1->saveAsButton, Form1->validateButton, Form1->openButton,
        Form1->aboutButton, Form1->searchButton, Form1->undoButton,     Form1->importButton};
    for (auto* b : buttons) QVERIFY2(b->hasPicture(), qPrintable(b->objectName()));
    QCOMPARE(Form1->aboutButton->pictureLeft(), 9);
    QCOMPARE(Form1->openButton->pictureLeft(), -1);
  }

  void toolBarButtonsSitSideBySide() {
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    struct Place {
      QWidget* w;
      int x, width;
    };
    const Place places[] = {
        {Form1->openButton, 0, 45},          {Form1->saveAsButton, 45, 45},
        {Form1->spacerAfterSave, 90, 21},    {Form1->importButton, 111, 45},
        {Form1->spacerAfterImport, 156, 45}, {Form1->searchButton, 201, 45},
        {Form1->undoButton, 246, 45},        {Form1->spacerAfterUndo, 291, 45},
        {Form1->aboutButton, 336, 45},       {Form1->spacerBeforeExit, 381, 572 - 450},
        {Form1->exitButton, 381 + 122, 45}};
    for (const auto& p : places) {
      QVERIFY2(p.w->x() == p.x, qPrintable(p.w->objectName()));
      QVERIFY2(p.w->width() == p.width, qPrintable(p.w->objectName()));
      QCOMPARE(p.w->height(), 40);
    }
  }

  void resizeRules_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bevel1");
    QTest::addColumn<int>("panel1");
    QTest::addColumn<int>("col3");
    QTest::addColumn<int>("panel3");
    QTest::newRow("start 572") << 572 << 122 << 332 << 349 << 512;
    QTest::newRow("smallest 450") << 450 << 0 << 210 << 227 << 390;
    QTest::newRow("wide 800") << 800 << 350 << 560 << 577 << 740;
    QTest::newRow("below the minimum") << 300 << 0 << 210 << 227 << 390;
  }
  void resizeRules() {
    QFETCH(int, width);
    QFETCH(int, bevel1);
    QFETCH(int, panel1);
    QFETCH(int, col3);
    QFETCH(int, panel3);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    resizeOuter(width, 400);
    QTRY_COMPARE(Form1->spacerBeforeExit->width(), bevel1);
    QCOMPARE(Form1->statusBar->panelWidth(1), panel1);
    QCOMPARE(Form1->table->colWidth(3), col3);
    QCOMPARE(Form1->progressPanel->width(), panel3);
    // The Exit button follows the spacer.
    QCOMPARE(Form1->exitButton->x(), 381 + Form1->spacerBeforeExit->width());
    // The bottom panels keep their heights, the table takes the rest.
    QCOMPARE(Form1->statusBar->y() + Form1->statusBar->height(), Form1->height());
    QCOMPARE(Form1->editPanel->y() + Form1->editPanel->height(), Form1->statusBar->y());
    QCOMPARE(Form1->tablePanel->y(), 71);
    QCOMPARE(Form1->tablePanel->y() + Form1->tablePanel->height(), Form1->editPanel->y());
    QCOMPARE(Form1->textEdit->width() + Form1->validatePanel->width(),
             Form1->editPanel->width() - 2);
  }

  void columnMenu_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("shownWidth");
    QTest::newRow("StringNo") << 0 << 50;
    QTest::newRow("StringID") << 1 << 64;
    QTest::newRow("StringPos") << 2 << 64;
  }
  void columnMenu() {
    QFETCH(int, col);
    QFETCH(int, shownWidth);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    platform::MenuItem* items[] = {Form1->numberColumnItem, Form1->idColumnItem,
                                   Form1->positionColumnItem};
    platform::MenuItem* item = items[col];
    auto* grid = Form1->table;
    const int col3 = grid->colWidth(3);

    item->action()->trigger();  // as chosen from the menu
    QVERIFY(!item->checked());
    QVERIFY(!item->action()->isChecked());
    QCOMPARE(grid->colWidth(col), 0);
    QCOMPARE(grid->colWidth(3), col3);  // untouched until the size changes

    item->click();
    QVERIFY(item->checked());
    QCOMPARE(grid->colWidth(col), shownWidth);
    QCOMPARE(grid->colWidth(3), col3);

    item->click();  // hidden again, then the window is resized
    resizeOuter(600, 349);
    int others = 0;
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
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    openSmallFile();
    QWidget* target = nullptr;
    if (where == "memo") {
      target = Form1->textEdit;
    } else if (where == "grid") {
      target = Form1->table;
    } else {
      Form1->table->setCol(3);
      Form1->table->showEditor();
      target = Form1->table->inplaceEditor();
      QVERIFY(target);
    }
    Form1->activateWindow();
    target->setFocus();
    QSignalSpy closed(Form1, &MainWindow::closed);
    const std::string before = Form1->table->cell(3, 1);
    QTest::keyClick(target, Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!Form1->isVisible());
    QCOMPARE(Form1->table->cell(3, 1), before);  // nothing saved or changed
  }

  void otherKeysDoNotClose() {
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    openSmallFile();
    QSignalSpy closed(Form1, &MainWindow::closed);
    Form1->textEdit->setFocus();
    QTest::keyClicks(Form1->textEdit, "ab");
    QTest::keyClick(Form1->textEdit, Qt::Key_Return);
    QCOMPARE(closed.count(), 0);
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->textEdit->text(), std::string("ab\r\n"));
  }

  void exitButtonCloses() {
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QSignalSpy closed(Form1, &MainWindow::closed);
    QTest::mouseClick(Form1->exitButton, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!Form1->isVisible());
  }

  void clockText_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("24-hour, leading zero") << "de_DE" << QTime(9, 5, 7) << "09:05:07";
    QTest::newRow("24-hour afternoon") << "de_DE" << QTime(13, 5, 9) << "13:05:09";
    QTest::newRow("C locale") << "C" << QTime(0, 0, 0) << "00:00:00";
    QTest::newRow("12-hour PM") << "en_US" << QTime(13, 5, 9) << "1:05:09 PM";
    QTest::newRow("12-hour midnight") << "en_US" << QTime(0, 0, 1) << "12:00:01 AM";
    QTest::newRow("12-hour noon") << "en_US" << QTime(12, 30, 0) << "12:30:00 PM";
    QTest::newRow("dot separator, no zero") << "fi_FI" << QTime(9, 5, 7) << "9.05.07";
    QTest::newRow("AM/PM text first")
        << "ko_KR" << QTime(13, 5, 9) << QString::fromUtf8("오후 1:05:09");
    QTest::newRow("AM text first")
        << "ko_KR" << QTime(0, 9, 3) << QString::fromUtf8("오전 12:09:03");
    QTest::newRow("literal separator") << "fr_CA" << QTime(11, 5, 45) << "11 h 05 h 45";
    QTest::newRow("literal after the time")
        << "bg_BG" << QTime(7, 5, 9) << QString::fromUtf8("7:05:09 ч.");
    QTest::newRow("24-hour, no zero") << "ja_JP" << QTime(7, 5, 9) << "7:05:09";
    QTest::newRow("locale's digits and AM/PM")
        << "ar_EG" << QTime(13, 5, 9) << QString::fromUtf8("١:٠٥:٠٩ م");
    QTest::newRow("English (UK) 24-hour") << "en_GB" << QTime(23, 59, 59) << "23:59:59";
  }
  void clockText() {
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    QCOMPARE(::clockText(time, QLocale(locale)), text);
  }

  // The clock shows the locale's own text, also where it lies outside the code page (the
  // Korean AM/PM words).
  void clockRunsEverySecond_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("mustHold");  // a piece of text the clock must show
    QTest::newRow("C") << "C"
                       << ":";
    QTest::newRow("Korean") << "ko_KR"
                            << QString::fromUtf8(QTime::currentTime().hour() < 12 ? "오전"
                                                                                  : "오후");
    QTest::newRow("French (Canada)") << "fr_CA"
                                     << " h ";
  }
  void clockRunsEverySecond() {
    QFETCH(QString, locale);
    QFETCH(QString, mustHold);
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    Form1->show();
    QCOMPARE(Form1->statusBar->panelDisplayText(2), QString());
    const bool ticked =
        waitFor([] { return !Form1->statusBar->panelDisplayText(2).isEmpty(); }, 3000);
    const QString shown = Form1->statusBar->panelDisplayText(2);
    const QTime now = QTime::currentTime();
    QLocale::setDefault(saved);
    QVERIFY(ticked);
    const QLocale l(locale);
    QVERIFY2(shown == ::clockText(now, l) || shown == ::clockText(now.addSecs(-1), l),
             qPrintable(shown));
    QVERIFY2(shown.contains(mustHold), qPrintable(shown));
  }

  void splashShowsAtTheFirstActivationOnly() {
    SplashShown = false;
    int shown = 0;
    bool flagWhileShown = true;
    guitest::ModalAnswerer answer([&](QWidget* modal) {
      if (modal != Form3) return false;
      ++shown;
      flagWhileShown = SplashShown;
      Form3->done(0);
      return true;
    });
    Form1->show();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QVERIFY(waitFor([] { return SplashShown; }));
    QCOMPARE(shown, 1);
    QVERIFY(!flagWhileShown);  // set once the modal showing has ended
    // Activating the main window again shows nothing.
    frmSearch->showOrBringToFront();
    frmSearch->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frmSearch));
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QTest::qWait(50);
    QCOMPARE(shown, 1);
  }

  void inputArrivingWithTheFirstActivationWaitsForTheSplash() {
    SplashShown = false;
    int shown = 0;
    guitest::ModalAnswerer answer([&](QWidget* modal) {
      if (modal != Form3) return false;
      ++shown;
      Form3->done(0);
      return true;
    });
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QSignalSpy closed(Form1, &MainWindow::closed);
    Form1->showSplashOnce();                               // the window has just become active...
    QTest::mouseClick(Form1->exitButton, Qt::LeftButton);  // ...by this click on Exit
    QVERIFY(waitFor([] { return SplashShown; }));
    QCOMPARE(shown, 1);
    QCOMPARE(closed.count(), 0);
    QVERIFY(Form1->isVisible());
    QTest::mouseClick(Form1->exitButton, Qt::LeftButton);  // now it is the window's
    QCOMPARE(closed.count(), 1);
  }

  void aboutShowsTheSplashWindowModally() {
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    bool wasModal = false;
    guitest::ModalAnswerer answer([&](QWidget* modal) {
      if (modal != Form3) return false;
      wasModal = true;
      Form3->done(0);
      return true;
    });
    Form1->aboutButton->click();
    QVERIFY(wasModal);
    QVERIFY(!Form3->isVisible());
  }

  void searchButtonShowsTheSearchWindow() {
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    Form1->searchButton->click();  // disabled: nothing
    QVERIFY(!frmSearch->isVisible());
    openSmallFile();
    QVERIFY(Form1->searchButton->isEnabled());
    QTest::mouseClick(Form1->searchButton, Qt::LeftButton);
    QVERIFY(frmSearch->isVisible());
  }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
