// Loading and saving the largest table a definition file can carry, each beside a baseline
// that only moves the same bytes: one read() and a memchr walk of every text for the load (into
// memory from malloc, and into memory got the way the loader gets its own), one write() for the
// save. Every load, save and baseline runs in a child process forked for
// it and timed there, so each starts as in a fresh process: no memory that an earlier iteration
// left with the allocator, no pages already mapped. At the end the ratios to the baselines are
// printed (with --benchmark_repetitions=N, the median of N runs and their range), and those of
// export-po and import-po to the load of their table in each code page (deffile_po_bench.cpp).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_run.h"
#include "deffile/deffile.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxEntries = 65535;

void putLe32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The generated files, on disk: the save benchmarks sync them.
const benchsupport::ScratchFolder& scratch() {
  static const benchsupport::ScratchFolder s(fs::temp_directory_path(), "karvo-bench");
  return s;
}

void writeFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot write " + path);
  ::close(fd);
}

// 65,535 entries with texts of 0 to 200 printable bytes (about 6.5 MB), laid out as the
// editor writes them; the last one is the end marker.
const std::string& maxTableBytes() {
  static const std::string bytes = [] {
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<int> length(0, 200), letter(0x20, 0x7E);
    std::vector<std::string> texts(kMaxEntries);
    for (int i = 0; i < kMaxEntries - 1; ++i) {
      texts[i].resize(static_cast<std::size_t>(length(rng)));
      for (char& c : texts[i]) c = static_cast<char>(letter(rng));
    }
    texts.back() = "EndOfFile!";
    std::string out;
    putLe32(out, kMaxEntries);
    putLe32(out, 0);
    std::uint32_t pos = 8u * (kMaxEntries + 1);
    for (int i = 0; i < kMaxEntries; ++i) {
      putLe32(out, static_cast<std::uint32_t>(rng()));
      putLe32(out, pos);
      pos += static_cast<std::uint32_t>(texts[i].size()) + 1;
    }
    for (const auto& t : texts) {
      out += t;
      out += '\0';
    }
    return out;
  }();
  return bytes;
}

const std::string& maxTablePath() {
  static const std::string path = [] {
    std::string p = scratch().file("max.def");
    writeFile(p, maxTableBytes());
    return p;
  }();
  return path;
}

// The same table with its index in random order (the end marker last still): the load has to
// sort the entries by their text offsets.
const std::string& shuffledTablePath() {
  static const std::string path = [] {
    std::string bytes = maxTableBytes();
    std::vector<std::uint32_t> order(kMaxEntries - 1);
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(20261215));
    const std::string original = bytes;
    for (std::size_t i = 0; i < order.size(); ++i)
      std::memcpy(&bytes[8 + 8 * i], &original[8 + 8 * order[i]], 8);
    std::string p = scratch().file("shuffled.def");
    writeFile(p, bytes);
    return p;
  }();
  return path;
}

// 65,535 entries that all point at one text of 64 KiB.
const std::string& sharedTextPath() {
  static const std::string path = [] {
    std::string out;
    putLe32(out, kMaxEntries);
    putLe32(out, 0);
    const std::uint32_t pos = 8u * (kMaxEntries + 1);
    for (int i = 0; i < kMaxEntries; ++i) {
      putLe32(out, static_cast<std::uint32_t>(i));
      putLe32(out, pos);
    }
    out.append(64 * 1024, 'S');
    out += '\0';
    std::string p = scratch().file("shared.def");
    writeFile(p, out);
    return p;
  }();
  return path;
}

// Runs `work` in a fresh child per iteration and records its time as the iteration's.
void inFreshProcess(benchmark::State& state, const std::function<void()>& work) {
  double faults = 0;
  for (auto _ : state) {
    const benchsupport::ChildRun run = benchsupport::runInChild(nullptr, work);
    if (run.seconds < 0) {
      state.SkipWithError(run.error);
      break;
    }
    state.SetIterationTime(run.seconds);
    faults += run.faults;
  }
  state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
}

// Reads the file into `buf` and walks its texts.
void readAndWalk(unsigned char* buf, std::size_t size) {
  const int fd = ::open(maxTablePath().c_str(), O_RDONLY | O_CLOEXEC);
  if (::read(fd, buf, size) != static_cast<ssize_t>(size)) throw std::runtime_error("short read");
  ::close(fd);
  const unsigned char* p = buf;
  const int count = p[0] | p[1] << 8;
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) {
    const unsigned char* rec = p + 8 + 8 * i + 4;
    const std::uint32_t pos = rec[0] | rec[1] << 8 | rec[2] << 16 | std::uint32_t(rec[3]) << 24;
    const void* zero = std::memchr(p + pos, 0, size - pos);
    total += static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - (p + pos));
  }
  benchmark::DoNotOptimize(total);
}

