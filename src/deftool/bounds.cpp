/*
 * Measures input sizes in bytes and raises the error for an output past a limit that the caller
 * passes in.
 */
#include "bounds.h"

#include <algorithm>

#include "deffile/bytefile.h"
#include "deffile/errors.h"

namespace deftool {

std::uint64_t fileSize(const std::string& path) {
  try {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(deffile::InputFile(path).size(), 0));
  } catch (const deffile::Exception&) {
    // A file that raises counts as empty, so tableData() then gives 0 too.
    return 0;
  }
}

std::uint64_t tableData(const std::string& path, std::int32_t count,
                        const deffile::TableData& data) {
  const std::uint64_t size = fileSize(path);
  // Count 3 with 100 text bytes gives 8 * 4 + 100 = 132; widening before adding 1 keeps the
  // largest count from overflowing.
  const std::uint64_t read =
      8 * (static_cast<std::uint64_t>(std::max(count, 0)) + 1) + data.textBytes();
  return std::min(size, read);
}

void refuseOutput(const std::string& what, const std::string& output, std::uint64_t limit,
                  const std::string& inputs) {
  // The factor and margin are fixed text, so they hold only if `limit` was computed that way.
  throw deffile::Exception(what + ": " + output + " would pass " + std::to_string(limit) +
                           " bytes (64 times what " + inputs + " and 64 MiB more)");
}

}  // namespace deftool
