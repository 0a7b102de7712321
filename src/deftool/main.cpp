// deftool: definition files as text, as PO files for translation, and checked.
//   deftool dump [--utf8] FILE      one line per entry: number, id, offset, text (escaped)
//   deftool build [--utf8] TSV OUT  writes OUT from such lines, as the editor's Save as would
//   deftool export-po / import-po   the bridge to gettext PO files (po.h)
//   deftool check FILE              what to know before editing a file (check.h)
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "check.h"
#include "cli.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "po.h"
#include "readfile.h"
#include "textformat.h"

namespace {

int usage() {
  std::cerr << deftool::kUsage;
  return 2;
}

// Standard output, refusing to pass `limit` bytes in all.
class BoundedOutput {
 public:
  explicit BoundedOutput(std::uint64_t limit) : limit_(limit) {}

  void write(std::string& bytes) {
    if (written_ + bytes.size() > limit_)
      throw deffile::Exception("Dump stopped: its output would pass " + std::to_string(limit_) +
                               " bytes (64 times what the file holds and 64 MiB more)");
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
      deffile::raiseFromErrno(errno);
    written_ += bytes.size();
    bytes.clear();
  }

 private:
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
};

int dump(const std::string& path, bool utf8) {
  deffile::MemoryTable table;
  deffile::NullProgress progress;
  std::int32_t count = 0;
  deffile::loadDefFile(path, table, progress, &count);
  // Texts shared by many entries are printed once per entry, so a small file could print
  // without end: the output is bounded by a multiple of what the file holds (its size, or its
  // index and the texts read from it where that is less, as in a sparse file) that no file whose
  // entries have texts of their own comes near.
  struct stat st {};
  const std::uint64_t size =
      ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  const std::uint64_t read = 8 * (static_cast<std::uint64_t>(count) + 1) + table.data().textBytes();
  BoundedOutput out(64 * std::min(size, read) + (64u << 20));
  constexpr std::size_t kPiece = 1 << 16;
  std::string pending;
  pending.reserve(2 * kPiece);
  const auto flush = [&](std::string& bytes) { out.write(bytes); };
  for (int r = 1; r <= count; ++r) deftool::appendLine(pending, table, r, utf8, kPiece, flush);
  out.write(pending);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) deffile::raiseFromErrno(errno);
  return 0;
}

int build(const std::string& tsvPath, const std::string& outPath, bool utf8) {
  const std::string text = deftool::readWholeFile(tsvPath);
  deffile::MemoryTable table;
  const std::int32_t count = deftool::parseLines(text, table, utf8);
  deffile::NullProgress progress;
  deffile::saveToFile(outPath, table, count, progress);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    const std::string command = args.empty() ? std::string() : args[0];
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    deftool::Arguments a;
    const auto parsed = [&](const std::set<std::string>& flags, const std::set<std::string>& valued,
                            std::size_t operands) {
      return deftool::parseArguments(rest, flags, valued, a) && a.operands.size() == operands;
    };
    if (command == "dump" && parsed({"--utf8"}, {}, 1)) return dump(a.operands[0], a.has("--utf8"));
    if (command == "build" && parsed({"--utf8"}, {}, 2))
      return build(a.operands[0], a.operands[1], a.has("--utf8"));
    if (command == "export-po" && parsed({}, {"--translation", "--language"}, 2))
      return deftool::exportPoCommand(a);
    if (command == "import-po" && parsed({}, {}, 3)) return deftool::importPoCommand(a);
    if (command == "check" && parsed({}, {}, 1)) return deftool::checkCommand(a.operands[0]);
    if (args.size() == 1 && (command == "--help" || command == "-h")) {
      std::cout << deftool::kUsage;
      return 0;
    }
    return usage();
  } catch (const std::exception& e) {
    std::cerr << deffile::displayText(e.what()) << '\n';
    return 1;
  }
}
