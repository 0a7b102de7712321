#include "bounds.h"

#include <sys/stat.h>

#include <algorithm>

#include "deffile/errors.h"

namespace deftool {

std::uint64_t tableData(const std::string& path, std::int32_t count,
                        const deffile::TableData& data) {
  struct stat st {};
  const std::uint64_t size =
      ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  const std::uint64_t read =
      8 * (static_cast<std::uint64_t>(std::max(count, 0)) + 1) + data.textBytes();
  return std::min(size, read);
}

void refuseOutput(const std::string& what, const std::string& output, std::uint64_t limit,
                  const std::string& inputs) {
  throw deffile::Exception(what + ": " + output + " would pass " + std::to_string(limit) +
                           " bytes (64 times what " + inputs + " and 64 MiB more)");
}

}  // namespace deftool
