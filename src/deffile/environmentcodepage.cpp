#include <cstdlib>

#include "deffile/localecodepage.h"

namespace deffile {

int environmentCodePage() {
  return localeCodePage(
      ctypeLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
}

}  // namespace deffile
