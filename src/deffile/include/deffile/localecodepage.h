// Which code page a user's texts are in: the ANSI code page Windows gives the language of the
// user's locale.
#pragma once

#include <string_view>

namespace deffile {

// The locale that decides: the first of LC_ALL, LC_CTYPE and LANG (nullptr where unset) that
// is not empty; empty when none is.
std::string_view ctypeLocale(const char* lcAll, const char* lcCtype, const char* lang);
// The code page of a locale named "language[_territory][.codeset][@modifier]" ("ru_RU.UTF-8",
// "sr_RS@latin", "zh_TW"): its language's, where the territory or modifier matters theirs;
// windows-1252 for "C", "POSIX", no name, and every language that has no other. The name need
// not be a locale the system has.
int localeCodePage(std::string_view locale);
// The code page of this program's texts, chosen as the system chooses it: on Windows the one it
// gives programs (GetACP; windows-1252 where that is none of the code pages above), elsewhere the
// locale's, from the environment (LC_ALL, LC_CTYPE, LANG).
int environmentCodePage();

}  // namespace deffile
