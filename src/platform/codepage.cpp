#include "codepage.h"

#include "deffile/codepage.h"

namespace platform {

QString toQString(std::string_view bytes) {
  QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* dst = out.data();
  // Every character of the code page lies in the Basic Multilingual Plane: one UTF-16 unit.
  for (char ch : bytes)
    *dst++ = QChar(static_cast<char16_t>(deffile::toUnicode(static_cast<unsigned char>(ch))));
  return out;
}

std::string fromQString(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int b = deffile::fromUnicode(text.at(i).unicode());
    if (b >= 0) {
      out += static_cast<char>(b);
    } else {
      // A surrogate pair is one character the code page lacks.
      if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        ++i;
      out += '?';
    }
  }
  return out;
}

}  // namespace platform
