// The open and save file dialogs, and paths in the file system's bytes.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QFileDialog;
class QWidget;

namespace controls {

// The open and save file dialogs. The filter is given as "Text|*.a|Text|*.b" pairs. Qt's own
// dialog keeps nothing in the user's settings: once a FileDialog has been made, the program's
// QSettings files can't be written or read (the editor has none). On Windows the dialogs are
// Windows' own, without Qt's (which would keep its settings in the registry).
class FileDialog : public QObject {
  Q_OBJECT

 public:
  enum class Kind { Open, Save };
  FileDialog(Kind kind, QObject* parent = nullptr);

  void setTitle(const std::string& bytes) { title_ = bytes; }
  std::string title() const { return title_; }
  void setFilter(const std::string& bytes) { filter_ = bytes; }
  std::string filter() const { return filter_; }
  // The filter in Qt's syntax: "Text (*.a);;Text (*.b)".
  QStringList qtFilters() const;
  void setInitialDir(const std::string& bytes) { initialDir_ = bytes; }
  std::string initialDir() const { return initialDir_; }
  // Added to a name typed without an extension (without the dot, e.g. "def").
  void setDefaultExt(const std::string& bytes) { defaultExt_ = bytes; }
  std::string defaultExt() const { return defaultExt_; }
  void setOverwritePrompt(bool on) { overwritePrompt_ = on; }
  bool overwritePrompt() const { return overwritePrompt_; }
  // Whether the file chosen must exist (open dialog only).
  void setFileMustExist(bool on) { fileMustExist_ = on; }
  bool fileMustExist() const { return fileMustExist_; }
  Kind kind() const { return kind_; }

  // Shows the dialog modally; true when the user chose a file. A save dialog never gives a
  // file that exists without the user having agreed to replace it, whichever dialog the
  // desktop provides (answering No is cancelling).
  bool Execute();
  // The chosen path, as the file system spells it (the bytes open() takes; see pathToQString).
  std::string FileName() const { return fileName_; }
  void setFileName(const std::string& bytes) { fileName_ = bytes; }

  // The dialog while Execute() shows it, else nullptr.
  QFileDialog* dialog() const { return dialog_; }

  // When set, Execute() asks it instead of showing the dialog: it returns whether to accept
  // and sets the file name. For tests of the commands behind the dialogs. It stands for a
  // native dialog: an open dialog's name is taken as it is; a save dialog's name gets the
  // default extension if it has none, and if that makes it the name of an existing file the
  // user is asked before it is replaced (the dialog asked about the name it gave, if at all).
  static std::function<bool(FileDialog& dialog, std::string& fileName)> executeHook;

 private:
  Kind kind_;
  std::string title_, filter_, initialDir_, defaultExt_, fileName_;
  bool overwritePrompt_ = false;
  bool fileMustExist_ = false;
  QFileDialog* dialog_ = nullptr;
};

class OpenDialog : public FileDialog {
  Q_OBJECT

 public:
  explicit OpenDialog(QObject* parent = nullptr) : FileDialog(Kind::Open, parent) {}
};

class SaveDialog : public FileDialog {
  Q_OBJECT

 public:
  explicit SaveDialog(QObject* parent = nullptr) : FileDialog(Kind::Save, parent) {}
};

#ifdef _WIN32
// Windows' own dialog for `request`, owned by `owner`'s window; true, with the path in
// `chosen`, when the user chose a file. Windows adds the default extension and asks before a
// file is replaced.
bool runWindowsFileDialog(const FileDialog& request, QWidget* owner, std::string& chosen);
#endif

// A path in the file system's bytes (on Windows UTF-8, as the file layer takes it) shown as
// text, and back.
QString pathToQString(const std::string& path);
std::string pathFromQString(const QString& path);

// The bytes of the path a file dialog gave as text. Qt reads a name that is not UTF-8 (as
// "caf\xE9.def" from an old zip) with U+FFFD in place of each byte it can't read, and encoding
// that back would name another file: each such name is looked up in its folder among the names
// that read the same, and taken where exactly one does. Where none or several do, the path is
// no file's own, and a deffile::Exception says so.
std::string chosenPath(const QString& path);

}  // namespace controls
