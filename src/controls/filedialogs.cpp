#include "controls/filedialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QSettings>
#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <dirent.h>
#endif

#include "codepage.h"
#include "controls/application.h"
#include "controls/messagebox.h"
#include "deffile/errors.h"

namespace controls {

#ifdef _WIN32
// Windows names files in UTF-16, which the file layer takes as UTF-8 (QFile's 8-bit names would
// be in the system's code page, which lacks most characters).
QString pathToQString(const std::string& path) {
  return QString::fromStdString(path);
}

std::string pathFromQString(const QString& path) {
  return path.toStdString();
}
#else
QString pathToQString(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string pathFromQString(const QString& path) {
  return QFile::encodeName(path).toStdString();
}
#endif

#ifdef _WIN32
std::string chosenPath(const QString& path) {
  return pathFromQString(path);  // Windows' names are Unicode
}
#else
std::string chosenPath(const QString& path) {
  if (!path.contains(QChar::ReplacementCharacter)) return pathFromQString(path);
  std::string out;
  const QStringList names = path.split('/');
  for (qsizetype i = 0; i < names.size(); ++i) {
    if (i > 0) out += '/';
    const QString& name = names[i];
    if (!name.contains(QChar::ReplacementCharacter)) {
      out += QFile::encodeName(name).toStdString();
      continue;
    }
    std::vector<std::string> found;
    if (DIR* folder = ::opendir(out.empty() ? "." : out.c_str())) {
      while (const dirent* entry = ::readdir(folder))
        if (QFile::decodeName(entry->d_name) == name) found.emplace_back(entry->d_name);
      ::closedir(folder);
    }
    if (found.size() != 1)
      throw deffile::Exception(
          "The file dialog gave back a changed name (a name on the path is not UTF-8): rename "
          "the file or its folder");
    out += found.front();
  }
  return out;
}
#endif

// --- File dialogs ----------------------------------------------------------------------------

namespace {
// Qt's own file dialog keeps its history, last folder and view in the user's settings
// ("QtProject.conf" in ~/.config) and reads them back. The editor keeps no settings: the
// program's settings files go under the null device, where no file can ever be made (for the
// superuser neither), so nothing is written and nothing read.
void keepNoSettings() {
#ifdef Q_OS_UNIX
  static const bool done = [] {
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
    return true;
  }();
  (void)done;
#endif
}
}  // namespace

FileDialog::FileDialog(Kind kind, FileChooser& chooser, QObject* parent)
    : QObject(parent), kind_(kind), chooser_(chooser) {}

QStringList FileDialog::qtFilters() const {
  QStringList out;
  const QStringList parts = toQString(filter_).split('|');
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString desc = parts[i];
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    bool allFiles = false;
    for (QString& pat : patterns) {
      pat = pat.trimmed();
      if (pat == "*.*") {  // every file, including names without a dot
        pat = "*";
        allFiles = true;
      }
    }
    const QString joined = patterns.join(' ');
    const QString suffix = "(" + joined + ")";
    if (desc.endsWith(suffix)) {
      out << desc;
    } else if (allFiles || !desc.endsWith(')')) {
      // Qt takes the patterns from the last parentheses; replace a shown "(*.*)".
      QString d = desc;
      const int open = d.lastIndexOf('(');
      if (d.endsWith(')') && open >= 0) d = d.left(open).trimmed();
      out << d + " " + suffix;
    } else {
      out << desc + " " + suffix;
    }
  }
  return out;
}

namespace {
// Qt's rule for the default extension: added to a file name that holds no full stop (paths
// are the file system's bytes here, so any name keeps its bytes).
std::string withDefaultExt(const std::string& path, const std::string& ext) {
#ifdef _WIN32
  const std::string name = path.substr(path.find_last_of("\\/:") + 1);
#else
  const std::string name = path.substr(path.find_last_of('/') + 1);
#endif
  std::error_code error;
  if (ext.empty() || name.empty() || name.find('.') != std::string::npos ||
      std::filesystem::is_directory(path, error))
    return path;
  return path + '.' + ext;
}
}  // namespace

bool FileDialog::Execute() {
  QWidget* owner = QApplication::activeWindow();
  const std::optional<FileChoice> choice = chooser_.choose(*this, owner);
  if (!choice) return false;
  std::string chosen = choice->path;
  if (kind_ == Kind::Save && !choice->finished) {
    const std::string finished = withDefaultExt(chosen, defaultExt_);
    std::error_code error;
    const auto status = std::filesystem::status(finished, error);
    if (finished != chosen && overwritePrompt_ && std::filesystem::exists(status) &&
        !std::filesystem::is_directory(status) &&
        !confirmReplace(pathToQString(finished), toQString(title_), owner))
      return false;  // No: as if the user had cancelled
    chosen = finished;
  }
  fileName_ = chosen;
  return true;
}

DesktopFileChooser::DesktopFileChooser() {
  keepNoSettings();
}

std::optional<FileChoice> DesktopFileChooser::choose(const FileDialog& request, QWidget* owner) {
#ifdef _WIN32
  // Windows' own dialog adds the extension itself and asks about the name it gives.
  std::string chosen;
  if (!runWindowsFileDialog(request, owner, chosen)) return std::nullopt;
  return FileChoice{chosen, true};
#else
  // Qt's own dialog adds the default extension before it asks about replacing a file. A
  // native one (GTK's) asks about the name as typed, and Qt adds the extension afterwards: so
  // a native save dialog gets no default extension from Qt, and the name it gives is finished
  // by the FileDialog, which asks about a name the dialog didn't ask about.
  const bool save = request.kind() == FileDialog::Kind::Save;
  QFileDialog dlg(owner, toQString(request.title()), pathToQString(request.initialDir()));
  dlg.setObjectName(request.objectName().isEmpty() ? QStringLiteral("FileDialog")
                                                   : request.objectName());
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal")
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(!save && request.fileMustExist() ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, !(save && request.overwritePrompt()));
  dlg.setNameFilters(request.qtFilters());
  dlg.setSizeGripEnabled(true);
  // Qt's own dialog has its widgets from the start; a native one has none.
  const bool qtOwn = dlg.layout() != nullptr;
  const bool finished = !save || qtOwn;
  if (finished && !request.defaultExt().empty())
    dlg.setDefaultSuffix(toQString(request.defaultExt()));
  if (execModal(dlg) != QDialog::Accepted) return std::nullopt;
  const QStringList files = dlg.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return FileChoice{chosenPath(QDir::toNativeSeparators(files.first())), finished};
#endif
}

}  // namespace controls