// Into fresh memory from malloc, as a program would read a file.
void loadBaseline() {
  const std::size_t size = maxTableBytes().size();
  const auto buf = std::make_unique_for_overwrite<unsigned char[]>(size);
  readAndWalk(buf.get(), size);
}

// Into fresh memory got as the loader gets its own for a large file (a mapping in large pages,
// mapped at once), so that the ratio to it shows the loader's own work.
void loadBaselineLargePages() {
  const std::size_t size = maxTableBytes().size();
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
#ifdef MADV_HUGEPAGE
  ::madvise(p, size, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  ::madvise(p, size, MADV_POPULATE_WRITE);
#endif
  readAndWalk(static_cast<unsigned char*>(p), size);
  ::munmap(p, size);
}

void BM_LoadBaseline(benchmark::State& state) {
  maxTablePath();
  inFreshProcess(state, loadBaseline);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(maxTableBytes().size()));
}
BENCHMARK(BM_LoadBaseline)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LoadBaselineLargePages(benchmark::State& state) {
  maxTablePath();
  inFreshProcess(state, loadBaselineLargePages);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(maxTableBytes().size()));
}
BENCHMARK(BM_LoadBaselineLargePages)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Load(benchmark::State& state) {
  maxTablePath();
  inFreshProcess(state, [] {
    deffile::MemoryTable table;
    deffile::NullProgress progress;
    std::int32_t count = 0;
    deffile::loadDefFile(maxTablePath(), table, progress, &count);
    if (count != kMaxEntries || table.text(kMaxEntries) != "EndOfFile!")
      throw std::runtime_error("wrong table");
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(maxTableBytes().size()));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LoadShuffled(benchmark::State& state) {
  const std::string& path = shuffledTablePath();
  inFreshProcess(state, [&] {
    deffile::MemoryTable table;
    deffile::NullProgress progress;
    deffile::loadDefFile(path, table, progress);
    if (table.text(kMaxEntries) != "EndOfFile!") throw std::runtime_error("wrong table");
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(maxTableBytes().size()));
}
BENCHMARK(BM_LoadShuffled)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SaveBaseline(benchmark::State& state) {
  const std::string& bytes = maxTableBytes();
  const std::string path = scratch().file("baseline-out.def");
  inFreshProcess(state, [&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("short write");
    ::close(fd);
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_SaveBaseline)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same, made as durable as the save makes its file: synced, renamed into place, and the
// folder synced.
void BM_SaveBaselineSynced(benchmark::State& state) {
  const std::string& bytes = maxTableBytes();
  const std::string tmp = scratch().file("baseline-synced.tmp");
  const std::string path = scratch().file("baseline-synced.def");
  inFreshProcess(state, [&] {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("short write");
    ::fsync(fd);
    ::close(fd);
    ::rename(tmp.c_str(), path.c_str());
    const int dir = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_SaveBaselineSynced)->Unit(benchmark::kMillisecond)->UseManualTime();

// A save of the table as a load left it: the table is loaded here, before the children.
void BM_Save(benchmark::State& state) {
  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = 0;
  deffile::loadDefFile(maxTablePath(), table, progress, &count);
  const std::string path = scratch().file("saved.def");
  inFreshProcess(state, [&] { deffile::saveToFile(path, table, count, progress); });
  if (fs::file_size(path) != maxTableBytes().size()) state.SkipWithError("wrong size");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(maxTableBytes().size()));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseManualTime();

// A save of three entries into a folder that holds state.range(0) other files: each save walks
// its path a name at a time and looks through the folder for temporary files that killed saves
// left behind.
void BM_SaveSmallInACrowdedFolder(benchmark::State& state) {
  const benchsupport::ScratchFolder folder(fs::temp_directory_path(), "karvo-bench-crowded");
  for (std::int64_t i = 0; i < state.range(0); ++i)
    writeFile(folder.file("f" + std::to_string(i)), "");
  deffile::MemoryTable table;
  table.setRowCount(4);
  for (int r = 1; r <= 3; ++r) {
    table.setCell(deffile::kColId, r, std::to_string(r));
    table.setCell(deffile::kColText, r, "text");
  }
  deffile::NullProgress progress;
  const std::string path = folder.file("small.def");
  for (auto _ : state) deffile::saveToFile(path, table, 3, progress);
}
BENCHMARK(BM_SaveSmallInACrowdedFolder)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Every entry shares one 64 KiB text, read once: about as fast as a file of that size.
void BM_LoadSharedText(benchmark::State& state) {
  const std::string& path = sharedTextPath();
  inFreshProcess(state, [&] {
    deffile::MemoryTable table;
    deffile::NullProgress progress;
    deffile::loadDefFile(path, table, progress);
    benchmark::DoNotOptimize(table.text(kMaxEntries).data());
  });
  state.counters["file_KiB"] = static_cast<double>(fs::file_size(path)) / 1024.0;
}
BENCHMARK(BM_LoadSharedText)->Unit(benchmark::kMillisecond)->UseManualTime();

// Prints as the console does, and keeps each run's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Each repetition's time, or with --benchmark_report_aggregates_only their median alone.
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations <= 0) continue;
      const double perIteration = run.real_accumulated_time / static_cast<double>(run.iterations);
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      const auto cpu = run.counters.find("cpu_ms");
      if (run.run_type == Run::RT_Iteration) {
        times_[name].push_back(perIteration);
        if (cpu != run.counters.end()) times_[name + "/cpu"].push_back(cpu->second.value);
      } else if (run.aggregate_name == "median") {
        medians_[name] = perIteration;
        if (cpu != run.counters.end()) medians_[name + "/cpu"] = cpu->second.value;
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    ratio("load", "BM_Load", "BM_LoadBaseline");
    ratio("load, baseline in large pages", "BM_Load", "BM_LoadBaselineLargePages");
    ratio("save", "BM_Save", "BM_SaveBaselineSynced");
    ratio("save, unsynced baseline", "BM_Save", "BM_SaveBaseline");
    // The PO bridge beside the load of its table, each code page, in a fresh process: in wall
    // time, and in the processor time the child was given (what it would take alone on a
    // machine others share).
    for (const char* codePage : {"1252", "1251", "932"})
      for (const char* time : {"", "/cpu"}) {
        const std::string args = std::string("/cp:") + codePage + "/fresh:1";
        const std::string what =
            std::string(*time ? "processor time of " : "") + "%s, windows-" + codePage;
        char label[96];
        std::snprintf(label, sizeof label, what.c_str(), "export-po");
        ratio(label, "BM_PoExport" + args + time, "BM_PoLoadOfTheSource" + args + time);
        std::snprintf(label, sizeof label, what.c_str(), "import-po");
        ratio(label, "BM_PoImport" + args + time, "BM_PoLoadOfTheSource" + args + time);
        std::snprintf(label, sizeof label, what.c_str(),
                      "import-po's floor (load, PO file read, save)");
        ratio(label, "BM_PoImportFloor" + args + time, "BM_PoLoadOfTheSource" + args + time);
      }
    // gettext's own PO reader beside ours, on the same file.
    for (const char* codePage : {"1252", "1251", "932"}) {
      char label[96];
      std::snprintf(label, sizeof label,
                    "libgettextpo's po_file_read (our reader the baseline), windows-%s", codePage);
      ratio(label, std::string("BM_PoReadGettextpo/") + codePage,
            std::string("BM_PoRead/") + codePage);
    }
    // The C library's and ICU's converters beside the code page's tables.
    for (const char* codePage : {"1252", "1251", "932"})
      for (const char* by : {"1", "2"}) {
        char label[96];
        std::snprintf(label, sizeof label,
                      "texts to UTF-8 by %s (the tables the baseline), windows-%s",
                      *by == '1' ? "iconv" : "ICU", codePage);
        const std::string of = std::string("BM_TextsToUtf8/cp:") + codePage + "/by:";
        ratio(label, of + by, of + "0");
      }
    // import-po beside its floor, warm and fresh: at most twice it.
    for (const char* codePage : {"1252", "1251", "932"})
      for (const char* fresh : {"0", "1"}) {
        const std::string args = std::string("/cp:") + codePage + "/fresh:" + fresh;
        char label[96];
        std::snprintf(label, sizeof label, "import-po (its floor the baseline), windows-%s%s",
                      codePage, *fresh == '1' ? ", fresh" : "");
        ratio(label, "BM_PoImport" + args, "BM_PoImportFloor" + args);
      }
  }

 private:
  void ratio(const char* what, const std::string& of, const std::string& to) {
    const auto a = times_.find(of), b = times_.find(to);
    if (a == times_.end() || b == times_.end()) {
      const auto ma = medians_.find(of), mb = medians_.find(to);
      if (ma != medians_.end() && mb != medians_.end())
        std::printf("ratio %s / its baseline: %.2f (of the medians)\n", what,
                    ma->second / mb->second);
      return;
    }
    std::vector<double> r;
    for (std::size_t i = 0; i < std::min(a->second.size(), b->second.size()); ++i)
      r.push_back(a->second[i] / b->second[i]);
    if (r.empty()) return;
    std::sort(r.begin(), r.end());
    std::printf("ratio %s / its baseline: %.2f (median of %zu runs, %.2f to %.2f)\n", what,
                r[r.size() / 2], r.size(), r.front(), r.back());
  }

  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
