// Qt's own texts in the user's language, as Debian's Qt translations give them: the text
// controls' context menus and Qt's file dialog in Russian, Japanese and Korean; the editor's own
// texts and the layout of its windows stay as they are, in a right-to-left language too.
#include "controls/translations.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTranslator>
#include <QtTest>
#include <memory>

#include "controls/buttons.h"
#include "forms/importwindow.h"
#include "forms/mainwindow.h"
#include "forms/searchwindow.h"
#include "forms/splashwindow.h"
#include "support/guitest.h"
#include "support/modalwatchdog.h"

using guitest::mainUi;
using guitest::searchUi;

namespace {

// Whether `text` holds a letter of the script (the first and last characters of its range).
bool holdsScript(const QString& text, char16_t first, char16_t last) {
  for (const QChar c : text)
    if (c.unicode() >= first && c.unicode() <= last) return true;
  return false;
}

}  // namespace

class TranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    for (QTranslator* t : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
    guitest::stopEditor();
  }

  void qtSpeaksTheUsersLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("first");  // the script's letters
    QTest::addColumn<int>("last");
    QTest::newRow("Russian") << "ru_RU" << 0x0400 << 0x04FF;
    QTest::newRow("Japanese") << "ja_JP" << 0x3040 << 0x9FFF;
    QTest::newRow("Korean") << "ko_KR" << 0xAC00 << 0xD7A3;
  }
  void qtSpeaksTheUsersLanguage() {
    QFETCH(QString, locale);
    QFETCH(int, first);
    QFETCH(int, last);
    if (!controls::loadQtTranslations(*qApp, QLocale(locale)))
      QSKIP("Qt's translations are not installed (qt6-translations-l10n)");
    const auto script = [&](const QString& text) {
      return holdsScript(text, static_cast<char16_t>(first), static_cast<char16_t>(last));
    };

    // The edit boxes' context menu.
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QVERIFY(!menu->actions().isEmpty());
    const QString undo = menu->actions().first()->text();
    QVERIFY2(undo != "&Undo" && script(undo), qPrintable(undo));

    // Qt's own file dialog (where the desktop has no native one).
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    QVERIFY2(std::any_of(labels.begin(), labels.end(), script), qPrintable(labels.join(" | ")));

    // The editor's own texts stay.
    guitest::startEditor();
    QCOMPARE(searchUi().searchButton->text(), QString("Search!"));
    QCOMPARE(mainUi().openButton->toolTip(), QString("Open def file..."));
  }

  // In a right-to-left language Qt's own texts run from the right, but the editor's windows keep
  // the places of their controls.
  void windowsKeepTheirLayoutInARightToLeftLanguage() {
    if (!controls::loadQtTranslations(*qApp, QLocale("he_IL")))
      QSKIP("Qt's translations are not installed (qt6-translations-l10n)");
    QCoreApplication::processEvents();
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    guitest::startEditor();
    for (QWidget* window : {static_cast<QWidget*>(guitest::mainWindow()),
                            static_cast<QWidget*>(guitest::searchWindow()),
                            static_cast<QWidget*>(guitest::importWindow()),
                            static_cast<QWidget*>(guitest::splashWindow())})
      for (QWidget* w : window->findChildren<QWidget*>())
        QVERIFY2(w->layoutDirection() == Qt::LeftToRight, qPrintable(w->objectName()));
    // Qt's own dialog runs from the right.
    QFileDialog dialog(guitest::mainWindow());
    QCOMPARE(dialog.layoutDirection(), Qt::RightToLeft);
  }
};

GUITEST_MAIN(TranslationsTest)
#include "translations_test.moc"
