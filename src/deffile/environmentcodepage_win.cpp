// Windows chooses the code page of programs' texts itself, from the language for programs
// without Unicode support that the user (or the computer's maker) set: GetACP() tells it.
#include <windows.h>

#include <string>
#include <vector>

#include "deffile/codepage.h"
#include "deffile/localecodepage.h"

namespace deffile {

namespace {
// A Windows locale name ("ru-RU", "sr-Latn-RS", "zh-Hant-TW") in the form localeCodePage() reads
// ("ru_RU", "sr_RS@latin", "zh_TW").
std::string posixLocaleName(const wchar_t* name) {
  std::vector<std::string> parts(1);
  for (const wchar_t* c = name; *c; ++c) {
    if (*c == L'-' || *c == L'_')
      parts.emplace_back();
    else
      parts.back() += *c < 0x80 ? static_cast<char>(*c) : '?';
  }
  std::string locale = parts[0], modifier;
  bool territory = false;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] == "Latn") modifier = "@latin";
    if (parts[i] == "Cyrl") modifier = "@cyrillic";
    if (parts[i].size() != 4 && !territory) {
      locale += '_' + parts[i];
      territory = true;
    }
  }
  return locale + modifier;
}
}  // namespace

int environmentCodePage() {
  const int system = codePageNumber(std::to_string(::GetACP()));
  if (system != 0) return system;
  // UTF-8 as the system's code page (a choice Windows 10 offers), or one no table can be in:
  // the code page of the user's language.
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return localeCodePage({});
  return localeCodePage(posixLocaleName(name));
}

}  // namespace deffile
