// The PO bridge on the largest table: export and import of 65,535 entries, each beside the
// load of the same file (both run a load first, so the load is their yardstick), for a Western
// table (windows-1252), a Russian one (windows-1251) and a Japanese one (windows-932, a
// double-byte code page). The export and the import build their code page's tables as a command
// does. The files go to a memory file system where there is one, so that the disk's sync time,
// which every save pays alike, doesn't drown the work measured.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifdef KARVO_GETTEXTPO
#include <gettext-po.h>
#endif

#include <unicode/ucnv.h>

#include "child_run.h"
#include "deffile/bytefile.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "pages.h"
#include "po.h"
#include "pofile.h"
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

// Texts as a game's table holds them: words of 2 to 9 letters, now and then a quote, a
// backslash or a typographic character, 0 to 200 bytes long, in the code page `codePage`:
// Western (some letters accented), Russian (Cyrillic letters, bytes 0xC0..0xFF) or Japanese
// (kana and kanji, two bytes each, some with a backslash as their trail byte).
std::vector<std::string> gameTexts(int codePage, std::uint32_t seed, const char* prefix) {
  static const char accented[] = "\xe9\xe8\xe0\xe7\xf4\xfc\xdf\xf1";
  // Quotes, a backslash, "%d", and typographic characters (…, “, ” and € in windows-1252; …, “,
  // ” and Ђ in windows-1251). In windows-932 those bytes start pairs, so its texts take the
  // ASCII ones alone.
  static const char* const specials[] = {"\"", "\\", "'", "%d", "\x85", "\x93", "\x94", "\x80"};
  // Japanese letters: hiragana, katakana (ソ, 0x83 0x5C, among them) and kanji (表, 0x95 0x5C).
  static const std::vector<std::string> japanese = [] {
    const deffile::CodePage cp(932);
    std::vector<std::string> out;
    const auto add = [&](char32_t from, char32_t to) {
      for (char32_t c = from; c <= to; ++c) {
        char bytes[3];
        if (cp.encode(c, bytes) == 2) out.emplace_back(bytes, 2);
      }
    };
    add(0x3041, 0x3093);
    add(0x30A1, 0x30F3);
    add(0x4E00, 0x4FFF);
    add(0x8868, 0x8868);
    return out;
  }();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> length(0, 200), wordLength(2, 9), letter('a', 'z'),
      cyrillic(0xC0, 0xFF), pick(0, 99), eight(0, 7);
  std::uniform_int_distribution<std::size_t> kana(0, japanese.size() - 1);
  std::vector<std::string> texts(kEntries);
  for (int i = 0; i < kEntries - 1; ++i) {
    std::string& t = texts[static_cast<std::size_t>(i)];
    const std::size_t want = static_cast<std::size_t>(length(rng));
    // Whole characters, as long as they fit.
    const auto put = [&](std::string_view piece) {
      if (t.size() + piece.size() > want) return false;
      t += piece;
      return true;
    };
    if (want > 0) put(prefix);
    for (bool room = want > 0; room;) {
      for (int k = wordLength(rng); k > 0 && room; --k) {
        std::string piece;
        if (codePage == 932)
          piece = japanese[kana(rng)];
        else if (codePage == 1251)
          piece = static_cast<char>(cyrillic(rng));
        else
          piece = pick(rng) < 6 ? accented[eight(rng)] : static_cast<char>(letter(rng));
        room = put(piece);
      }
      const int p = pick(rng);
      if (room) room = put(p < 3 ? specials[codePage == 932 ? eight(rng) % 4 : eight(rng)] : " ");
    }
    // Cut short by a character that did not fit: filled up with ASCII letters to its length.
    while (t.size() < want) t += static_cast<char>(letter(rng));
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

// The source table, its translation, and the PO file that carries the translation, in one code
// page.
struct Files {
  std::string source, translation, po;
  std::int64_t sourceBytes = 0, poBytes = 0;
};

const Files& files(int codePage) {
  static std::map<int, Files> all;
  auto [it, made] = all.try_emplace(codePage);
  if (made) {
    Files& out = it->second;
    const std::string name = std::to_string(codePage);
    out.source = folder().file("source-" + name + ".def");
    out.translation = folder().file("translation-" + name + ".def");
    out.po = folder().file("translation-" + name + ".po");
    const std::vector<std::string> sourceTexts = gameTexts(codePage, 20240601, "");
    std::vector<std::string> translationTexts = gameTexts(codePage, 7, "Le ");
    // A translation takes the arguments its source takes, as import-po requires of a text that
    // holds printf directives: its own "%d"s give way to as many as the source has.
    for (std::size_t i = 0; i + 1 < sourceTexts.size(); ++i) {
      std::string& t = translationTexts[i];
      for (std::size_t at; (at = t.find("%d")) != std::string::npos;) t.erase(at, 2);
      for (std::size_t at = 0; (at = sourceTexts[i].find("%d", at)) != std::string::npos; at += 2)
        t += " %d";
    }
    const std::string source = tableBytes(sourceTexts), translation = tableBytes(translationTexts);
    writeFile(out.source, source);
    writeFile(out.translation, translation);
    deftool::ExportOptions options;
    options.translation = out.translation;
    options.language = codePage == 1251 ? "ru" : codePage == 932 ? "ja" : "fr";
    deftool::exportPo(out.source, out.po, options, deffile::CodePage(codePage));
    out.sourceBytes = static_cast<std::int64_t>(source.size());
    out.poBytes = static_cast<std::int64_t>(fs::file_size(out.po));
  }
  // What making the files took goes back to the system, so that a child process starts with
  // nothing of it to copy on write.
  ::malloc_trim(0);
  return it->second;
}

// Runs `op` in a child process per iteration and takes the time of one run there. Fresh
// (argument 1): the first run, which starts with the memory a new process has and pays for every
// page it touches, as a deftool command does. Warm (0): a second run, on the memory the first
// one gave back and the child keeps, so that only the work itself is timed. The code page is
// argument 0.
void measure(benchmark::State& state, const std::function<void()>& op) {
  const bool fresh = state.range(1) != 0;
  const auto firstRun = [&] {
    // Freed memory stays with the process for the next run (all of it fits under these).
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    op();
  };
  double faults = 0, cpu = 0;
  for (auto _ : state) {
    const benchsupport::ChildRun run =
        benchsupport::runInChild(fresh ? std::function<void()>() : firstRun, op);
    if (run.seconds < 0) {
      state.SkipWithError("the run failed");
      break;
    }
    state.SetIterationTime(run.seconds);
    faults += run.faults;
    cpu += run.cpuSeconds;
  }
  state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
  // The processor time the child was given, in milliseconds: on a machine others share, what
  // the work would take alone (the wall time counts their turns too).
  state.counters["cpu_ms"] = benchmark::Counter(1000 * cpu, benchmark::Counter::kAvgIterations);
}

void BM_PoLoadOfTheSource(benchmark::State& state) {
  const Files& f = files(static_cast<int>(state.range(0)));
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
  const int codePage = static_cast<int>(state.range(0));
  const Files& f = files(codePage);
  const std::string out = folder().file("export.po");
  measure(state, [&] { deftool::exportPo(f.source, out, {}, deffile::CodePage(codePage)); });
  state.counters["po_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  state.SetBytesProcessed(state.iterations() * f.sourceBytes);
}

// Every entry translated: each takes its msgstr, checked through the code page.
void BM_PoImport(benchmark::State& state) {
  const int codePage = static_cast<int>(state.range(0));
  const Files& f = files(codePage);
  const std::string out = folder().file("import.def");
  measure(state, [&] {
    deftool::ImportOptions options;
    options.codePage = codePage;
    const deftool::ImportCounts counts = deftool::importPo(f.source, f.po, out, options);
    // The end marker and the texts that came out empty are not translated.
    if (counts.translated < kEntries - 2000 || counts.notInTable != 0)
      throw std::runtime_error("wrong import");
  });
  state.counters["po_MB"] = static_cast<double>(f.poBytes) / 1e6;
  state.SetBytesProcessed(state.iterations() * f.sourceBytes);
}

// What every import does whatever its PO file holds: the load of the source table, a read of
// the PO file's bytes through a window as the PO reader reads them, and the save of the table.
// Its ratio to the load is the least that import-po can take.
void BM_PoImportFloor(benchmark::State& state) {
  const Files& f = files(static_cast<int>(state.range(0)));
  const std::string out = folder().file("floor.def");
  measure(state, [&] {
    deffile::MemoryTable table;
    deffile::NullProgress progress;
    std::int32_t count = 0;
    deffile::loadDefFile(f.source, table, progress, &count);
    deffile::InputFile po(f.po);
    deffile::TextBuffer window;
    deftool::reserveInLargePages(window, std::max(deftool::kLargePage, 2 * deftool::kPoWindow));
    window.resize(deftool::kPoWindow);
    std::int64_t at = 0;
    for (std::size_t got; (got = po.readAt(window.data(), deftool::kPoWindow, at)) > 0;) at += got;
    if (at != f.poBytes) throw std::runtime_error("short read");
    deffile::saveToFile(out, table, count, progress);
  });
  state.counters["po_MB"] = static_cast<double>(f.poBytes) / 1e6;
  state.SetBytesProcessed(state.iterations() * f.sourceBytes);
}

// The PO file of the translation read whole by our reader, its strings unescaped and checked
// as UTF-8 as import-po reads them (warm: the file in the page cache, nothing else).
void BM_PoRead(benchmark::State& state) {
  const Files& f = files(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t messages = 0, bytes = 0;
    deftool::readPoFile(f.po, [&](const deftool::PoMessage& m) {
      ++messages;
      bytes += m.str.size();
    });
    if (messages < kEntries - 2) throw std::runtime_error("wrong PO file");
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["po_MB"] = static_cast<double>(f.poBytes) / 1e6;
  state.SetBytesProcessed(state.iterations() * f.poBytes);
}

#ifdef KARVO_GETTEXTPO
// The same file read by gettext's own library (libgettextpo, the parser of msgfmt and msgmerge):
// po_file_read, then every message's msgstr. Each read runs in a child of its own: the library
// leaves this process's heap hundreds of megabytes large, and every later benchmark's child
// would then pay a copy for each page it touches.
void BM_PoReadGettextpo(benchmark::State& state) {
  const Files& f = files(static_cast<int>(state.range(0)));
  static bool failed;
  static const po_xerror_handler handler = {
      [](int severity, po_message_t, const char*, std::size_t, std::size_t, int, const char*) {
        failed = true;
        if (severity == PO_SEVERITY_FATAL_ERROR) std::abort();
      },
      [](int severity, po_message_t, const char*, std::size_t, std::size_t, int, const char*,
         po_message_t, const char*, std::size_t, std::size_t, int, const char*) {
        failed = true;
        if (severity == PO_SEVERITY_FATAL_ERROR) std::abort();
      }};
  const auto read = [&f] {
    failed = false;
    po_file_t file = po_file_read(f.po.c_str(), &handler);
    if (!file || failed) throw std::runtime_error("libgettextpo refused the PO file");
    std::size_t messages = 0, bytes = 0;
    po_message_iterator_t it = po_message_iterator(file, nullptr);
    while (po_message_t m = po_next_message(it)) {
      ++messages;
      bytes += std::strlen(po_message_msgstr(m));
    }
    po_message_iterator_free(it);
    po_file_free(file);
    if (messages < kEntries - 2) throw std::runtime_error("wrong PO file");
    benchmark::DoNotOptimize(bytes);
  };
  for (auto _ : state) {
    const benchsupport::ChildRun run = benchsupport::runInChild({}, read);
    if (run.seconds < 0) {
      state.SkipWithError(run.error);
      break;
    }
    state.SetIterationTime(run.seconds);
  }
  state.counters["po_MB"] = static_cast<double>(f.poBytes) / 1e6;
  state.SetBytesProcessed(state.iterations() * f.poBytes);
}
BENCHMARK(BM_PoReadGettextpo)
    ->Arg(1252)
    ->Arg(1251)
    ->Arg(932)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_PoRead)->Arg(1252)->Arg(1251)->Arg(932)->Unit(benchmark::kMillisecond);

// The texts of the largest table converted to UTF-8 one by one, as an export converts them:
// through the code page's tables (0), through the C library's iconv (1) and through ICU's
// converter (2) at run time, the converter opened once. The two libraries are no stand-in for
// the tables: iconv refuses a byte without a character (0x81 in windows-1252) and ICU gives
// it a C1 control, where the tables give every byte a character that converts back to it.
void BM_TextsToUtf8(benchmark::State& state) {
  const int codePage = static_cast<int>(state.range(0));
  const int how = static_cast<int>(state.range(1));
  const std::vector<std::string> texts = gameTexts(codePage, 20240601, "");
  std::int64_t bytes = 0;
  for (const std::string& t : texts) bytes += static_cast<std::int64_t>(t.size());
  const deffile::CodePage cp(codePage);
  const std::string name = codePage == 932 ? "CP932" : "WINDOWS-" + std::to_string(codePage);
  iconv_t toUtf8 = how == 1 ? ::iconv_open("UTF-8", name.c_str()) : iconv_t(-1);
  UErrorCode icuError = U_ZERO_ERROR;
  UConverter* icu =
      how == 2 ? ucnv_open(("windows-" + std::to_string(codePage)).c_str(), &icuError) : nullptr;
  if ((how == 1 && toUtf8 == iconv_t(-1)) || (how == 2 && U_FAILURE(icuError))) {
    state.SkipWithError("no such converter");
    return;
  }
  std::string out(4 * 1024 * 1024, '\0'), utf8;
  utf8.reserve(out.size());
  for (auto _ : state) {
    std::size_t written = 0;
    for (const std::string& t : texts) {
      if (how == 0) {
        utf8.clear();
        cp.appendUtf8(utf8, t);
        written += utf8.size();
      } else if (how == 1) {
        char* in = const_cast<char*>(t.data());
        std::size_t inLeft = t.size(), outLeft = out.size();
        char* at = out.data();
        if (::iconv(toUtf8, &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1))
          throw std::runtime_error("iconv refused a text");
        written += out.size() - outLeft;
      } else {
        UErrorCode e = U_ZERO_ERROR;
        written += static_cast<std::size_t>(
            ucnv_toAlgorithmic(UCNV_UTF8, icu, out.data(), static_cast<std::int32_t>(out.size()),
                               t.data(), static_cast<std::int32_t>(t.size()), &e));
        if (U_FAILURE(e)) throw std::runtime_error("ICU refused a text");
      }
    }
    benchmark::DoNotOptimize(written);
  }
  if (toUtf8 != iconv_t(-1)) ::iconv_close(toUtf8);
  if (icu) ucnv_close(icu);
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_TextsToUtf8)
    ->ArgNames({"cp", "by"})
    ->ArgsProduct({{1252, 1251, 932}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// The code page's tables, as each command builds them at its start.
void BM_CodePageTables(benchmark::State& state) {
  const int codePage = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const deffile::CodePage cp(codePage);
    benchmark::DoNotOptimize(&cp);
  }
}

// The three side by side for each code page, warm and fresh.
void codePagesWarmAndFresh(benchmark::internal::Benchmark* b) {
  b->ArgNames({"cp", "fresh"});
  for (int codePage : {1252, 1251, 932})
    for (int fresh : {0, 1}) b->Args({codePage, fresh});
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PoLoadOfTheSource)->Apply(codePagesWarmAndFresh);
BENCHMARK(BM_PoExport)->Apply(codePagesWarmAndFresh);
BENCHMARK(BM_PoImport)->Apply(codePagesWarmAndFresh);
BENCHMARK(BM_PoImportFloor)->Apply(codePagesWarmAndFresh);
BENCHMARK(BM_CodePageTables)->Arg(1252)->Arg(1251)->Arg(932)->Unit(benchmark::kMillisecond);

}  // namespace
