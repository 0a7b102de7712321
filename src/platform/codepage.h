// The single-byte code page (windows-1252) at the edge of the widgets: cells hold bytes,
// widgets show Unicode.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace platform {

// Every byte maps to one character and back; the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same number.
QString toQString(std::string_view bytes);
// A character the code page lacks becomes "?"; `exact`, when given, tells whether every
// character was in the code page (so that the bytes show the text as it is).
std::string fromQString(const QString& text, bool* exact = nullptr);

}  // namespace platform
