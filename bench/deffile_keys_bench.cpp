// The keys that name a table's entries in a PO file (deftool's EntryKeys), on the largest
// table: made once per table by export-po and import-po, and looked up for every PO entry. A
// table whose identifiers do not rise needs a map from keys to rows; these benchmarks time it,
// its making and its look-ups, beside the rising table that needs none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "deffile/bytefile.h"
#include "deffile/deffile.h"
#include "keys.h"
#include "scratch_folder.h"

namespace {

constexpr int kEntries = 65535;

// A loaded table of kEntries entries with identifiers 1000 up, every fiftieth used twice, in
// entry order (rising) or shuffled, as the loader leaves it (identifiers kept as numbers).
const deffile::MemoryTable& table(bool shuffled) {
  static deffile::MemoryTable tables[2];
  static bool made[2] = {};
  deffile::MemoryTable& t = tables[shuffled];
  if (made[shuffled]) return t;
  std::vector<std::uint32_t> ids(kEntries);
  for (int i = 0; i < kEntries; ++i)
    ids[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(1000 + i - (i % 50 == 49));
  if (shuffled) std::shuffle(ids.begin(), ids.end(), std::mt19937(20240601));
  std::string bytes;
  const auto put32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  put32(kEntries);
  put32(0);
  const std::uint32_t text = 8u * (kEntries + 1);
  for (const std::uint32_t id : ids) {
    put32(id);
    put32(text);  // one shared text: the keys are what is measured
  }
  bytes += "a";
  bytes += '\0';
  static const benchsupport::ScratchFolder folder("/tmp", "karvo-keys-bench");
  const std::string path = folder.file(shuffled ? "shuffled.def" : "rising.def");
  deffile::replaceFile(path, [&](deffile::OutputFile& f) { f.write(bytes.data(), bytes.size()); });
  deffile::NullProgress progress;
  std::int32_t count = 0;
  deffile::loadDefFile(path, t, progress, &count);
  if (count != kEntries) throw std::runtime_error("wrong table");
  made[shuffled] = true;
  return t;
}

// Making the keys of every entry (argument: identifiers shuffled).
void BM_EntryKeysMade(benchmark::State& state) {
  const deffile::MemoryTable& t = table(state.range(0) != 0);
  for (auto _ : state) {
    const deftool::EntryKeys keys(t, kEntries);
    benchmark::DoNotOptimize(&keys);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

// Finding every entry by its key, in an order of their own (a PO file sorted another way than
// the table), so that no look-up is helped by the one before.
void BM_EntryKeysFound(benchmark::State& state) {
  const deffile::MemoryTable& t = table(state.range(0) != 0);
  const deftool::EntryKeys keys(t, kEntries);
  std::vector<std::string> names(kEntries);
  std::vector<int> order(kEntries);
  std::iota(order.begin(), order.end(), 1);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int i = 0; i < kEntries; ++i)
    names[static_cast<std::size_t>(i)] = keys.key(order[static_cast<std::size_t>(i)]);
  for (auto _ : state) {
    int next = 1;
    for (int i = 0; i < kEntries; ++i)
      if (keys.find(names[static_cast<std::size_t>(i)], next) != order[static_cast<std::size_t>(i)])
        throw std::runtime_error("key not found");
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

BENCHMARK(BM_EntryKeysMade)->ArgName("shuffled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EntryKeysFound)->ArgName("shuffled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
