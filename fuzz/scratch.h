// What the fuzz targets share: a private folder for their files and a way to write one.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzsupport {

// A private folder on a memory file system when there is one (saves sync their files),
// removed when the target ends normally. libFuzzer ends a timed run without running exit
// handlers, so scripts/run-fuzz.sh gives the targets a folder of its own (KARVO_FUZZ_SCRATCH)
// that it removes itself.
inline const std::filesystem::path& scratch() {
  namespace fs = std::filesystem;
  static const fs::path dir = [] {
    const char* given = std::getenv("KARVO_FUZZ_SCRATCH");
    const fs::path base = given && *given                ? fs::path(given)
                          : fs::is_directory("/dev/shm") ? fs::path("/dev/shm")
                                                         : fs::temp_directory_path();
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

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

}  // namespace fuzzsupport
