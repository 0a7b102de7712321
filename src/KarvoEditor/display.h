// Whether there is a display to open the window on, tried the way Qt will try it: a windowed
// program without one should say so plainly, where Qt would abort.
#pragma once

#include <string>

// Empty when one of the platforms Qt will try has its display (or is one whose display can't
// be tried from here, such as offscreen); otherwise what is missing, for the user.
std::string missingDisplay();
