/*
 * Sends results through stdout's buffer and messages to stderr; failures raise an error for
 * results but are ignored for messages.
 */
#include "deftool/output.h"

#include <cerrno>
#include <cstdio>

#include "deffile/errors.h"

namespace deftool {

void writeOutput(std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
    deffile::raiseFromErrno(errno);
}

void flushOutput() {
  // Buffered bytes may fail only here, after writeOutput() has returned normally.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) deffile::raiseFromErrno(errno);
}

void writeMessage(std::string_view line) {
  // Whatever was printed before stays before it.
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace deftool
