// Texts into a code page in Unicode's composed form (NFC): a letter typed as a base and a
// combining mark, as some tools save it, goes in as the letter the code page holds.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "deffile/codepage.h"
#include "deffile/normalize.h"
#include "deffile/tabledata.h"

namespace deftool {

// The characters that go into a code page and are not inert (see Composer::inert()): a text
// the page takes that holds none of them is composed already. Most pages have none, or a few
// that start with one of a few bytes in UTF-8 (windows-932: U+212B and the compatibility
// ideographs, behind E2 and EF), looked for sixteen bytes at a time.
class NotInertCharacters {
 public:
  NotInertCharacters(const deffile::CodePage& cp, deffile::Composer& composer);

  int codePage() const { return number_; }
  // Whether the page has none.
  bool none() const { return characters_.empty(); }
  // Whether the well-formed UTF-8 text `utf8` holds none of them.
  bool noneIn(std::string_view utf8) const;

 private:
  bool isOne(std::string_view utf8, std::size_t at) const;

  int number_;
  std::vector<char32_t> characters_;    // in order
  std::array<bool, 256> firstBytes_{};  // the first bytes of their UTF-8 forms
  std::vector<unsigned char> firstList_;
};

// What convertComposed() returns for a text it can't convert.
inline constexpr std::size_t kNotConverted = static_cast<std::size_t>(-1);

// Appends the UTF-8 text `utf8` to `out` in the code page `cp`, composed: converted as it is
// first, and composed only where it holds one of the page's characters that are not inert or
// does not convert as it is (a code page that needs a letter decomposed, as windows-1258,
// decomposes it). Where the composed form has a character the page lacks (U+212B ANGSTROM SIGN,
// which windows-932 has, composes to U+00C5, which it lacks), the text goes in as it is.
// Returns the bytes appended; kNotConverted where neither form converts, with `lacking` the
// character to name (one the text holds as it was typed), `out` as it was.
std::size_t convertComposed(const deffile::CodePage& cp, const NotInertCharacters& notInert,
                            deffile::Composer& composer, std::string_view utf8,
                            deffile::TextBuffer& out, char32_t& lacking);

// Appends `utf8` to `out` in `cp` character by character, each that the page lacks (or that is
// a stand-in of a byte) as '?'; returns the bytes appended.
std::size_t convertWithMarks(const deffile::CodePage& cp, std::string_view utf8,
                             deffile::TextBuffer& out);

}  // namespace deftool
