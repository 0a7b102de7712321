// Qt's own texts (its file dialog, the text controls' context menus, the buttons of its
// questions) in the user's language, as any Qt program shows them, where Qt's translations are
// installed. The program's own texts are no translation's and stay as they are.
#pragma once

#include <QLocale>

class QCoreApplication;

namespace controls {

// Loads Qt's translations for `locale` (the user's) from where Qt's own are installed, else
// from "translations" beside the program; returns whether it found them.
bool loadQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());

}  // namespace controls
