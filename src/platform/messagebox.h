// Modal message boxes, centred on the screen, each with one "OK" button.
#pragma once

#include <QString>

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

}  // namespace platform
