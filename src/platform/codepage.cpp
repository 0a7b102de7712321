#include "codepage.h"

#include <array>
#include <unordered_map>

namespace platform {

namespace {
// 0x80..0x9F; everything else is the same number in Unicode.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const std::unordered_map<char16_t, char>& reverseHigh() {
  static const auto* map = [] {
    auto* m = new std::unordered_map<char16_t, char>;
    for (std::size_t i = 0; i < kHigh.size(); ++i) (*m)[kHigh[i]] = static_cast<char>(0x80 + i);
    return m;
  }();
  return *map;
}
}  // namespace

QString toQString(std::string_view bytes) {
  QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* dst = out.data();
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    *dst++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
  }
  return out;
}

std::string fromQString(const QString& text, bool* exact) {
  bool lost = false;
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  const auto& high = reverseHigh();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text.at(i).unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out += static_cast<char>(u);
    } else if (auto it = high.find(u); it != high.end()) {
      out += it->second;
    } else {
      // A surrogate pair is one character the code page lacks.
      if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        ++i;
      out += '?';
      lost = true;
    }
  }
  if (exact) *exact = !lost;
  return out;
}

}  // namespace platform
