#include "readfile.h"

#include <cstring>
#include <memory>

#include "deffile/bytefile.h"

namespace deftool {

std::string readTextFile(const std::string& path) {
  // Through a piece at a time, without trusting the size the system reports: a sparse file's
  // holes read as 0 bytes, and the first one ends what is read.
  constexpr std::size_t kPiece = 1 << 18;
  deffile::InputFile file(path);
  std::string out;
  const auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
  for (;;) {
    const std::size_t got = file.readAt(piece.get(), kPiece, static_cast<std::int64_t>(out.size()));
    if (const void* zero = std::memchr(piece.get(), 0, got)) {
      out.append(piece.get(),
                 static_cast<std::size_t>(static_cast<const char*>(zero) - piece.get()) + 1);
      return out;
    }
    out.append(piece.get(), got);
    if (got < kPiece) return out;
  }
}

}  // namespace deftool
