// The font the editor's windows are drawn in.
#pragma once

#include <QFont>

// Times New Roman in bold, at `pixelSize` pixels (13 in the windows, 12 in the status bar).
inline QFont windowFont(int pixelSize = 13) {
  QFont font("Times New Roman");
  font.setPixelSize(pixelSize);
  font.setBold(true);
  return font;
}
