/*
 * Converts text between the bytes the program holds and the Unicode that widgets show. With a code
 * page, plain conversions go straight to the models layer; without one, bytes and the characters
 * up to U+00FF map one to one. Typed text is first converted directly, and composed stretch by
 * stretch only where that loses a character.
 */
#include "codepage.h"

#include <algorithm>

#include "deffile/codepage.h"
#include "deffile/normalize.h"
#include "models/tablemodel.h"

namespace controls {

QString toQString(std::string_view bytes, const deffile::CodePage& codePage) {
  return models::toQString(bytes, codePage);
}

std::string fromQString(const QString& text, const deffile::CodePage& codePage, bool* exact) {
  return models::fromQString(text, codePage, exact);
}

std::string fromTypedText(const QString& text, const deffile::CodePage& codePage,
                          deffile::Composer& composer, bool* exact) {
  bool fits = false;
  // A text that fits whole returns below with its bytes as they are, before the composer is asked
  // anything.
  std::string bytes = fromQString(text, codePage, &fits);
  if (fits) {
    if (exact) *exact = true;
    return bytes;
  }
  // Composing changes only the characters that are not inert and the one before each run of
  // them (the letter its marks sit on).
  const QByteArray whole = text.toUtf8();
  const std::string_view utf8(whole.constData(), static_cast<std::size_t>(whole.size()));
  const auto length = [&](std::size_t at) -> std::size_t {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(n, utf8.size() - at);
  };
  std::string out;
  out.reserve(utf8.size());
  std::string asItIs;
  deffile::Utf8Fault fault;
  std::size_t previous = 0;  // where the character before `at` starts
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t end = at;
    while (end < utf8.size() && !composer.inert(utf8.substr(end, length(end)))) end += length(end);
    if (end == at) {
      previous = at;
      at += length(at);
      out.append(utf8.substr(previous, at - previous));
      continue;
    }
    // Takes back the inert character just copied, so that it is tested together with its marks; it
    // was copied verbatim, so its length is the same in both buffers. For "xe" and a two-byte
    // accent that is not inert, at is 2, end 4 and from 1: one byte leaves out, and the stretch
    // has three. A run that opens the text has no character to take back.
    const std::size_t from = previous < at ? previous : at;
    out.resize(out.size() - (at - from));
    const std::string_view stretch = utf8.substr(from, end - from);
    // Scratch space: only whether the stretch converts matters here, and out stays UTF-8 until the
    // end.
    asItIs.clear();
    if (codePage.appendFromUtf8(asItIs, stretch, fault))
      out.append(stretch);
    else
      out.append(composer.composed(stretch));
    previous = at = end;
  }
  return fromQString(QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size())), codePage,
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

}  // namespace controls
