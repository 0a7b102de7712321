/*
 * Installs the first Qt translation catalogue that loads for a locale, trying Qt's own folder
 * before the one beside the program.
 */
#include "controls/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace controls {

bool loadQtTranslations(QCoreApplication& app, const QLocale& locale) {
  const QString folders[] = {
      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
      QDir(QCoreApplication::applicationDirPath()).filePath("translations"),
  };
  auto* translator = new QTranslator(&app);
  for (const QString& folder : folders) {
    // "qt_" gathers the catalogues of Qt's modules (qtbase_ and the others).
    if (translator->load(locale, "qt", "_", folder) &&
        QCoreApplication::installTranslator(translator))
      return true;
  }
  // Nothing was installed; as a child of the application it would otherwise stay until exit.
  delete translator;
  return false;
}

}  // namespace controls
