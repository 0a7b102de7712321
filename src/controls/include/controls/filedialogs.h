// The open and save file dialogs, and paths in the file system's bytes.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace controls {

class FileChooser;

// The open and save file dialogs: what the dialog asks for (its title, filter, folder, default
// extension...), shown by the FileChooser given. The filter is given as "Text|*.a|Text|*.b"
// pairs.
class FileDialog : public QObject {
  Q_OBJECT

 public:
  enum class Kind { Open, Save };
  // `chooser` shows the dialog, and outlives it.
  FileDialog(Kind kind, FileChooser& chooser, QObject* parent = nullptr);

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

 private:
  Kind kind_;
  FileChooser& chooser_;
  std::string title_, filter_, initialDir_, defaultExt_, fileName_;
  bool overwritePrompt_ = false;
  bool fileMustExist_ = false;
};

// The file a user chose in a dialog.
struct FileChoice {
  std::string path;  // in the file system's bytes
  // Whether the dialog itself added the default extension to a name typed without one and
  // asked before giving a file that exists (Qt's own dialog and Windows' do; GTK's native one
  // asks about the name as typed). Where a save dialog's did not, the FileDialog does both; an
  // open dialog's name is taken as it is.
  bool finished = false;
};

// Shows a FileDialog's request to the user: the desktop's own dialogs in the program, a
// stand-in that answers for the user in tests.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Asks for a file as `request` describes, in a dialog owned by `owner`'s window (none: no
  // owner); nothing when the user cancelled.
  virtual std::optional<FileChoice> choose(const FileDialog& request, QWidget* owner) = 0;
};

// The desktop's own dialogs: on Windows Windows' own; elsewhere the one Qt chooses (GTK's native
// dialog where the desktop has it, Qt's own where not, and always on a display without a
// desktop, offscreen). Qt's own dialog keeps nothing in the user's settings: once a
// DesktopFileChooser has been made, the program's QSettings files can't be written or read (the
// editor has none). Windows' dialogs are called without Qt's (which would keep its settings in
// the registry).
class DesktopFileChooser : public FileChooser {
 public:
  DesktopFileChooser();
  std::optional<FileChoice> choose(const FileDialog& request, QWidget* owner) override;
};

class OpenDialog : public FileDialog {
  Q_OBJECT

 public:
  explicit OpenDialog(FileChooser& chooser, QObject* parent = nullptr)
      : FileDialog(Kind::Open, chooser, parent) {}
};

class SaveDialog : public FileDialog {
  Q_OBJECT

 public:
  explicit SaveDialog(FileChooser& chooser, QObject* parent = nullptr)
      : FileDialog(Kind::Save, chooser, parent) {}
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
