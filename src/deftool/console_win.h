// Text for a Windows console. deftool writes UTF-8 (its dumps, its messages and the file names
// in them), which a console would read in its own code page (the OEM one: 866 on a Russian
// system, 932 on a Japanese one) and show as other characters.
#pragma once

namespace deftool {

// Where standard output or standard error is a console, what the program writes there from
// now on goes through the console's wide-character interface (UTF-16, whatever the console's
// code page), until the program ends. Output redirected to a file or a pipe is left as it is:
// bytes. Call once, before anything is written.
void relayConsoleText();

}  // namespace deftool
