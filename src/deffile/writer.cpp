#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>
#include <string_view>

#include "bytefile.h"
#include "deffile.h"
#include "errors.h"

namespace deffile {

namespace {

// A 32-bit value in the file's byte order (little-endian).
std::uint32_t littleEndian(std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) return v;
  return (v >> 24) | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | (v << 24);
}

std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Refuses a target the user could not overwrite in place: anything but a file, a file whose write
// permission is off (even for the superuser, like a read-only attribute), or one the system
// would not let us write.
void checkTarget(const std::string& path, struct stat& st, bool& exists) {
  exists = ::stat(path.c_str(), &st) == 0;
  if (!exists) {
    if (errno != ENOENT) raiseFromErrno(errno, path);
    return;
  }
  // Only a plain file is replaced: a folder, a device or a pipe under that name stays.
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) raiseInOutError(EInOutError::kAccessDenied);
  if (::access(path.c_str(), W_OK) != 0) raiseFromErrno(errno, path);
}

// Creates a file with a fresh name beside `path`; returns its name.
std::string createTemporary(ByteFile& file, const std::string& path) {
  const std::string folder = folderOf(path);
  std::random_device rd;
  for (int attempt = 0;; ++attempt) {
    std::string name = folder + "/.karvo-" + std::to_string(::getpid()) + "-" +
                       std::to_string(rd() % 1000000000u) + ".tmp";
    if (file.createNew(name)) return name;
    if (attempt > 100) raiseInOutError(EInOutError::kAccessDenied);
  }
}

std::string resolveLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;  // a dangling link is replaced like a missing file
  std::string out(real);
  std::free(real);
  return out;
}

void syncFolder(const std::string& path) {
  int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Writes bytes that already lie in memory (the index, texts as a load left them) without
// copying them: pieces that follow each other in memory are gathered into one run, which goes
// to the file when a piece lies elsewhere, when it has grown long, or at the end.
class RunWriter {
 public:
  explicit RunWriter(ByteFile& file) : file_(file) {}

  void add(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (p != end_) {
      write();
      begin_ = p;
    }
    end_ = p + n;
  }
  // A text held apart from the loaded ones, with its 0 byte, through the file's buffer.
  void copy(std::string_view text) {
    write();
    file_.write(text.data(), text.size());
    file_.writeByte(0);
  }
  // Called at each progress report, so that the reports follow the writing.
  void writeIfLong() {
    if (static_cast<std::size_t>(end_ - begin_) >= kLongRun) write();
  }
  void write() {
    if (end_ != begin_) file_.write(begin_, static_cast<std::size_t>(end_ - begin_));
    begin_ = end_ = nullptr;
  }

 private:
  static constexpr std::size_t kLongRun = 1 << 20;
  ByteFile& file_;
  const unsigned char* begin_ = nullptr;
  const unsigned char* end_ = nullptr;
};

}  // namespace

void replaceFile(const std::string& path, const std::function<void(ByteFile&)>& fill) {
  // Saving through a link replaces the file it points to, not the link.
  const std::string target = resolveLink(path);
  struct stat st {};
  bool exists = false;
  checkTarget(target, st, exists);

  ByteFile file;
  const std::string temporary = createTemporary(file, target);
  try {
    if (exists) {
      // The new file takes the place of the old one with its owner (when allowed) and mode.
      if (::chown(temporary.c_str(), st.st_uid, st.st_gid) != 0) {
        // Not allowed to give it away: the file stays ours, which is what a new file gets.
      }
      ::chmod(temporary.c_str(), st.st_mode & 07777);
    }
    fill(file);
    file.sync();
    file.close();
    ByteFile::checkFault("rename");
    if (::rename(temporary.c_str(), target.c_str()) != 0) raiseFromErrno(errno, target);
  } catch (...) {
    file.closeQuietly();
    ::unlink(temporary.c_str());
    throw;
  }
  syncFolder(target);
}

void saveToFile(const std::string& path, const StringTable& table, std::int32_t stringCount,
                ProgressDisplay& progress) {
  const int count = stringCount > 0 ? stringCount : 0;
  const TableData& data = table.data();
  // Header and index are made whole before the file is touched, so that every identifier is
  // converted first. They are held as 32-bit words, ready to be written as they lie.
  const std::size_t indexWords = 2u * (static_cast<std::size_t>(count) + 1u);
  const auto index = std::make_unique_for_overwrite<std::uint32_t[]>(indexWords);
  index[0] = littleEndian(static_cast<std::uint32_t>(stringCount));
  index[1] = 0;
  std::uint32_t offset = static_cast<std::uint32_t>(4 * indexWords);
  for (int r = 1; r <= count; ++r) {
    std::int32_t id = 0;
    if (!data.loadedId(r, id)) id = strToInt(data.cell(kColId, r));
    index[2 * static_cast<std::size_t>(r)] = littleEndian(static_cast<std::uint32_t>(id));
    index[2 * static_cast<std::size_t>(r) + 1] = littleEndian(offset);
    offset += static_cast<std::uint32_t>(data.text(r).size()) + 1u;
  }

  // The panel shows from the moment the new file exists until it is in place or gone.
  bool panelShown = false;
  try {
    replaceFile(path, [&](ByteFile& file) {
      RunWriter out(file);
      out.add(&index[0], 8);
      progress.setPanelVisible(true);
      panelShown = true;

      // Progress is reported at every 100th row; between two reports the rows go out in runs.
      for (int first = 1; first <= count; first += 100) {
        const int last = std::min(count, first + 99);
        out.add(&index[2 * static_cast<std::size_t>(first)],
                8 * static_cast<std::size_t>(last - first + 1));
        if (last % 100 == 0) {
          progress.setGauge(roundedPercent(last, count, 50));
          progress.repaintGauge();
          out.writeIfLong();
        }
      }
      for (int first = 1; first <= count; first += 100) {
        const int last = std::min(count, first + 99);
        for (int r = first; r <= last;) {
          int rows = 0;
          const std::string_view run = data.loadedRun(r, last, rows);
          if (rows > 0) {
            out.add(run.data(), run.size());
            r += rows;
          } else {
            out.copy(data.text(r));
            ++r;
          }
        }
        if (last % 100 == 0) {
          progress.setStatus("Saving string : " + std::to_string(last));
          progress.setGauge(roundedPercent(last, count, 50) + 50);
          progress.repaintGauge();
          out.writeIfLong();
        }
      }
      out.write();
    });
  } catch (...) {
    if (panelShown) progress.setPanelVisible(false);
    throw;
  }
  progress.setPanelVisible(false);
  progress.setStatus("File saved successfull");
}

}  // namespace deffile
