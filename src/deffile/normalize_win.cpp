// Unicode's composed form through Windows' own normalization (NormalizeString). Windows has no
// per-character quick check, so no character above U+02FF is taken as inert: every text that
// has one is checked whole (IsNormalizedString), which costs a conversion to UTF-16 and back.
// Nor does it give combining classes: a long run of marks is put in order (canonicalorder.h)
// by the classes of combiningclasses.cpp, each character decomposed by NormalizeString alone.
#include <windows.h>

#include <climits>
#include <vector>

#include "canonicalorder.h"
#include "combiningclasses.h"
#include "deffile/normalize.h"

namespace deffile {

namespace {

std::wstring toUtf16(std::string_view utf8, bool& ok) {
  std::wstring out(utf8.size(), L'\0');
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                      static_cast<int>(utf8.size()), out.data(),
                                      static_cast<int>(out.size()));
  ok = n > 0 || utf8.empty();
  out.resize(static_cast<std::size_t>(ok ? n : 0));
  return out;
}

// Appends the full canonical decomposition of `c` (or `c` itself) to `out`.
bool decompose(char32_t c, std::vector<char32_t>& out) {
  if (c < 0xC0) {  // nothing below decomposes
    out.push_back(c);
    return true;
  }
  std::wstring one;
  canonical::append(one, c);
  wchar_t piece[32];
  const int n =
      ::NormalizeString(NormalizationD, one.data(), static_cast<int>(one.size()), piece, 32);
  if (n <= 0) return false;
  const std::wstring decomposed(piece, static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < decomposed.size();) out.push_back(canonical::next(decomposed, i));
  return true;
}

}  // namespace

std::uint64_t Composer::fill(std::size_t index) {
  // Below U+0300 every character is inert (allInert() passes them without asking).
  const std::uint64_t bits = index < (0x300 >> 6) ? ~std::uint64_t{0} : 0;
  inert_[index] = bits;
  known_[index] = true;
  return bits;
}

bool Composer::allInert(std::string_view utf8) {
  for (const char ch : utf8)
    if (static_cast<unsigned char>(ch) >= 0xCC) return false;  // U+0300 or above
  return true;
}

std::string_view Composer::composed(std::string_view utf8) {
  if (allInert(utf8) || utf8.size() > INT32_MAX / 4) return utf8;
  bool ok = false;
  std::wstring text = toUtf16(utf8, ok);
  if (!ok) return utf8;  // no well-formed UTF-8: the caller refuses it
  if (canonical::hasLongRunOfMarks(text, combiningClass)) {
    if (!canonical::canonicalOrder(text, combiningClass, decompose) || text.size() > INT_MAX / 4)
      return utf8;
  } else if (::IsNormalizedString(NormalizationC, text.data(), static_cast<int>(text.size()))) {
    return utf8;
  }
  const int length = static_cast<int>(text.size());
  // Windows says how much room the composed form may need; it asks again where that was short.
  int room = ::NormalizeString(NormalizationC, text.data(), length, nullptr, 0);
  std::wstring out;
  for (int attempt = 0; attempt < 4 && room > 0; ++attempt) {
    out.assign(static_cast<std::size_t>(room), L'\0');
    const int n = ::NormalizeString(NormalizationC, text.data(), length, out.data(), room);
    if (n > 0) {
      out.resize(static_cast<std::size_t>(n));
      break;
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return utf8;
    room = -n;
    out.clear();
  }
  if (out.empty()) return utf8;
  storage_.assign(3 * out.size(), '\0');
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, out.data(), static_cast<int>(out.size()), storage_.data(),
                            static_cast<int>(storage_.size()), nullptr, nullptr);
  if (bytes <= 0) return utf8;
  storage_.resize(static_cast<std::size_t>(bytes));
  if (storage_ == utf8) return utf8;  // a long run of marks in order already
  return storage_;
}

}  // namespace deffile
