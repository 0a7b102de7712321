#include "normalize.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <climits>

namespace deffile {

std::string_view composed(std::string_view utf8, std::string& storage) {
  // Characters below U+0300 (lead bytes below 0xCC) are all composed, and none of them combines
  // with the one before: most texts need no more than this look.
  bool below = true;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0xCC) {
      below = false;
      break;
    }
  if (below || utf8.size() > INT32_MAX / 2) return utf8;

  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return utf8;
  // UTF-8 takes at least as many bytes as UTF-16 takes units.
  std::u16string text(utf8.size(), u'\0');
  int32_t length = 0;
  u_strFromUTF8(text.data(), static_cast<int32_t>(text.size()), &length, utf8.data(),
                static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return utf8;
  text.resize(static_cast<std::size_t>(length));
  if (unorm2_isNormalized(nfc, text.data(), length, &status) || U_FAILURE(status)) return utf8;
  // Composing seldom lengthens a text (a few characters decompose for good, as U+0958); where
  // it does past this room, ICU says how much it needs.
  std::u16string out(3 * text.size(), u'\0');
  int32_t composedLength = unorm2_normalize(nfc, text.data(), length, out.data(),
                                            static_cast<int32_t>(out.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    out.resize(static_cast<std::size_t>(composedLength));
    composedLength =
        unorm2_normalize(nfc, text.data(), length, out.data(), composedLength, &status);
  }
  if (U_FAILURE(status)) return utf8;
  storage.resize(3 * static_cast<std::size_t>(composedLength));
  int32_t bytes = 0;
  u_strToUTF8(storage.data(), static_cast<int32_t>(storage.size()), &bytes, out.data(),
              composedLength, &status);
  if (U_FAILURE(status)) return utf8;
  storage.resize(static_cast<std::size_t>(bytes));
  return storage;
}

}  // namespace deffile
