/*
 * Converts between byte strings and QString in two ways: through a given deffile::CodePage, or
 * with each byte standing for the character of the same number.
 */
#include "codepage.h"

#include "deffile/codepage.h"

namespace platform {

QString toQString(std::string_view bytes, const deffile::CodePage& codePage) {
  // At most two UTF-16 units a byte (a stand-in takes two).
  QString out(static_cast<qsizetype>(2 * bytes.size()), Qt::Uninitialized);
  const std::size_t units = codePage.writeUtf16(reinterpret_cast<char16_t*>(out.data()), bytes);
  // The buffer starts uninitialised at its largest possible size, so everything past the units
  // writeUtf16 reports must be cut off.
  out.truncate(static_cast<qsizetype>(units));
  return out;
}

std::string fromQString(const QString& text, const deffile::CodePage& codePage, bool* exact) {
  return codePage.fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                static_cast<std::size_t>(text.size())),
                            exact);
}

QString toQString(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string fromQString(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    // Units below 0x100 keep their number as the byte: U+00E9 gives E9, while U+20AC is too large
    // and gives "?".
    if (c < 0x100) {
      out += static_cast<char>(c);
    } else {
      // A surrogate pair is one character.
      if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        ++i;
      out += '?';
    }
  }
  return out;
}

}  // namespace platform
