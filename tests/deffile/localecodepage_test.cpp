// The code page a locale gives: its language's, as Windows gives the ANSI code page of a user's
// language, read from LC_ALL, LC_CTYPE and LANG in that order.
#include "deffile/localecodepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace deffile;

TEST(LocaleCodePage, TheLanguageOfTheLocaleGivesTheCodePage) {
  struct Case {
    const char* locale;
    int codePage;
  } cases[] = {
      // No language of its own.
      {"", 1252},
      {"C", 1252},
      {"POSIX", 1252},
      {"C.UTF-8", 1252},
      // Western languages.
      {"en_US.UTF-8", 1252},
      {"fr_FR", 1252},
      {"de_DE.UTF-8", 1252},
      {"pt_BR.UTF-8", 1252},
      {"nb_NO.UTF-8", 1252},
      {"fi_FI", 1252},
      // Thai, Central European, Cyrillic, Greek, Turkish, Hebrew, Arabic, Baltic, Vietnamese.
      {"th_TH.UTF-8", 874},
      {"cs_CZ.UTF-8", 1250},
      {"pl_PL", 1250},
      {"hu_HU.UTF-8", 1250},
      {"ro_RO", 1250},
      {"hr_HR", 1250},
      {"sk_SK", 1250},
      {"sl_SI", 1250},
      {"sq_AL", 1250},
      {"bs_BA", 1250},
      {"ru_RU.UTF-8", 1251},
      {"ru_RU.KOI8-R", 1251},
      {"uk_UA", 1251},
      {"be_BY", 1251},
      {"bg_BG", 1251},
      {"mk_MK", 1251},
      {"kk_KZ", 1251},
      {"ky_KG", 1251},
      {"tt_RU", 1251},
      {"mn_MN", 1251},
      {"tg_TJ", 1251},
      {"el_GR.UTF-8", 1253},
      {"tr_TR.UTF-8", 1254},
      {"az_AZ", 1254},
      {"uz_UZ", 1254},
      {"he_IL.UTF-8", 1255},
      {"yi_US", 1255},
      {"ar_EG.UTF-8", 1256},
      {"fa_IR", 1256},
      {"ur_PK", 1256},
      {"ps_AF", 1256},
      {"et_EE", 1257},
      {"lv_LV.UTF-8", 1257},
      {"lt_LT", 1257},
      {"vi_VN.UTF-8", 1258},
      // Double-byte: Japanese, Chinese by territory, Korean.
      {"ja_JP.UTF-8", 932},
      {"ja", 932},
      {"zh_CN.UTF-8", 936},
      {"zh_SG", 936},
      {"zh", 936},
      {"zh_TW.UTF-8", 950},
      {"zh_HK", 950},
      {"zh_MO.UTF-8", 950},
      {"ko_KR.UTF-8", 949},
      // The modifier decides the script.
      {"sr_RS.UTF-8", 1251},
      {"sr_RS@latin", 1250},
      {"sr_RS.UTF-8@latin", 1250},
      {"sr_ME", 1251},
      {"uz_UZ@cyrillic", 1251},
      {"az_AZ@cyrillic", 1251},
      {"bs_BA@cyrillic", 1251},
      // Spelling: case, and a name the system doesn't have.
      {"RU_ru.utf8", 1251},
      {"zh_tw", 950},
      {"xx_YY", 1252},
      {"ru", 1251},
      // The language is the whole of the first part: these are other languages.
      {"rue_UA", 1252},
      {"jam_JM", 1252},
      {"zhx", 1252},
  };
  for (const Case& c : cases) EXPECT_EQ(localeCodePage(c.locale), c.codePage) << c.locale;
}

TEST(LocaleCodePage, LcAllThenLcCtypeThenLangTheFirstThatIsNotEmpty) {
  struct Case {
    const char *lcAll, *lcCtype, *lang;
    int codePage;
  } cases[] = {
      {nullptr, nullptr, nullptr, 1252},
      {nullptr, nullptr, "ru_RU.UTF-8", 1251},
      {nullptr, "ja_JP.UTF-8", "ru_RU.UTF-8", 932},
      {"el_GR.UTF-8", "ja_JP.UTF-8", "ru_RU.UTF-8", 1253},
      {"", "", "ru_RU.UTF-8", 1251},  // empty counts as unset
      {"", "ja_JP.UTF-8", "", 932},
      {"C", "ja_JP.UTF-8", "ru_RU.UTF-8", 1252},  // C is a locale of its own
      {nullptr, "ko_KR.UTF-8", nullptr, 949},
      {"", "", "", 1252},
  };
  for (const Case& c : cases)
    EXPECT_EQ(localeCodePage(ctypeLocale(c.lcAll, c.lcCtype, c.lang)), c.codePage)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-");
}

#ifndef _WIN32  // Windows' code page is the system's: windows_files_test.cpp
TEST(LocaleCodePage, TheProgramsEnvironment) {
  // The variables as they were, put back at the end.
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"LC_ALL", "", false}, {"LC_CTYPE", "", false}, {"LANG", "", false}};
  for (Saved& s : saved)
    if (const char* v = std::getenv(s.name)) s = {s.name, v, true};
  ::unsetenv("LC_ALL");
  ::setenv("LC_CTYPE", "", 1);
  ::setenv("LANG", "ru_RU.UTF-8", 1);
  EXPECT_EQ(environmentCodePage(), 1251);
  ::setenv("LC_CTYPE", "zh_TW.UTF-8", 1);
  EXPECT_EQ(environmentCodePage(), 950);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(environmentCodePage(), 1252);
  for (const Saved& s : saved) {
    if (s.set)
      ::setenv(s.name, s.value.c_str(), 1);
    else
      ::unsetenv(s.name);
  }
}
#endif
