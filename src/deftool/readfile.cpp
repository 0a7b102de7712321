#include "readfile.h"

#include <algorithm>
#include <cstdint>

#include "deffile/bytefile.h"
#include "pages.h"

namespace deftool {

std::string readWholeFile(const std::string& path) {
  return deffile::InputFile(path).readAll();
}

void readWholeFile(const std::string& path, deffile::TextBuffer& into) {
  deffile::InputFile file(path);
  into.resize(0);
  // The size is only a hint: the file is read to its end, however long that is now. A byte more
  // than it says lets the first read find the end.
  std::size_t want = static_cast<std::size_t>(std::max<std::int64_t>(file.size(), 0)) + 1;
  reserveInLargePages(into, want);
  for (;;) {
    const std::size_t at = into.size();
    into.resize(at + want);
    into.prefault(at, at + want);
    const std::size_t got = file.readAt(into.data() + at, want, static_cast<std::int64_t>(at));
    into.resize(at + got);
    if (got < want) return;
    want = std::max<std::size_t>(at + got, 1 << 16);
  }
}

}  // namespace deftool
