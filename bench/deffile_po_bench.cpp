// The PO bridge on the largest table: export and import of 65,535 entries, each beside the
// load of the same file (both run a load first, so the load is their yardstick). The files go
// to a memory file system where there is one, so that the disk's sync time, which every save
// pays alike, doesn't drown the work measured.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_run.h"
#include "deffile/bytefile.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "po.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 65535;

const benchsupport::ScratchFolder& folder() {
  static const benchsupport::ScratchFolder f(
      fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path(),
      "karvo-po-bench");
  return f;
}

// Texts as a game's table holds them: words of 2 to 9 letters, some accented, now and then a
// quote, a backslash or a typographic character, 0 to 200 bytes long.
std::vector<std::string> gameTexts(std::uint32_t seed, const char* prefix) {
  static const char accented[] = "\xe9\xe8\xe0\xe7\xf4\xfc\xdf\xf1";
  static const char* const specials[] = {"\"", "\\", "\x85", "\x93", "\x94", "\x80", "'", "%d"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> length(0, 200), wordLength(2, 9), letter('a', 'z'),
      pick(0, 99), eight(0, 7);
  std::vector<std::string> texts(kEntries);
  for (int i = 0; i < kEntries - 1; ++i) {
    std::string& t = texts[static_cast<std::size_t>(i)];
    const std::size_t want = static_cast<std::size_t>(length(rng));
    if (want > 0) t = prefix;
    while (t.size() < want) {
      for (int k = wordLength(rng); k > 0; --k)
        t += pick(rng) < 6 ? accented[eight(rng)] : static_cast<char>(letter(rng));
      const int p = pick(rng);
      t += p < 3 ? specials[eight(rng)] : " ";
    }
    t.resize(want);
  }
  texts.back() = "EndOfFile!";
  return texts;
}

void putLe32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Identifiers 1000 up, every fiftieth one used twice.
std::string tableBytes(const std::vector<std::string>& texts) {
  std::string out;
  putLe32(out, kEntries);
  putLe32(out, 0);
  std::uint32_t pos = 8u * (kEntries + 1);
  for (int i = 0; i < kEntries; ++i) {
    putLe32(out, static_cast<std::uint32_t>(1000 + i - (i % 50 == 49 ? 1 : 0)));
    putLe32(out, pos);
    pos += static_cast<std::uint32_t>(texts[static_cast<std::size_t>(i)].size()) + 1;
  }
  for (const auto& t : texts) {
    out += t;
    out += '\0';
  }
  return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
  deffile::replaceFile(path, [&](deffile::OutputFile& f) { f.write(bytes.data(), bytes.size()); });
}

// The source table, its translation, and the PO file that carries the translation.
struct Files {
  std::string source, translation, po;
  std::int64_t sourceBytes = 0, poBytes = 0;
};

const Files& files() {
  static const Files f = [] {
    Files out;
    out.source = folder().file("en.def");
    out.translation = folder().file("fr.def");
    out.po = folder().file("fr.po");
    const std::string en = tableBytes(gameTexts(20240601, "")),
                      fr = tableBytes(gameTexts(7, "Le "));
    writeFile(out.source, en);
    writeFile(out.translation, fr);
    deftool::exportPo(out.source, out.po, {out.translation, "fr"}, deffile::CodePage(1252));
    out.sourceBytes = static_cast<std::int64_t>(en.size());
    out.poBytes = static_cast<std::int64_t>(fs::file_size(out.po));
    return out;
  }();
  // What making the files took goes back to the system, so that a child process starts with
  // nothing of it to copy on write.
  ::malloc_trim(0);
  return f;
}

// Runs `op` in a child process per iteration and takes the time of one run there. Fresh
// (argument 1): the first run, which starts with the memory a new process has and pays for every
// page it touches, as a deftool command does. Warm (0): a second run, on the memory the first
// one gave back and the child keeps, so that only the work itself is timed.
void measure(benchmark::State& state, const std::function<void()>& op) {
  const bool fresh = state.range(0) != 0;
  const auto firstRun = [&] {
    // Freed memory stays with the process for the next run (all of it fits under these).
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    op();
  };
  double faults = 0;
  for (auto _ : state) {
    const benchsupport::ChildRun run =
        benchsupport::runInChild(fresh ? std::function<void()>() : firstRun, op);
    if (run.seconds < 0) {
      state.SkipWithError("the run failed");
      break;
    }
    state.SetIterationTime(run.seconds);
    faults += run.faults;
  }
  state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
}

void BM_PoLoadOfTheSource(benchmark::State& state) {
  const Files& f = files();
  measure(state, [&] {
    deffile::MemoryTable table;
    deffile::NullProgress progress;
    std::int32_t count = 0;
    deffile::loadDefFile(f.source, table, progress, &count);
    if (count != kEntries) throw std::runtime_error("wrong table");
  });
  state.SetBytesProcessed(state.iterations() * f.sourceBytes);
}

void BM_PoExport(benchmark::State& state) {
  const Files& f = files();
  const std::string out = folder().file("export.po");
  measure(state, [&] { deftool::exportPo(f.source, out, {}, deffile::CodePage(1252)); });
  state.counters["po_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  state.SetBytesProcessed(state.iterations() * f.sourceBytes);
}

// Every entry translated: each takes its msgstr, checked through the code page.
void BM_PoImport(benchmark::State& state) {
  const Files& f = files();
  const std::string out = folder().file("import.def");
  measure(state, [&] {
    const deftool::ImportCounts counts = deftool::importPo(f.source, f.po, out);
    // The end marker and the texts that came out empty are not translated.
    if (counts.translated < kEntries - 2000 || counts.notInTable != 0)
      throw std::runtime_error("wrong import");
  });
  state.counters["po_MB"] = static_cast<double>(f.poBytes) / 1e6;
  state.SetBytesProcessed(state.iterations() * f.sourceBytes);
}

// The three side by side, warm and fresh.
BENCHMARK(BM_PoLoadOfTheSource)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoExport)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoImport)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
