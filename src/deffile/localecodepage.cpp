#include "deffile/localecodepage.h"

#include <algorithm>
#include <string>

#include "deffile/ascii.h"

namespace deffile {

namespace {

// A language, with a territory ("_TW") or a modifier ("@latin") where that decides, and its
// code page. The first row that fits a locale gives its code page, so a row with a territory
// or modifier comes before the row of its language alone.
struct LocaleCodePage {
  std::string_view language;
  std::string_view qualifier;
  int codePage;
};

constexpr LocaleCodePage kLocaleCodePages[] = {
    // Thai
    {"th", "", 874},
    // Central European: Latin letters with carons, ogoneks and double acutes
    {"cs", "", 1250},
    {"hu", "", 1250},
    {"pl", "", 1250},
    {"ro", "", 1250},
    {"hr", "", 1250},
    {"sk", "", 1250},
    {"sl", "", 1250},
    {"sq", "", 1250},
    {"tk", "", 1250},
    {"bs", "@cyrillic", 1251},
    {"bs", "", 1250},
    {"sr", "@latin", 1250},
    // Cyrillic
    {"sr", "", 1251},
    {"ru", "", 1251},
    {"uk", "", 1251},
    {"be", "", 1251},
    {"bg", "", 1251},
    {"mk", "", 1251},
    {"kk", "", 1251},
    {"ky", "", 1251},
    {"tt", "", 1251},
    {"mn", "", 1251},
    {"tg", "", 1251},
    {"ba", "", 1251},
    {"sah", "", 1251},
    {"az", "@cyrillic", 1251},
    {"uz", "@cyrillic", 1251},
    // Greek
    {"el", "", 1253},
    // Turkish, and Azerbaijani and Uzbek in Latin letters
    {"tr", "", 1254},
    {"az", "", 1254},
    {"uz", "", 1254},
    // Hebrew
    {"he", "", 1255},
    {"iw", "", 1255},
    {"yi", "", 1255},
    // Arabic script
    {"ar", "", 1256},
    {"fa", "", 1256},
    {"ur", "", 1256},
    {"ps", "", 1256},
    {"ug", "", 1256},
    {"ckb", "", 1256},
    // Baltic
    {"et", "", 1257},
    {"lv", "", 1257},
    {"lt", "", 1257},
    // Vietnamese
    {"vi", "", 1258},
    // Japanese, Chinese (traditional characters in Taiwan, Hong Kong and Macau, simplified
    // elsewhere) and Korean
    {"ja", "", 932},
    {"zh", "_TW", 950},
    {"zh", "_HK", 950},
    {"zh", "_MO", 950},
    {"zh", "", 936},
    {"ko", "", 949},
};

constexpr int kDefaultCodePage = 1252;

}  // namespace

std::string_view ctypeLocale(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* name : {lcAll, lcCtype, lang})
    if (name && *name) return name;
  return {};
}

int localeCodePage(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  const std::size_t at = locale.find('@');
  std::string modifier;
  if (at != std::string_view::npos)
    for (char c : locale.substr(at)) modifier += lowerAscii(c);
  const std::string_view name = locale.substr(0, std::min(at, locale.find('.')));
  const std::size_t bar = name.find('_');
  std::string language, territory;
  for (char c : name.substr(0, bar)) language += lowerAscii(c);
  if (bar != std::string_view::npos) {
    territory += '_';
    for (char c : name.substr(bar + 1)) territory += upperAscii(c);
  }
  for (const LocaleCodePage& row : kLocaleCodePages)
    if (row.language == language &&
        (row.qualifier.empty() || row.qualifier == territory || row.qualifier == modifier))
      return row.codePage;
  return kDefaultCodePage;
}

}  // namespace deffile
