// Loads any bytes as a definition file. A load either raises one of the program's own errors or
// yields a table; such a table is saved, and loading that file must give the same identifiers
// and texts back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "deffile/deffile.h"
#include "deffile/errors.h"

namespace {

namespace fs = std::filesystem;

// A private folder on a memory file system when there is one (saves sync their files).
const fs::path& scratch() {
  static const fs::path dir = [] {
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("karvo-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratch(), ec);
    });
    return d;
  }();
  return dir;
}

void writeInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "round trip broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string in = (scratch() / "in.def").string();
  const std::string out = (scratch() / "out.def").string();
  writeInput(in, data, size);

  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = -1;
  try {
    deffile::loadDefFile(in, table, progress, &count);
  } catch (const deffile::Exception&) {
    // A failed load leaves the table as it was, titles aside.
    if (count != -1 || table.rowCount() != 2 || !table.cell(deffile::kColText, 1).empty())
      fail("failed load changed the table");
    return 0;
  }
  if (size == 0) {
    if (count != -1 || table.rowCount() != 2) fail("empty file changed the table");
    return 0;
  }
  if (count < 0 || count > 65535 || table.rowCount() != count + 1) fail("row count");

  deffile::saveToFile(out, table, count, progress);
  deffile::MemoryTable back;
  std::int32_t backCount = -1;
  deffile::loadDefFile(out, back, progress, &backCount);
  if (backCount != count || back.rowCount() != count + 1) fail("count");
  for (int r = 1; r <= count; ++r) {
    if (back.cell(deffile::kColId, r) != table.cell(deffile::kColId, r)) fail("identifier");
    if (back.text(r) != table.text(r)) fail("text");
    if (back.cell(deffile::kColNumber, r) != deffile::entryNumber(r)) fail("number");
  }
  return 0;
}
