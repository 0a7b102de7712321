#include "deffile/normalize.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "canonicalorder.h"
#include "deffile/utf8.h"

namespace deffile {

namespace {

unsigned classOf(char32_t c) {
  return u_getCombiningClass(static_cast<UChar32>(c));
}

// Appends the full canonical decomposition of `c` (or `c` itself) to `out`.
bool decompose(char32_t c, std::vector<char32_t>& out) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  UChar piece[32];
  const int32_t n = U_SUCCESS(status)
                        ? unorm2_getDecomposition(nfd, static_cast<UChar32>(c), piece, 32, &status)
                        : -1;
  if (U_FAILURE(status)) return false;
  if (n < 0) {
    out.push_back(c);
    return true;
  }
  for (int32_t k = 0; k < n;) {
    UChar32 d;
    U16_NEXT(piece, k, n, d);
    out.push_back(static_cast<char32_t>(d));
  }
  return true;
}

}  // namespace

std::uint64_t Composer::fill(std::size_t index) {
  std::uint64_t bits = 0;
  for (UChar32 k = 0; k < 64; ++k) {
    const UChar32 c = static_cast<UChar32>(index << 6) + k;
    if (u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) == UNORM_YES && u_getCombiningClass(c) == 0)
      bits |= std::uint64_t{1} << k;
  }
  inert_[index] = bits;
  known_[index] = true;
  return bits;
}

bool Composer::allInert(std::string_view utf8) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char b = byte(i);
    // Characters below U+0300 (lead bytes below 0xCC) are all inert.
    if (b < 0xCC) {
      ++i;
      continue;
    }
    // A character of two or three bytes whose whole block is inert (as the Cyrillic, Greek,
    // kana and CJK ones) is passed without decoding it; a malformed one is left to the
    // conversion to refuse.
    if (b < 0xE0 && i + 1 < utf8.size() && block(b & 0x1F) == kAll) {
      i += 2;
      continue;
    }
    if (b >= 0xE0 && b < 0xF0 && i + 2 < utf8.size() &&
        block(static_cast<std::size_t>(b & 0x0F) << 6 | (byte(i + 1) & 0x3F)) == kAll) {
      i += 3;
      continue;
    }
    const char32_t c = decodeUtf8(utf8, i);
    if (c == kBadUtf8 || c >= 0x10000 || !((block(c >> 6) >> (c & 63)) & 1)) return false;
  }
  return true;
}

std::string_view Composer::composed(std::string_view utf8) {
  if (allInert(utf8) || utf8.size() > INT32_MAX / 2) return utf8;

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
  if (canonical::hasLongRunOfMarks(text, classOf)) {
    // See canonicalorder.h.
    if (!canonical::canonicalOrder(text, classOf, decompose) || text.size() > INT32_MAX / 3)
      return utf8;
    length = static_cast<int32_t>(text.size());
  } else if (unorm2_isNormalized(nfc, text.data(), length, &status) || U_FAILURE(status)) {
    return utf8;
  }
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
  storage_.resize(3 * static_cast<std::size_t>(composedLength));
  int32_t bytes = 0;
  u_strToUTF8(storage_.data(), static_cast<int32_t>(storage_.size()), &bytes, out.data(),
              composedLength, &status);
  if (U_FAILURE(status)) return utf8;
  storage_.resize(static_cast<std::size_t>(bytes));
  if (storage_ == utf8) return utf8;  // a long run of marks in order already
  return storage_;
}

}  // namespace deffile
