/*
 * Stands between the operands of a command and the paths its readers and writers use. input()
 * copies standard input or a pipe into a private folder, output() names a file there for "-", and
 * finish() sends that file to standard output once it is complete. The destructor deletes the
 * folder, so the paths are good only while the object lives.
 */
#include "files.h"

#include <memory>
#include <system_error>

#include "deffile/bytefile.h"
#include "deftool/output.h"

namespace deftool {

namespace fs = std::filesystem;

CommandFiles::~CommandFiles() {
  if (folder_.empty()) return;
  std::error_code ec;
  // The form with an error code does not throw, as a destructor may run while an exception is
  // passing.
  fs::remove_all(folder_, ec);
}

std::string CommandFiles::inputName(const std::string& operand) {
  return operand == "-" ? "<stdin>" : operand;
}

std::string CommandFiles::outputName(const std::string& operand) {
  return operand == "-" ? "<stdout>" : operand;
}

const fs::path& CommandFiles::folder() {
  // Made at the first need, so a command on ordinary files creates no folder.
  if (folder_.empty()) folder_ = makePrivateFolder();
  return folder_;
}

std::string CommandFiles::input(const std::string& operand) {
  if (operand != "-" && !isStream(operand)) return operand;
  const fs::path copy = folder() / ("input-" + std::to_string(copies_.size() + 1));
  // An empty path tells copyStream() to read standard input.
  onFile(inputName(operand), [&] { copyStream(operand == "-" ? std::string() : operand, copy); });
  copies_.emplace_back(copy.string(), inputName(operand));
  return copy.string();
}

std::string CommandFiles::nameOf(const std::string& path) const {
  if (!standardOutput_.empty() && path == standardOutput_) return outputName("-");
  for (const auto& [copy, name] : copies_)
    if (copy == path) return name;
  return path;
}

std::string CommandFiles::output(const std::string& operand) {
  if (operand != "-") return operand;
  // Only a path: the command's writer creates the file.
  standardOutput_ = (folder() / "output").string();
  return standardOutput_;
}

void CommandFiles::finish() {
  if (standardOutput_.empty()) return;
  onFile(outputName("-"), [&] {
    deffile::InputFile file(standardOutput_);
    constexpr std::size_t kPiece = 1 << 20;
    const auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
    for (std::int64_t at = 0;;) {
      const std::size_t got = file.readAt(piece.get(), kPiece, at);
      writeOutput(std::string_view(piece.get(), got));
      at += static_cast<std::int64_t>(got);
      // A short read is the end. A file of exactly 2 MiB takes a third read, which gets 0 bytes.
      if (got < kPiece) break;
    }
    flushOutput();
  });
}

}  // namespace deftool
