// Unicode's composed form (NFC), through the system's Unicode library (ICU): text typed as a
// letter and a combining mark, as some tools save it, becomes the letter a code page holds.
#pragma once

#include <string>
#include <string_view>

namespace deffile {

// The composed form of the UTF-8 text `utf8`: `utf8` itself where it is in that form already
// (or is no well-formed UTF-8, left for the caller to refuse), else the composed text, put in
// `storage`.
std::string_view composed(std::string_view utf8, std::string& storage);

}  // namespace deffile
