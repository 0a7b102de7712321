/*
 * Runs deftool's commands, each from its parsed arguments to an exit status: 2 for a usage error,
 * 0 for success, 1 for an import that refused something, and for a check whatever checkCommand()
 * returns. A CommandFiles turns the operands into paths that can be read or written, and onFile()
 * makes input/output errors name the operand. The commands that write a file end with
 * files.finish(), because only that call sends the result to standard output when the operand was
 * "-". The dump writes to standard output itself, piece by piece and up to a limit.
 */
#include "deftool/commands.h"

#include <cstdint>
#include <optional>

#include "bounds.h"
#include "check.h"
#include "deffile/codepage.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "deftool/output.h"
#include "files.h"
#include "po.h"
#include "readfile.h"
#include "textformat.h"

namespace deftool {

namespace {

// Standard output, refusing to pass `limit` bytes in all.
class BoundedOutput {
 public:
  explicit BoundedOutput(std::uint64_t limit) : limit_(limit) {}

  // Takes the buffer by reference and empties it once written, so the caller goes on filling the
  // same string.
  void write(std::string& bytes) {
    // Tested before the piece goes out: with a limit of 100 and 90 bytes written, a piece of 10
    // passes and one of 11 is refused.
    if (written_ + bytes.size() > limit_)
      refuseOutput("Dump stopped", "its output", limit_, "the file holds");
    onFile(CommandFiles::outputName("-"), [&] { writeOutput(bytes); });
    written_ += bytes.size();
    bytes.clear();
  }

