// Timing in a child process forked for the purpose, so that each run starts with the memory a
// fresh process has: nothing an earlier run left with the allocator, no pages already mapped.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>

namespace benchsupport {

// What the child reports: the seconds `work` took (-1 when it failed, with the error), the
// processor seconds it was given meanwhile (user and system: on a machine others share, the time
// it would take alone), and its page faults.
struct ChildRun {
  double seconds = -1;
  double cpuSeconds = 0;
  double faults = 0;
  char error[120] = {};
};

// Forks a child that runs `prepare` (untimed), then `work` (timed), and returns its report.
inline ChildRun runInChild(const std::function<void()>& prepare,
                           const std::function<void()>& work) {
  const auto faults = [] {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_minflt);
  };
  const auto cpu = [] {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    const auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(ru.ru_utime) + seconds(ru.ru_stime);
  };
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ChildRun report;
    try {
      if (prepare) prepare();
      const double before = faults(), cpuBefore = cpu();
      const auto start = std::chrono::steady_clock::now();
      work();
      report.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      report.cpuSeconds = cpu() - cpuBefore;
      report.faults = faults() - before;
    } catch (const std::exception& e) {
      std::snprintf(report.error, sizeof report.error, "%s", e.what());
    }
    if (::write(fds[1], &report, sizeof report) != sizeof report) ::_exit(1);
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildRun report;
  if (::read(fds[0], &report, sizeof report) != sizeof report) {
    report.seconds = -1;
    std::snprintf(report.error, sizeof report.error, "the child died");
  }
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return report;
}

}  // namespace benchsupport
