// Modal message boxes, centred on the screen, each with one "OK" button; the question before a
// file is replaced; the showing of modal windows.
#pragma once

#include <QSize>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace controls {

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

// Centres a top-level window on the screen it is on (or the primary screen).
void centreOnScreen(QWidget* window);

// X11 tells a window's frame only once the window manager has framed it, after the window is
// shown: sizes and places meant for the outer window are right only from then on. Calls
// fit(frame), with what the frame adds to the window's size, once, when the frame is first
// known (the first move or resize after showing, or a little later) and the window is neither
// maximized nor full screen. A window without a frame (no window manager, or none yet) has its
// own size as its outer size, and is not called for.
void whenFramed(QWidget* window, std::function<void(QSize frame)> fit);

// Shows a window modally and returns its result once it has closed. The window that was
// active before it is then made active again: without a window manager (and with some) the
// focus would go to the screen's root window, and the next keys nowhere.
int execModal(QDialog& dialog);

// The question Qt's own save dialog asks before replacing a file, with the same words, the
// same Yes and No buttons (No the default) and the dialog's title as caption. True for Yes.
bool confirmReplace(const QString& path, const QString& caption, QWidget* parent = nullptr);

}  // namespace controls
