// Writes src/deffile/combiningclasses.cpp: the canonical combining class of every character
// that has one other than 0, as ICU gives it, in ranges. Windows' own Unicode functions give no
// combining classes, so its build takes them from this table.
//   g++ scripts/combining-classes.cpp -licuuc -o /tmp/classes && /tmp/classes \
//     > src/deffile/combiningclasses.cpp && clang-format -i src/deffile/combiningclasses.cpp
#include <unicode/uchar.h>

#include <cstdio>

int main() {
  std::printf(
      "// The canonical combining classes other than 0, Unicode %s (from ICU %s), made by\n"
      "// scripts/combining-classes.cpp: do not edit.\n"
      "#include \"combiningclasses.h\"\n\n"
      "#include <algorithm>\n#include <iterator>\n\n"
      "namespace deffile {\n\nnamespace {\n\n"
      "struct Range {\n  char32_t first, last;\n  unsigned char combiningClass;\n};\n\n"
      "constexpr Range kRanges[] = {\n",
      U_UNICODE_VERSION, U_ICU_VERSION);
  UChar32 first = -1;
  int current = 0;
  const auto close = [&](UChar32 last) {
    if (current != 0) std::printf("    {0x%04X, 0x%04X, %d},\n", first, last, current);
  };
  for (UChar32 c = 0; c <= 0x110000; ++c) {
    const int k = c <= 0x10FFFF ? u_getCombiningClass(c) : 0;
    if (k == current) continue;
    close(c - 1);
    first = c;
    current = k;
  }
  std::printf(
      "};\n\n}  // namespace\n\n"
      "unsigned combiningClass(char32_t c) {\n"
      "  const Range* r = std::upper_bound(std::begin(kRanges), std::end(kRanges), c,\n"
      "                                    [](char32_t x, const Range& range) { return x < "
      "range.first; });\n"
      "  if (r == std::begin(kRanges)) return 0;\n"
      "  --r;\n"
      "  return c <= r->last ? r->combiningClass : 0;\n"
      "}\n\n}  // namespace deffile\n");
}
