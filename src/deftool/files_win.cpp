/*
 * Provides the private folder and the copying of streams on Windows, through the C run-time's
 * files. No path counts as a stream here, so of the operands only "-" is copied.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <random>

#include "deffile/errors.h"
#include "deffile/errors_win.h"
#include "files.h"

namespace deftool {

namespace fs = std::filesystem;

fs::path makePrivateFolder() {
  // The user's own folder for temporary files (under the profile): a new folder in it, with a
  // name nobody can guess.
  std::random_device random;
  // Another name is drawn only when the last one was taken; any other failure ends the loop at
  // once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = fs::temp_directory_path() /
                            ("deftool-" + std::to_string(random()) + std::to_string(random()));
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  deffile::raiseInOutError(static_cast<int>(::GetLastError()));
}

// A named pipe is therefore handed to the readers under its own path.
bool isStream(const std::string&) {
  return false;
}

void copyStream(const std::string& path, const fs::path& to) {
  std::FILE* in = stdin;
  if (!path.empty()) {
    in = ::_wfopen(deffile::widePath(path).c_str(), L"rb");
    if (!in) deffile::raiseInOutError(deffile::EInOutError::kFileNotFound);
  } else {
    ::_setmode(::_fileno(stdin), _O_BINARY);
  }
  std::FILE* out = ::_wfopen(to.c_str(), L"wb");
  if (!out) {
    // Standard input was not opened here, so it is not closed here either.
    if (in != stdin) std::fclose(in);
    deffile::raiseInOutError(deffile::EInOutError::kAccessDenied);
  }
  constexpr std::size_t kPiece = 1 << 20;
  const auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
  bool failed = false;
  // fread() returns 0 both at the end and on an error, so the loop can't tell them apart.
  for (std::size_t got; (got = std::fread(piece.get(), 1, kPiece, in)) > 0;)
    if (std::fwrite(piece.get(), 1, got, out) != got) {
      failed = true;
      break;
    }
  // Must be asked before `in` is closed.
  const bool readFailed = std::ferror(in) != 0;
  // Closing writes out what is still buffered, so a full disk may show only now.
  if (std::fclose(out) != 0) failed = true;
  if (in != stdin) std::fclose(in);
  // Raised only after both files are closed; a failed write is reported ahead of a failed read.
  if (failed) deffile::raiseInOutError(deffile::EInOutError::kDiskFull);
  if (readFailed) deffile::raiseInOutError(deffile::EInOutError::kReadBeyondEnd);
}

}  // namespace deftool
