// Modal message boxes, centred on the screen, each with one "OK" button; the question before a
// file is replaced; the showing of modal windows.
#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace platform {

enum class BoxIcon { None, Information, Error };

void showMessage(const QString& text, const QString& caption, BoxIcon icon);

// "This is not a def file!" style refusal: caption "Error", error icon.
inline void showErrorBox(const QString& text) {
  showMessage(text, "Error", BoxIcon::Error);
}
// Caption "Information", information icon.
inline void showInformationBox(const QString& text) {
  showMessage(text, "Information", BoxIcon::Information);
}
// No icon, the application's title as caption.
void showPlainBox(const QString& text);

// Centres a top-level window on the screen it is on (or the primary screen).
void centreOnScreen(QWidget* window);

// Shows a window modally and returns its result once it has closed. The window that was
// active before it is then made active again: without a window manager (and with some) the
// focus would go to the screen's root window, and the next keys nowhere.
int execModal(QDialog& dialog);

// The question Qt's own save dialog asks before replacing a file, with the same words, the
// same Yes and No buttons (No the default) and the dialog's title as caption. True for Yes.
bool confirmReplace(const QString& path, const QString& caption, QWidget* parent = nullptr);

}  // namespace platform
