// The files a command names on its command line. "-" is standard input where the command reads
// a file and standard output where it writes one; a pipe (process substitution, <(...), or a
// named pipe) is read as standard input is. The readers read files at any place and more than
// once, so what a pipe holds is first copied into a file of a private folder of the program's,
// as is what goes to standard output until it is complete: the folder is removed at the end.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "deffile/errors.h"

namespace deftool {

// An input/output error of a file, naming it: "strings.def: File not found".
class FileError : public deffile::Exception {
 public:
  FileError(const std::string& name, const deffile::Exception& error)
      : Exception(name + ": " + error.what()) {}
};

// Runs `f`, an operation on the file called `name`: an input/output error it raises comes out
// naming the file.
template <typename F>
decltype(auto) onFile(const std::string& name, F&& f) {
  try {
    return f();
  } catch (const deffile::EInOutError& e) {
    throw FileError(name, e);
  }
}

class CommandFiles {
 public:
  CommandFiles() = default;
  ~CommandFiles();
  CommandFiles(const CommandFiles&) = delete;
  CommandFiles& operator=(const CommandFiles&) = delete;

  // How messages call the file `operand` names: itself, or "<stdin>" / "<stdout>" for "-".
  static std::string inputName(const std::string& operand);
  static std::string outputName(const std::string& operand);

  // The path to read `operand` from: itself, or a copy of what standard input or the pipe
  // holds. Raises, naming the file, where it can't be read.
  std::string input(const std::string& operand);
  // The path to write `operand` to: itself, or one whose file finish() copies to standard
  // output.
  std::string output(const std::string& operand);
  // Copies what was written for "-" to standard output.
  void finish();
  // How messages call the file at `path`, which input() or output() gave.
  std::string nameOf(const std::string& path) const;

 private:
  const std::filesystem::path& folder();

  std::filesystem::path folder_;
  std::string standardOutput_;                               // the file written for "-"
  std::vector<std::pair<std::string, std::string>> copies_;  // a copy's path, its name
};

// --- What the system provides (files_posix.cpp, files_win.cpp) -------------------------------

// A new folder that only this user may enter, under the system's folder for temporary files.
std::filesystem::path makePrivateFolder();
// Whether `path` names a pipe (or another stream without a place to read at), to be copied.
bool isStream(const std::string& path);
// Copies standard input (binary), or the stream at `path`, into the new file `to`; raises as
// the program's byte files raise.
void copyStream(const std::string& path, const std::filesystem::path& to);

}  // namespace deftool
