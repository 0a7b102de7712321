// Unicode's canonical combining classes, from a table made from ICU (combiningclasses.cpp), for
// where the system's Unicode functions give none (Windows).
#pragma once

namespace deffile {

// The canonical combining class of `c`: 0 for a starter, else the class of the mark.
unsigned combiningClass(char32_t c);

}  // namespace deffile
