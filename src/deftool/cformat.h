// The printf directives of a text, read as gettext reads a "c-format" string: what export-po
// flags and what import-po compares between a source and its translation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace deftool {

// How a text's percent signs are read.
enum class PercentSigns : unsigned char {
  // As printf reads them: every '%' starts a directive (the translation of a format string,
  // which the program formats).
  kDirectives,
  // As a translator reads a game's texts: a '%' followed by flags (a blank, '-', '+', ...) and
  // then a word that is no directive ("50% damage", "93% of width", "100% complete",
  // "Invalid %-encoding") is a percent sign of the text, not the start of a directive.
  kLiteralBeforeWords,
};

struct CFormat {
  // Whether the text is a well-formed format string (every directive is one, numbered
  // arguments are numbered 1 to N without a gap, and none is taken as two types).
  bool valid = false;
  // Whether it holds any directive ("%%" and "%m" included), as xgettext flags a string.
  bool directives = false;
  // The type of each argument, from the first (see cformat.cpp): one byte each, so that a text
  // of millions of directives costs no more than half its own size.
  std::vector<std::uint8_t> types;
  // For a text that is not valid: what is wrong.
  std::string fault;
};

CFormat readCFormat(std::string_view text,
                    PercentSigns percents = PercentSigns::kLiteralBeforeWords);

// Whether export-po flags a source text "c-format": a well-formed format string with a
// directive, as xgettext flags a string of a C program, but for percent signs before words.
bool isCFormat(std::string_view text);

// What is wrong with `translation` as the translation of the format string `sourceText`, read
// as `source`, or "" when it takes the same arguments of the same types (in any order, by
// number). The translation is read as printf reads it: a percent sign of its own is "%%".
std::string compareCFormat(std::string_view sourceText, const CFormat& source,
                           std::string_view translation);

}  // namespace deftool
