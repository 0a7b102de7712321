// Loading and saving the largest table a definition file can carry, each beside a baseline
// that only moves the same bytes: one read() and a memchr walk of every text for the load,
// one write() for the save.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "deffile/deffile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxEntries = 65535;

void putLe32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A scratch folder for the generated files, removed when the program ends.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "karvo-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

Scratch& scratch() {
  static Scratch s;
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

long minorFaults() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return ru.ru_minflt;
}

// Page faults per iteration: each costs several microseconds, so fresh memory shows here.
void countFaults(benchmark::State& state, long before) {
  state.counters["faults"] = benchmark::Counter(static_cast<double>(minorFaults() - before),
                                                benchmark::Counter::kAvgIterations);
}

double peakRssMiB() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_LoadBaseline(benchmark::State& state) {
  const std::string& path = maxTablePath();
  std::string buf;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    buf.resize(static_cast<std::size_t>(st.st_size));
    if (::read(fd, buf.data(), buf.size()) != st.st_size) state.SkipWithError("short read");
    ::close(fd);
    const auto* p = reinterpret_cast<const unsigned char*>(buf.data());
    const int count = p[0] | p[1] << 8;
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) {
      const unsigned char* rec = p + 8 + 8 * i + 4;
      const std::uint32_t pos = rec[0] | rec[1] << 8 | rec[2] << 16 | std::uint32_t(rec[3]) << 24;
      const void* zero = std::memchr(p + pos, 0, buf.size() - pos);
      total += static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - (p + pos));
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(maxTableBytes().size()));
}
BENCHMARK(BM_LoadBaseline)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
  const std::string& path = maxTablePath();
  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = 0;
  for (auto _ : state) {
    deffile::loadDefFile(path, table, progress, &count);
    benchmark::DoNotOptimize(table.text(kMaxEntries).data());
  }
  if (count != kMaxEntries || table.text(kMaxEntries) != "EndOfFile!")
    state.SkipWithError("wrong table");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(maxTableBytes().size()));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_SaveBaseline(benchmark::State& state) {
  const std::string& bytes = maxTableBytes();
  const std::string path = scratch().file("baseline-out.def");
  const long faults = minorFaults();
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      state.SkipWithError("short write");
    ::close(fd);
  }
  countFaults(state, faults);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_SaveBaseline)->Unit(benchmark::kMillisecond);

// The same, made as durable as the save makes its file: synced, renamed into place, and the
// folder synced.
void BM_SaveBaselineSynced(benchmark::State& state) {
  const std::string& bytes = maxTableBytes();
  const std::string tmp = scratch().file("baseline-synced.tmp");
  const std::string path = scratch().file("baseline-synced.def");
  const long faults = minorFaults();
  for (auto _ : state) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      state.SkipWithError("short write");
    ::fsync(fd);
    ::close(fd);
    ::rename(tmp.c_str(), path.c_str());
    const int dir = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
  }
  countFaults(state, faults);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_SaveBaselineSynced)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = 0;
  deffile::loadDefFile(maxTablePath(), table, progress, &count);
  const std::string path = scratch().file("saved.def");
  const long faults = minorFaults();
  for (auto _ : state) deffile::saveToFile(path, table, count, progress);
  if (fs::file_size(path) != maxTableBytes().size()) state.SkipWithError("wrong size");
  countFaults(state, faults);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(maxTableBytes().size()));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// Every entry shares one 64 KiB text: the text is read once, and the table's memory stays of
// the order of the file's size. peak_rss_MiB is the process's peak; run this benchmark alone
// (--benchmark_filter=SharedText) for a figure that belongs to it.
void BM_LoadSharedText(benchmark::State& state) {
  const std::string& path = sharedTextPath();
  const double before = peakRssMiB();
  for (auto _ : state) {
    deffile::MemoryTable table;
    deffile::NullProgress progress;
    deffile::loadDefFile(path, table, progress);
    benchmark::DoNotOptimize(table.text(kMaxEntries).data());
  }
  state.counters["file_KiB"] = static_cast<double>(fs::file_size(path)) / 1024.0;
  state.counters["peak_rss_MiB"] = peakRssMiB();
  state.counters["peak_rss_growth_MiB"] = peakRssMiB() - before;
}
BENCHMARK(BM_LoadSharedText)->Unit(benchmark::kMillisecond);

}  // namespace
