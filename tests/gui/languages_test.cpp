// The editor in the code pages of other languages: a Russian table (windows-1251, typed on a
// keyboard layout) and a Japanese one (windows-932, a double-byte code page, typed through an
// input method) show their characters, store what is typed as their bytes, give back texts
// that were not changed byte for byte, and are searched in their own language.
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <string>

#include "controls/buttons.h"
#include "controls/choices.h"
#include "controls/filedialogs.h"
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

class LanguagesTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::string path_;
  std::string file_;  // its bytes

  controls::StringGrid* grid() { return mainUi().table; }
  controls::Memo* memo() { return mainUi().textEdit; }

  static std::string bytes(const QByteArray& b) { return b.toStdString(); }

  // The editor in code page `codePage`, with a table of `cell`, `odd`, "t3" and the end marker.
  void open(int codePage, const QByteArray& cell, const QByteArray& odd) {
    guitest::startEditor(codePage);
    QVERIFY(guitest::showMainWindow());
    path_ = dir_.filePath("table.def").toStdString();
    guitest::writeDefFile(
        path_, {{1000, bytes(cell)}, {1001, bytes(odd)}, {1002, "t3"}, {1003, "EndOfFile!"}});
    file_ = guitest::readFileBytes(path_);
    guitest::openInEditor(path_);
    QCOMPARE(mainWindow()->entryCount(), 4);
  }

  void clickCell(int col, int row) {
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->cellRect(col, row).center());
  }

  // Types as the language's users do: on a keyboard layout, or through an input method.
  static void type(QWidget* widget, const QString& text, bool inputMethod) {
    widget->setFocus();
    if (inputMethod)
      guitest::commitText(widget, text);
    else
      guitest::typeText(widget, text);
  }

  static void addLanguages() {
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("odd");  // bytes that are no character, among others
    QTest::addColumn<QString>("oddShown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("typedBytes");
    QTest::addColumn<QString>("part");     // found inside `shown`
    QTest::addColumn<QString>("lacking");  // a character the code page lacks
    QTest::addColumn<bool>("inputMethod");
    QTest::newRow("Russian, windows-1251")
        << 1251 << QByteArray("\xc7\xe0\xe3\xf0\xf3\xe7\xe8\xf2\xfc") << QString("Загрузить")
        << QByteArray("\x98 \xff") << QString("\U00100098 я") << QString("Сохранить")
        << QByteArray("\xd1\xee\xf5\xf0\xe0\xed\xe8\xf2\xfc") << QString("грузи") << QString("Ω")
        << false;
    QTest::newRow("Japanese, windows-932")
        << 932 << QByteArray("\x93\xc7\x82\xdd\x8d\x9e\x82\xdd")
        << QString("読み込み")
        // ソ (its trail byte a backslash), a pair the code page writes otherwise, a lone lead byte
        << QByteArray("\x83\x5c\x87\x90\x82") << QString("ソ\U00100087\U00100090\U00100082")
        << QString("保存する") << QByteArray("\x95\xdb\x91\xb6\x82\xb7\x82\xe9") << QString("込み")
        << QString("é") << true;
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }
  void cleanup() { guitest::stopEditor(); }

  void cellsShowTheirLanguagesCharacters_data() { addLanguages(); }
  void cellsShowTheirLanguagesCharacters() {
    QFETCH(int, codePage);
    QFETCH(QByteArray, cell);
    QFETCH(QString, shown);
    QFETCH(QByteArray, odd);
    QFETCH(QString, oddShown);
    open(codePage, cell, odd);
    QCOMPARE(grid()->displayText(3, 1), shown);
    QCOMPARE(grid()->displayText(3, 2), oddShown);
    QCOMPARE(grid()->displayText(3, 3), QString("t3"));
    clickCell(3, 1);
    QCOMPARE(memo()->toPlainText(), shown);
    QCOMPARE(memo()->text(), bytes(cell));
    // The in-place editor shows the same.
    clickCell(3, 2);
    grid()->showEditor();
    QVERIFY(grid()->inplaceEditor());
    QCOMPARE(grid()->inplaceEditor()->text(), oddShown);
  }

  void whatIsTypedIsStoredInTheCodePage_data() { addLanguages(); }
  void whatIsTypedIsStoredInTheCodePage() {
    QFETCH(int, codePage);
    QFETCH(QByteArray, cell);
    QFETCH(QByteArray, odd);
    QFETCH(QString, typed);
    QFETCH(QByteArray, typedBytes);
    QFETCH(bool, inputMethod);
    open(codePage, cell, odd);

    // In the edit box, then Validate.
    clickCell(3, 1);
    memo()->selectAll();
    type(memo(), typed, inputMethod);
    QCOMPARE(memo()->toPlainText(), typed);
    QCOMPARE(grid()->cell(3, 1), bytes(cell));  // nothing until Validate
    // The first key, or the input method's first composition, took the undo snapshot.
    QVERIFY(mainUi().undoButton->isEnabled());
    QCOMPARE(mainWindow()->undoSnapshot().text, bytes(cell));
    mainUi().validateButton->click();
    QCOMPARE(grid()->cell(3, 1), bytes(typedBytes));
    QCOMPARE(grid()->displayText(3, 1), typed);
    mainUi().undoButton->click();
    QCOMPARE(grid()->cell(3, 1), bytes(cell));

    // In place in the grid.
    clickCell(3, 3);
    grid()->showEditor();
    QLineEdit* editor = grid()->inplaceEditor();
    QVERIFY(editor);
    editor->selectAll();
    type(editor, typed, inputMethod);
    QCOMPARE(grid()->cell(3, 3), bytes(typedBytes));

    // Saved and opened again, the table holds those bytes.
    const std::string saved = dir_.filePath("saved.def").toStdString();
    guitest::saveFromEditor(saved);
    guitest::openInEditor(saved);
    QCOMPARE(grid()->cell(3, 3), bytes(typedBytes));
    QCOMPARE(grid()->displayText(3, 3), typed);
  }

  // Bytes that are no character of their own show as stand-ins and come back as they were:
  // validated unchanged, edited around in place, saved.
  void textsNotChangedComeBackAsTheirBytes_data() { addLanguages(); }
  void textsNotChangedComeBackAsTheirBytes() {
    QFETCH(int, codePage);
    QFETCH(QByteArray, cell);
    QFETCH(QByteArray, odd);
    open(codePage, cell, odd);
    for (int row : {1, 2}) {
      clickCell(3, row);
      mainUi().validateButton->click();
    }
    QCOMPARE(grid()->cell(3, 1), bytes(cell));
    QCOMPARE(grid()->cell(3, 2), bytes(odd));

    clickCell(3, 2);
    grid()->showEditor();
    QLineEdit* editor = grid()->inplaceEditor();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, "!");
    QCOMPARE(grid()->cell(3, 2), bytes(odd) + "!");
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(grid()->cell(3, 2), bytes(odd));
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete);  // the first character, whole
    QTest::keyClick(editor, Qt::Key_Z);
    QCOMPARE(grid()->cell(3, 2), "z" + bytes(odd).substr(codePage == 932 ? 2 : 1));
    grid()->hideEditor();
    grid()->setCell(3, 2, bytes(odd));

    const std::string saved = dir_.filePath("same.def").toStdString();
    guitest::saveFromEditor(saved);
    QCOMPARE(guitest::readFileBytes(saved), file_);
  }

  // A text far longer than the edit box holds in one piece of its document (textpieces.h)
  // shows whole in the box and comes back as its bytes, the pieces cut between its characters
  // (Japanese has no spaces to cut after): validated unchanged, then typed at.
  void aLongTextComesBackAsItsBytes_data() {
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("words");
    QTest::newRow("Russian, windows-1251")
        << 1251
        << QByteArray(
               "\xc7\xe0\xe3\xf0\xf3\xe7\xe8\xf2\xfc \xe8 \xf1\xee\xf5\xf0\xe0\xed\xe8\xf2\xfc ");
    QTest::newRow("Japanese, windows-932")
        << 932
        << QByteArray(
               "\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x81\x41\x95\xdb\x91\xb6\x82\xb7\x82\xe9\x81\x42");
    QTest::newRow("Korean, windows-949")
        << 949 << QByteArray("\xba\xd2\xb7\xaf\xbf\xc0\xb1\xe2 \xc0\xfa\xc0\xe5\xc7\xcf\xb1\xe2 ");
  }
  void aLongTextComesBackAsItsBytes() {
    QFETCH(int, codePage);
    QFETCH(QByteArray, words);
    QByteArray text;
    while (text.size() < 100000) text += words;
    open(codePage, text, "x");
    clickCell(3, 1);
    QVERIFY(memo()->document()->blockCount() > 1);
    QCOMPARE(memo()->text(), bytes(text));
    mainUi().validateButton->click();
    QCOMPARE(grid()->cell(3, 1), bytes(text));
    memo()->moveCursor(QTextCursor::End);
    type(memo(), "!", false);
    QCOMPARE(memo()->text(), bytes(text) + "!");
  }

  void theSearchFindsTextsOfItsLanguage_data() { addLanguages(); }
  void theSearchFindsTextsOfItsLanguage() {
    QFETCH(int, codePage);
    QFETCH(QByteArray, cell);
    QFETCH(QString, shown);
    QFETCH(QByteArray, odd);
    QFETCH(QString, part);
    QFETCH(QString, lacking);
    QFETCH(bool, inputMethod);
    open(codePage, cell, odd);
    grid()->setRow(3);
    SearchWindow* search = searchWindow();
    search->showOrBringToFront();
    QCOMPARE(searchUi(search).columnChoice->itemIndex(), 3);

    const auto find = [&](const QString& text, bool whole) {
      searchUi(search).searchEdit->clear();
      type(searchUi(search).searchEdit, text, inputMethod);
      QCOMPARE(searchUi(search).searchEdit->QLineEdit::text(), text);
      searchUi(search).wholeExpressionBox->setChecked(whole);
      searchUi(search).newSearchButton->click();
    };
    {
      guitest::BoxRecorder boxes;
      find(part, false);
      QCOMPARE(boxes.texts(), QStringList{});
      QCOMPARE(grid()->row(), 1);
    }
    {
      guitest::BoxRecorder boxes;
      grid()->setRow(3);
      find(shown, true);
      QCOMPARE(boxes.texts(), QStringList{});
      QCOMPARE(grid()->row(), 1);
    }
    // A character the code page lacks is in no text, whatever "?" it would become.
    grid()->setCell(3, 3, "?");
    {
      guitest::BoxRecorder boxes;
      find(lacking, false);
      QCOMPARE(boxes.texts(), QStringList{"No matches found in the string table"});
    }
  }

  // In the double-byte code pages the search goes by characters: rows that hold the search
  // text's bytes only across or inside characters, or by a trail byte's case, are passed over.
  void theSearchGoesByCharacters_data() {
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("found");  // 0: none
    QTest::newRow("932 A, case") << 932 << QStringList{"、", "読み込み", "Aを押す"} << "A" << true
                                 << 3;
    QTest::newRow("932 a, no case") << 932 << QStringList{"アイテム", "、"} << "a" << false << 0;
    QTest::newRow("932 カ, no case")
        << 932 << QStringList{"ニューゲーム", "カード"} << "カ" << false << 2;
    QTest::newRow("949 윤") << 949 << QStringList{"게임 불러오기", "윤리"} << "윤" << true << 2;
    QTest::newRow("936 蜗") << 936 << QStringList{"新游戏", "蜗牛"} << "蜗" << false << 2;
    QTest::newRow("950 口, no case")
        << 950 << QStringList{"你獲得了%d金幣", "口袋"} << "口" << false << 2;
  }

  void theSearchGoesByCharacters() {
    QFETCH(int, codePage);
    QFETCH(QStringList, rows);
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(int, found);
    guitest::startEditor(codePage);
    QVERIFY(guitest::showMainWindow());
    const deffile::CodePage page(codePage);
    std::vector<std::pair<std::int32_t, std::string>> entries;
    for (const QString& row : rows)
      entries.emplace_back(static_cast<std::int32_t>(entries.size()),
                           page.fromUtf8(row.toStdString()));
    entries.emplace_back(99, "EndOfFile!");
    path_ = dir_.filePath("search.def").toStdString();
    guitest::writeDefFile(path_, entries);
    guitest::openInEditor(path_);

    SearchWindow* search = searchWindow();
    search->showOrBringToFront();
    type(searchUi(search).searchEdit, text, true);
    searchUi(search).caseSensitiveBox->setChecked(caseSensitive);
    guitest::BoxRecorder boxes;
    searchUi(search).searchButton->click();
    if (found == 0) {
      QCOMPARE(boxes.texts(), QStringList{"No matches found in the string table"});
    } else {
      QCOMPARE(boxes.texts(), QStringList{});
      QCOMPARE(grid()->row(), found);
    }
  }
};

GUITEST_MAIN(LanguagesTest)
#include "languages_test.moc"
