// The printf directives of a text, read as gettext reads a "c-format" string: what export-po
// flags and what import-po compares between a source and its translation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace deftool {

struct CFormat {
  // Whether the text is a well-formed format string (every '%' starts a directive, numbered
  // arguments are numbered 1 to N without a gap, and none is taken as two types).
  bool valid = false;
  // Whether it holds any directive ("%%" and "%m" included), as xgettext flags a string.
  bool directives = false;
  // The type of each argument, from the first: "int", "long unsigned int", "double", "string",
  // ...; and the directive that takes it, as written.
  std::vector<std::string> types, taken;
  // For a text that is not valid: what is wrong.
  std::string fault;
};

CFormat readCFormat(std::string_view text);

// Whether export-po flags a source text "c-format": a well-formed format string with a
// directive, as xgettext flags a string of a C program.
inline bool isCFormat(std::string_view text) {
  const CFormat f = readCFormat(text);
  return f.valid && f.directives;
}

// What is wrong with `translation` as the translation of the format string `source`, or ""
// when it takes the same arguments of the same types (in any order, by number).
std::string compareCFormat(const CFormat& source, std::string_view translation);

}  // namespace deftool
