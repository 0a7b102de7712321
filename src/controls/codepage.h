// Texts at the edge of the widgets: the program holds bytes, widgets show Unicode.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace deffile {
class CodePage;
class Composer;
}  // namespace deffile

namespace controls {

// A table's texts, through the code page they are in: every byte string shows as a text that
// converts back to it (see deffile/codepage.h).
QString toQString(std::string_view bytes, const deffile::CodePage& codePage);
// A character the code page lacks becomes "?"; `exact`, when given, tells whether every
// character was in the code page (so that the bytes show the text as it is).
std::string fromQString(const QString& text, const deffile::CodePage& codePage,
                        bool* exact = nullptr);

// What the user typed or pasted into an edit control, in the code page: as fromQString(), but
// a stretch of a letter and the marks that combine with it (as some systems and web pages give
// "é", as "e" and a combining accent) that the code page can't hold as it is goes in composed
// (NFC), where windows-1258 decomposes again what it needs. What the code page holds goes in as
// it is, so a text shown and not changed gives back its bytes.
std::string fromTypedText(const QString& text, const deffile::CodePage& codePage,
                          deffile::Composer& composer, bool* exact = nullptr);

// The program's own texts: captions, hints, status and error messages. They are ASCII; any other
// byte passes as the character of the same number (Latin-1), and a character past U+00FF comes
// back as "?".
QString toQString(std::string_view bytes);
std::string fromQString(const QString& text);

}  // namespace controls
