// Windows' own open and save dialogs (GetOpenFileNameW, GetSaveFileNameW), called directly.
// Qt's QFileDialog would show the same dialogs, but it keeps its history, last folder and view
// in the registry (HKEY_CURRENT_USER\Software\QtProject) around every showing, and the editor
// keeps no settings.
#include <windows.h>
// After windows.h, which it needs
#include <commdlg.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "codepage.h"
#include "controls/filedialogs.h"

namespace controls {

namespace {

// "Text|*.a|Text|*.b" as Windows takes it: each text and its patterns ended by a 0, and one 0
// more at the end.
std::wstring windowsFilter(const QString& filter) {
  std::wstring out;
  const QStringList parts = filter.split('|');
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    out += parts[i].toStdWString();
    out += L'\0';
    out += parts[i + 1].toStdWString();
    out += L'\0';
  }
  out += L'\0';
  return out;
}

// The application's other windows can't be used while the dialog is open, as with Qt's modal
// windows; Windows itself disables only the dialog's owner.
class OtherWindowsDisabled {
 public:
  explicit OtherWindowsDisabled(QWidget* owner) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window == owner || !window->isVisible() || !window->windowHandle()) continue;
      const auto handle = reinterpret_cast<HWND>(window->winId());
      if (::IsWindowEnabled(handle)) {
        ::EnableWindow(handle, FALSE);
        disabled_.push_back(handle);
      }
    }
  }
  ~OtherWindowsDisabled() {
    for (const HWND handle : disabled_) ::EnableWindow(handle, TRUE);
  }
  OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
  OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

 private:
  std::vector<HWND> disabled_;
};

}  // namespace

bool runWindowsFileDialog(const FileDialog& request, QWidget* owner, std::string& chosen) {
  const bool save = request.kind() == FileDialog::Kind::Save;
  const std::wstring filter = windowsFilter(toQString(request.filter()));
  const std::wstring title = toQString(request.title()).toStdWString();
  const std::wstring folder =
      QDir::toNativeSeparators(QFileInfo(pathToQString(request.initialDir())).absoluteFilePath())
          .toStdWString();
  const std::wstring extension = toQString(request.defaultExt()).toStdWString();
  // Room for the longest path Windows has (32,767 characters).
  std::vector<wchar_t> file(1 << 15, L'\0');

  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  QPointer<QWidget> ownerWindow = owner ? owner->window() : nullptr;
  dialog.hwndOwner = ownerWindow ? reinterpret_cast<HWND>(ownerWindow->winId()) : nullptr;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.c_str();
  dialog.lpstrTitle = title.c_str();
  // Windows adds the extension to a name typed without one, and asks about replacing the file
  // that name then gives.
  dialog.lpstrDefExt = save && !extension.empty() ? extension.c_str() : nullptr;
  // The program's current folder stays as it is; the read-only check box is hidden, the
  // dialog can be resized, and the file chosen is added to no list of recent documents.
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_ENABLESIZING |
                 OFN_PATHMUSTEXIST | OFN_DONTADDTORECENT;
  if (save && request.overwritePrompt()) dialog.Flags |= OFN_OVERWRITEPROMPT;
  if (!save && request.fileMustExist()) dialog.Flags |= OFN_FILEMUSTEXIST;

  bool accepted = false;
  {
    OtherWindowsDisabled others(ownerWindow);
    accepted = save ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
  }
  if (ownerWindow && ownerWindow->isVisible()) ownerWindow->activateWindow();
  // Cancelled, or a dialog Windows could not show (CommDlgExtendedError() tells which): no file.
  if (!accepted) return false;
  chosen = pathFromQString(QString::fromWCharArray(file.data()));
  return true;
}

}  // namespace controls
