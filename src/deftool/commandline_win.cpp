// On Windows the command line is UTF-16; the narrow argv is it converted to the system's code
// page, which loses every character that code page lacks (a Japanese file name on a Russian
// system). The words are taken from the wide command line, split as the C run-time splits it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs
#include <shellapi.h>

#include <cstdio>

#include "console_win.h"
#include "deffile/errors_win.h"
#include "deftool/cli.h"

namespace deftool {

std::vector<std::string> programArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!words) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) out.push_back(deffile::utf8Path(words[i]));
  ::LocalFree(words);
  return out;
}

void binaryStandardStreams() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  relayConsoleText();
}

}  // namespace deftool
