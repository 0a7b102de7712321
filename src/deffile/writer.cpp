#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <memory>
#include <random>
#include <string_view>

#include "bytefile.h"
#include "deffile.h"
#include "errors.h"
#include "numbers.h"
#include "sysio.h"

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

// The file that saving to `path` replaces or creates: `path` itself, or where its chain of
// symbolic links ends, whether that file exists or not. The links stay as they are.
std::string resolveTarget(const std::string& path) {
  std::string p = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    if (hops == 40) raiseFromErrno(ELOOP, p);  // the system's own limit
    std::string to(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
      if (n < 0) raiseFromErrno(errno, p);
      if (static_cast<std::size_t>(n) < to.size()) {
        to.resize(static_cast<std::size_t>(n));
        break;
      }
      to.resize(to.size() * 2);
    }
    p = to.starts_with('/') ? to : folderOf(p) + "/" + to;
  }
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

std::string temporaryName(const std::string& folder) {
  static std::random_device rd;
  return folder + "/.karvo-" + std::to_string(::getpid()) + "-" +
         std::to_string(rd() % 1000000000u) + ".tmp";
}

// Gives the new file the extended attributes of the old one (its access control list among
// them) where the system allows; an attribute it refuses is left out.
void copyAttributes(const std::string& from, int toFd) {
  std::string names;
  for (;;) {
    const ssize_t n = ::listxattr(from.c_str(), nullptr, 0);
    if (n <= 0) return;
    names.resize(static_cast<std::size_t>(n));
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return;  // the list grew meanwhile: ask again
  }
  std::string value;
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    const ssize_t n = ::getxattr(from.c_str(), name, nullptr, 0);
    if (n < 0) continue;
    value.resize(static_cast<std::size_t>(n));
    const ssize_t got = ::getxattr(from.c_str(), name, value.data(), value.size());
    if (got >= 0) ::fsetxattr(toFd, name, value.data(), static_cast<std::size_t>(got), 0);
  }
}

// The file a save writes. Where the file system can, it has no name until it is complete, so
// that nothing is left behind if the program dies on the way; elsewhere it has a temporary
// name from the start. Either way it is renamed over the target at the end.
class NewFile {
 public:
  // `mode` is what the file is created with; the target's own mode is set by the caller.
  NewFile(const std::string& target, mode_t mode) : target_(target), folder_(folderOf(target)) {
    int fd = -1;
    if (::access("/proc/self/fd", X_OK) == 0) {  // where an unnamed file is given its name
      fd = open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        raiseFromErrno(errno, target_);
    }
    for (int attempt = 0; fd < 0; ++attempt) {
      std::string name = temporaryName(folder_);
      fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) {
        name_ = std::move(name);
      } else if (errno != EEXIST) {
        raiseFromErrno(errno, target_);
      } else if (attempt > 100) {
        raiseInOutError(EInOutError::kAccessDenied);
      }
    }
    out_.attach(fd);
  }
  ~NewFile() {
    out_.closeQuietly();
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  OutputFile& out() { return out_; }

  // Puts the synced file in the target's place.
  void commit() {
    if (name_.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(out_.fd());
      for (int attempt = 0; name_.empty(); ++attempt) {
        std::string name = temporaryName(folder_);
        if (sys::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
          name_ = std::move(name);
        else if (errno != EEXIST || attempt > 100)
          raiseFromErrno(errno, target_);
      }
    }
    out_.close();
    if (sys::rename(name_.c_str(), target_.c_str()) != 0) raiseFromErrno(errno, target_);
    name_.clear();
  }

 private:
  static int open(const char* path, int flags, mode_t mode) {
    int fd;
    do fd = sys::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
  }

  std::string target_, folder_;
  std::string name_;  // the temporary name, while the file has one
  OutputFile out_;
};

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
  explicit RunWriter(OutputFile& file) : file_(file) {}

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
  OutputFile& file_;
  const unsigned char* begin_ = nullptr;
  const unsigned char* end_ = nullptr;
};

}  // namespace

void replaceFile(const std::string& path, const std::function<void(OutputFile&)>& fill) {
  // Saving through a link replaces the file it points to, not the link.
  const std::string target = resolveTarget(path);
  struct stat st {};
  bool exists = false;
  checkTarget(target, st, exists);

  // A file that replaces another shows nobody more than the old one did: it starts private and
  // takes the old file's owner, mode and attributes before its first byte. A new file gets
  // what any new file in that folder gets.
  NewFile file(target, exists ? 0600 : 0666);
  const int fd = file.out().fd();
  if (exists) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not allowed to give it away: the file stays ours, which is what a new file gets.
    }
    ::fchmod(fd, st.st_mode & 07777);
    copyAttributes(target, fd);
  }
  fill(file.out());
  file.out().sync();
  file.commit();
  syncFolder(target);
}

void saveToFile(const std::string& path, const StringTable& table, std::int32_t stringCount,
                ProgressDisplay& progress) {
  const int count = stringCount > 0 ? stringCount : 0;
  const TableData& data = table.data();
  // Header and index are made whole before the file is touched, so that every identifier is
  // converted and every offset known to fit first. They are held as 32-bit words, ready to be
  // written as they lie.
  const std::size_t indexWords = 2u * (static_cast<std::size_t>(count) + 1u);
  const auto index = std::make_unique_for_overwrite<std::uint32_t[]>(indexWords);
  index[0] = littleEndian(static_cast<std::uint32_t>(stringCount));
  index[1] = 0;
  std::uint64_t offset = 4 * indexWords;
  for (int r = 1; r <= count; ++r) {
    std::int32_t id = 0;
    if (!data.loadedId(r, id)) id = strToInt(data.cell(kColId, r));
    if (offset > INT32_MAX) throw ETableTooLarge();
    index[2 * static_cast<std::size_t>(r)] = littleEndian(static_cast<std::uint32_t>(id));
    index[2 * static_cast<std::size_t>(r) + 1] = littleEndian(static_cast<std::uint32_t>(offset));
    offset += data.text(r).size() + 1u;
  }

  // The panel shows from the moment the new file exists until it is in place or gone.
  bool panelShown = false;
  try {
    replaceFile(path, [&](OutputFile& file) {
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