 private:
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
};

// The code page an option names: 0 for none given; a usage error (as std::nullopt, told) for a
// name that is none.
std::optional<int> codePageOption(const Arguments& args, const std::string& option) {
  // 0 is free to mean "not given", because a name that codePageNumber() answers with 0 is refused
  // below.
  if (!args.has(option)) return 0;
  const int number = deffile::codePageNumber(args.value(option));
  if (number == 0) {
    writeMessage("deftool: '" + shownWord(args.value(option)) + "' is not a code page deftool " +
                 "knows: give one of " + deffile::kKnownCodePages +
                 ", as 1251, cp1251 or windows-1251");
    // The message is already out, so callers just return 2.
    return std::nullopt;
  }
  return number;
}

// The page given by option wins over the locale's; 0 in `given` means that none was given.
int chosen(const CodePages& pages) {
  return pages.given != 0 ? pages.given : pages.locale;
}

// The one input of a command that may be standard input: two would both read it.
bool readsStandardInputOnce(std::initializer_list<std::string> inputs) {
  // Options that were not given arrive here as empty strings and count for nothing.
  int dashes = 0;
  for (const std::string& in : inputs) dashes += in == "-";
  return dashes <= 1;
}

// Fills `table` and `count` from the operand. `path`, where wanted, receives the path really read,
// which for "-" or a pipe is the private copy, while errors still name the operand.
void load(CommandFiles& files, const std::string& operand, deffile::MemoryTable& table,
          std::int32_t& count, std::string* path = nullptr) {
  const std::string in = files.input(operand);
  if (path) *path = in;
  deffile::NullProgress progress;
  onFile(CommandFiles::inputName(operand),
         [&] { deffile::loadDefFile(in, table, progress, &count); });
}

}  // namespace

// Returns the exit status, so that a command can end with `return usageError(...)`.
int usageError(const std::string& what) {
  writeMessage("deftool: " + what);
  writeMessage("Try 'deftool --help' for more information.");
  return 2;
}

int dumpCommand(const Arguments& args, const CodePages& pages) {
  CommandFiles files;
  std::optional<deffile::CodePage> utf8;
  // Without --utf8 no page is made, and the line writers below get a null pointer in its place.
  if (args.has("--utf8")) utf8.emplace(chosen(pages));
  deffile::MemoryTable table;
  std::int32_t count = 0;
  std::string path;
  load(files, args.operands[0], table, count, &path);
  // Texts shared by many entries are printed once per entry, so a small file could print
  // without end (see bounds.h).
  BoundedOutput out(outputLimit(tableData(path, count, table.data())));
  constexpr std::size_t kPiece = 1 << 16;
  std::string pending;
  // Twice the piece size, so that a line that takes the text past kPiece before it is flushed need
  // not make the string grow.
  pending.reserve(2 * kPiece);
  const auto flush = [&](std::string& bytes) { out.write(bytes); };
  const deffile::CodePage* page = utf8 ? &*utf8 : nullptr;
  const bool diff = args.has("--diff");
  // Entries are numbered from 1, so `count` itself is included.
  for (int r = 1; r <= count; ++r)
    diff ? appendDiffLine(pending, table, r, page, kPiece, flush)
         : appendLine(pending, table, r, page, kPiece, flush);
  // The line writers flush only through the callback, so what is still pending after the last
  // entry has to be written here.
  out.write(pending);
  // A write error may show only at the flush, so it too runs under onFile() to name standard
  // output.
  onFile(CommandFiles::outputName("-"), [] { flushOutput(); });
  return 0;
}

int buildCommand(const Arguments& args, const CodePages& pages) {
  const std::string& tsv = args.operands[0];
  const std::string& outName = args.operands[1];
  CommandFiles files;
  std::optional<deffile::CodePage> utf8;
  if (args.has("--utf8")) utf8.emplace(chosen(pages));
  const std::string in = files.input(tsv);
  // The whole input is read and parsed before the output is touched: a text that is refused leaves
  // an existing output file as it was.
  const std::string text = onFile(CommandFiles::inputName(tsv), [&] { return readTextFile(in); });
  deffile::MemoryTable table;
  const std::int32_t count =
      parseLines(text, table, utf8 ? &*utf8 : nullptr, CommandFiles::inputName(tsv));
  deffile::NullProgress progress;
  const std::string out = files.output(outName);
  onFile(CommandFiles::outputName(outName),
         [&] { deffile::saveToFile(out, table, count, progress); });
  // Does nothing unless the output operand was "-".
  files.finish();
  return 0;
}

int exportPoCommand(const Arguments& args, const CodePages& pages) {
  // All options are checked before the first files.input(), so a usage error neither consumes
  // standard input nor creates a folder.
  ExportOptions options;
  options.translation = args.value("--translation");
  options.language = args.value("--language");
  options.translationSource = args.value("--translation-source");
  if (args.has("--translation") && options.translation.empty())
    return usageError("--translation needs a file");
  // A translation source says nothing without a translation, so both must be there.
  if (args.has("--translation-source") &&
      (options.translationSource.empty() || options.translation.empty()))
    return usageError("--translation-source needs a file and --translation");
  if (args.has("--language") && !isLanguageCode(options.language))
    return usageError("'" + shownWord(options.language) +
                      "' is not a language code (fr, pt_BR, sr@latin, ...)");
  const std::optional<int> translationPage = codePageOption(args, "--translation-code-page");
  if (!translationPage) return 2;
  options.translationCodePage = *translationPage;
  const std::string& source = args.operands[0];
  // Checked on the operands as typed: once input() has replaced "-" by the path of a copy, two
  // uses of it could no longer be told.
  if (!readsStandardInputOnce({source, options.translation, options.translationSource}))
    return usageError("standard input (-) can be read only once");
  CommandFiles files;
  // Holds `files` by reference, so it may be called only while this function runs. It turns the
  // path of a copy back into the name the user knows.
  options.nameOf = [&](const std::string& path) { return files.nameOf(path); };
  const std::string in = files.input(source);
  // From here on the options hold paths to read, no longer operands.
  if (!options.translation.empty()) options.translation = files.input(options.translation);
  if (!options.translationSource.empty())
    options.translationSource = files.input(options.translationSource);
  exportPo(in, files.output(args.operands[1]), options, deffile::CodePage(chosen(pages)));
  files.finish();
  return 0;
}

int importPoCommand(const Arguments& args, const CodePages& pages) {
  const std::string &source = args.operands[0], &po = args.operands[1], &out = args.operands[2];
  if (!readsStandardInputOnce({source, po}))
    return usageError("standard input (-) can be read only once");
  const std::optional<int> sourcePage = codePageOption(args, "--source-code-page");
  if (!sourcePage) return 2;
  ImportOptions options;
  // The given page and the locale's go in separately, not merged by chosen(), so importPo() can
  // tell a page that was asked for from a default.
  options.codePage = pages.given;
  options.sourceCodePage = *sourcePage;
  options.localeCodePage = pages.locale;
  options.keepGoing = args.has("--keep-going");
  options.onFault = [](const std::string& line) { writeMessage(line); };
  options.onNote = [](const std::string& line) { writeMessage(line); };
  CommandFiles files;
  options.nameOf = [&](const std::string& path) { return files.nameOf(path); };
  const std::string sourcePath = files.input(source), poPath = files.input(po);
  const ImportCounts counts = importPo(sourcePath, poPath, files.output(out), options);
  // The table goes out before the summary is written, so a failure to deliver it is not preceded
  // by a report of success.
  files.finish();
  writeMessage(summary(counts));
  if (!counts.skipped.empty()) {
    std::string line = "not in the table:";
    for (std::size_t i = 0; i < counts.skipped.size(); ++i)
      line += (i == 0 ? " " : ", ") + counts.skipped[i];
    // The list may hold fewer names than were counted: with 12 not in the table and 10 listed, the
    // line ends in " and 2 more".
    if (counts.notInTable > static_cast<int>(counts.skipped.size()))
      line += " and " +
              std::to_string(counts.notInTable - static_cast<int>(counts.skipped.size())) + " more";
    writeMessage(line);
  }
  // With --keep-going, the table is written but what was refused was refused.
  return counts.faults > 0 ? 1 : 0;
}

// Nothing is written through CommandFiles here, so there is no finish(); the object only has to
// live until the check has read its input.
int checkFileCommand(const Arguments& args, const CodePages& pages) {
  CommandFiles files;
  const std::string& operand = args.operands[0];
  const std::string in = files.input(operand);
  return onFile(CommandFiles::inputName(operand),
                [&] { return checkCommand(in, deffile::CodePage(chosen(pages))); });
}

}  // namespace deftool
