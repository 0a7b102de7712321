// Loads definition files one after the other into one table, as the editor's Open does, and
// prints for each load its time, the resident memory after it and the process's peak so far.
//   karvo_measure_load FILE...
#include <chrono>
#include <cstdio>
#include <string>

#include "deffile/deffile.h"
#include "measure_memory.h"

using measure::peakMiB;
using measure::residentMiB;

int main(int argc, char** argv) {
  deffile::MemoryTable table;
  deffile::NullProgress progress;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::int32_t count = 0;
    std::string result = "loaded";
    const auto start = std::chrono::steady_clock::now();
    try {
      deffile::loadDefFile(argv[i], table, progress, &count);
    } catch (const std::exception& e) {
      result = e.what();
      status = 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%s: %s (%d entries) in %.3f s, resident %.1f MiB, peak %.1f MiB\n", argv[i],
                result.c_str(), count, took.count(), residentMiB(), peakMiB());
  }
  return status;
}
