// Any bytes, read as a text of one of the code pages (the first byte picks which): converted to
// UTF-8 or UTF-16 and back they give the same bytes, a character at a time as well as whole. The
// same bytes read as UTF-8 convert into the code page as a plain reading of one character at a
// time says, or stop at the same fault, and never take more room than they had.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "deffile/codepage.h"
#include "fuzz_support.h"

using fuzzsupport::fail;

namespace {

const int kCodePages[] = {874,  1250, 1251, 1252, 1253, 1254, 1255,
                          1256, 1257, 1258, 932,  936,  949,  950};

const deffile::CodePage& codePage(int number) {
  static std::map<int, deffile::CodePage> pages;
  return pages.try_emplace(number, number).first->second;
}

void bytesComeBack(const deffile::CodePage& cp, std::string_view bytes) {
  const std::string utf8 = cp.toUtf8(bytes);
  if (utf8.size() > 4 * bytes.size()) fail("UTF-8 too long");
  if (deffile::findBadUtf8(utf8) != std::string_view::npos) fail("malformed UTF-8 made");
  deffile::Utf8Fault fault;
  std::string back;
  if (!cp.appendFromUtf8(back, utf8, fault) || back != bytes) fail("UTF-8 round trip");
  if (!cp.sameAsUtf8(bytes, utf8)) fail("sameAsUtf8 of its own form");
  if (!utf8.empty() && cp.sameAsUtf8(bytes, utf8.substr(0, utf8.size() - 1)))
    fail("sameAsUtf8 of a form cut short");

  std::u16string utf16(2 * bytes.size(), u'\0');
  utf16.resize(cp.writeUtf16(utf16.data(), bytes));
  bool exact = false;
  if (cp.fromUtf16(utf16, &exact) != bytes || !exact) fail("UTF-16 round trip");

  // The pieces are the text in order, each the bytes of its character.
  std::string pieces;
  cp.forEachCharacter(bytes, [&](char32_t c, std::string_view piece) {
    char own[3];
    if (std::string_view(own, cp.encode(c, own)) != piece) fail("a piece's character");
    if (c == 0 && piece != std::string_view("\0", 1)) fail("U+0000 from another byte");
    pieces += piece;
  });
  if (pieces != bytes) fail("pieces");
}

void utf8GoesIn(const deffile::CodePage& cp, std::string_view utf8) {
  std::string want;
  deffile::Utf8Fault wantFault;
  bool wantOk = true;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t at = i;
    const char32_t c = deffile::decodeUtf8(utf8, i);
    char bytes[3];
    const std::size_t n = c == deffile::kBadUtf8 ? 0 : cp.encode(c, bytes);
    if (n == 0) {
      wantFault = {at, c};
      wantOk = false;
      break;
    }
    if (n > i - at) fail("a character takes more bytes than its UTF-8 form");
    want.append(bytes, n);
  }
  std::string got;
  deffile::Utf8Fault fault;
  if (cp.appendFromUtf8(got, utf8, fault) != wantOk || got != want) fail("UTF-8 into the page");
  if (!wantOk && (fault.at != wantFault.at || fault.character != wantFault.character))
    fail("the fault");
  // What went in comes out as a text that goes in as the same bytes.
  if (wantOk && cp.fromUtf8(cp.toUtf8(got)) != got) fail("converted twice");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const deffile::CodePage& cp = codePage(kCodePages[data[0] % std::size(kCodePages)]);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  bytesComeBack(cp, rest);
  utf8GoesIn(cp, rest);
  return 0;
}
