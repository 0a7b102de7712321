#include "readfile.h"

#include "deffile/bytefile.h"

namespace deftool {

std::string readWholeFile(const std::string& path) {
  deffile::ByteFile in;
  in.openRead(path);
  std::string bytes;
  // The size is only a hint: the file is read to its end, however long that is now.
  bytes.reserve(static_cast<std::size_t>(std::max<std::int64_t>(in.size(), 0)));
  for (std::string_view chunk = in.peek(); !chunk.empty(); chunk = in.peek()) {
    bytes.append(chunk);
    in.skip(chunk.size());
  }
  in.close();
  return bytes;
}

}  // namespace deftool
