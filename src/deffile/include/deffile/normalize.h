// Unicode's composed form (NFC), through the system's Unicode library (ICU; on Windows, Windows'
// own NormalizeString): text typed as a letter and a combining mark, as some tools save it,
// becomes the letter a code page holds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace deffile {

// Brings texts to their composed form, keeping what it learns of the characters it meets, so
// that a text already composed (nearly every one) costs a look at each character.
class Composer {
 public:
  // The composed form of the UTF-8 text `utf8`: `utf8` itself where it is in that form already
  // (or is no well-formed UTF-8, left for the caller to refuse), else the composed text, valid
  // until the next call.
  std::string_view composed(std::string_view utf8);
  // Whether every character of `utf8` stays as it is in the composed form whatever comes
  // before or after it (so that any text made of them is composed).
  bool inert(std::string_view utf8) { return allInert(utf8); }

 private:
  // Whether every character of `utf8` stays as it is whatever comes before or after it (the
  // library's quick check says yes, and it combines with nothing before it).
  bool allInert(std::string_view utf8);
  // The bits of the characters index * 64 to index * 64 + 63 that are inert.
  std::uint64_t block(std::size_t index) { return known_[index] ? inert_[index] : fill(index); }
  std::uint64_t fill(std::size_t index);

  std::string storage_;
  // Below U+10000, by blocks of 64 characters: whether a block's bits are known yet, and each
  // character's.
  std::array<bool, 1024> known_{};
  std::array<std::uint64_t, 1024> inert_{};
};

}  // namespace deffile
