// What deftool prints, all of it through here: what a command makes (a dump, check's findings,
// a table or PO file written to "-") goes to standard output as the bytes it is, and messages
// (errors, faults, notes, summaries) to standard error, a line each, in UTF-8.
#pragma once

#include <string_view>

namespace deftool {

// Raise the system's error where the bytes can't be written.
void writeOutput(std::string_view bytes);
void flushOutput();

// A line of text for the user ('\n' added).
void writeMessage(std::string_view line);

}  // namespace deftool
