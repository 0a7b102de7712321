// The process's memory as the measuring programs report it.
#pragma once

#include <sys/resource.h>

#include <fstream>

namespace measure {

// Resident now.
inline double residentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1 << 20);
}

// The most resident so far.
inline double peakMiB() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

}  // namespace measure
