#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "deffile/bytefile.h"
#include "deffile/deffile.h"
#include "deffile/errors.h"
#include "sysio.h"

namespace deffile {

namespace {

// A descriptor that is closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens `name` in `folder` through the system-call seam, again when interrupted; -1 with errno
// on failure.
int openAt(int folder, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do fd = sys::openat(folder, name, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Where /proc is mounted, "/proc/self/fd/N" names the very file that descriptor N is open on,
// whatever has become of the name it was opened by, and an unnamed file can be given a name.
bool procDescriptors() {
  return sys::access("/proc/self/fd", X_OK) == 0;
}

std::string procPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// The file a save replaces or creates, and the folder it is in.
struct Target {
  Descriptor folder;  // opened without access rights (O_PATH): a place to work in by name
  std::string name;   // the file's name in it
  Descriptor file;    // the file as found, opened the same way; none when it is to be made
  struct stat st {};  // what the file was when found
};

// The system's own limit on the links one name may go through.
constexpr int kMaxLinks = 40;

// Whether a save may follow `link`, found in `folder`: only where nobody but the user could have
// put it there. Whoever may write to a folder may put a link in it under any name, to a file of
// the user's; a link of the user's own or of the superuser is safe, and any other only in a
// folder that nobody but the link's owner and the superuser may write to (owned by one of them,
// with no write permission for its group or for everyone, sticky or not: the group's bits also
// bound what an access list grants). The system's own rule (fs.protected_symlinks) looks at
// sticky, world-writable folders only, and only where it is on; a save applies this one always.
bool mayFollow(const struct stat& folder, const struct stat& link) {
  if (link.st_uid == ::geteuid() || link.st_uid == 0) return true;
  if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
  return folder.st_uid == link.st_uid || folder.st_uid == 0;
}

// The text of the link that `linkFd` is open on (O_PATH | O_NOFOLLOW).
std::string linkText(int linkFd) {
  std::string to(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(linkFd, "", to.data(), to.size());
    if (n < 0) raiseFromErrno(errno);
    if (static_cast<std::size_t>(n) < to.size()) {
      to.resize(static_cast<std::size_t>(n));
      return to;
    }
    if (to.size() > PATH_MAX) raiseFromErrno(ENAMETOOLONG);
    to.resize(to.size() * 2);
  }
}

// Puts the names that make up `path` in front of `parts`, in order. An empty name (from "//" or
// a closing "/") stands for the folder reached so far.
void prependParts(std::deque<std::string>& parts, std::string_view path) {
  std::vector<std::string> names;
  std::size_t start = path.starts_with('/') ? 1 : 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    names.emplace_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  parts.insert(parts.begin(), names.begin(), names.end());
}

// Finds the file that saving to `path` replaces or creates: `path` itself, or where its chain of
// symbolic links ends, whether that file exists or not; the links stay as they are. The path is
// walked one name at a time from descriptors of the folders on the way, none of them following
// a link by itself, so that each link is checked (see mayFollow) before it is followed, and what
// was checked is what is used: a name swapped meanwhile can't lead the save elsewhere.
Target findTarget(const std::string& path) {
  if (path.empty()) raiseFromErrno(ENOENT);
  Descriptor folder(openAt(AT_FDCWD, path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY));
  if (!folder) raiseFromErrno(errno, path);
  std::deque<std::string> parts;
  prependParts(parts, path);
  for (int links = 0; !parts.empty();) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    if (part.empty()) part = ".";
    if (part == "." && !last) continue;

    Descriptor entry(openAt(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW));
    if (!entry) {
      if (errno == ENOENT && last) return {std::move(folder), std::move(part), {}, {}};
      // A folder on the way that isn't there is a bad name, as the system reports it.
      if (errno == ENOENT) raiseInOutError(EInOutError::kInvalidFilename);
      raiseFromErrno(errno, path);
    }
    struct stat st {};
    if (::fstat(entry.get(), &st) != 0) raiseFromErrno(errno);
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) raiseFromErrno(ELOOP);
      struct stat in {};
      if (::fstat(folder.get(), &in) != 0) raiseFromErrno(errno);
      if (!mayFollow(in, st)) raiseInOutError(EInOutError::kAccessDenied);
      const std::string to = linkText(entry.get());
      if (to.starts_with('/')) {
        const int root = openAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY);
        if (root < 0) raiseFromErrno(errno);
        folder = Descriptor(root);
      }
      prependParts(parts, to);
    } else if (last) {
      return {std::move(folder), std::move(part), std::move(entry), st};
    } else if (S_ISDIR(st.st_mode)) {
      folder = std::move(entry);
    } else {
      raiseFromErrno(ENOTDIR);
    }
  }
  raiseFromErrno(ENOENT);  // not reached: the last name always ends the walk
}

// Refuses a target the user could not overwrite in place: anything but a file, a file whose write
// permission is off (even for the superuser, like a read-only attribute), or one the system
// would not let us write; and a file with other names, which a new file in its place would not
// carry.
void checkTarget(const Target& target) {
  if (!target.file) return;
  // Only a plain file is replaced: a folder, a device or a pipe under that name stays.
  const mode_t mode = target.st.st_mode;
  if (!S_ISREG(mode) || (mode & 0222) == 0) raiseInOutError(EInOutError::kAccessDenied);
  const int allowed = procDescriptors() ? ::access(procPath(target.file.get()).c_str(), W_OK)
                                        : ::faccessat(target.folder.get(), target.name.c_str(),
                                                      W_OK, AT_SYMLINK_NOFOLLOW);
  if (allowed != 0) raiseFromErrno(errno);
  if (target.st.st_nlink > 1) throw EHardLinked();
}

// What tells the processes of this system apart from those of other machines that share a
// folder, and from those of other process namespaces here (containers): the boot's identifier
// and the namespace, as 16 hexadecimal digits; empty where /proc doesn't tell. A temporary file
// carries it in its name, so that a later save knows whether the process number beside it is
// one of this system's.
std::string processSpace() {
  if (!procDescriptors()) return {};
  char boot[64];
  const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = ::read(fd, boot, sizeof boot);
  ::close(fd);
  struct stat ns {};
  if (n <= 0 || ::stat("/proc/self/ns/pid", &ns) != 0) return {};
  // FNV-1a over the boot's identifier and the namespace's inode.
  std::uint64_t hash = 14695981039346656037u;
  const auto mix = [&hash](unsigned char b) { hash = (hash ^ b) * 1099511628211u; };
  for (ssize_t i = 0; i < n; ++i) mix(static_cast<unsigned char>(boot[i]));
  for (int shift = 0; shift < 64; shift += 8) mix(static_cast<unsigned char>(ns.st_ino >> shift));
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

// ".karvo-PID-N-SPACE.tmp", or ".karvo-PID-N.tmp" where the process space is not known.
std::string temporaryName(const std::string& space) {
  static std::random_device rd;
  return ".karvo-" + std::to_string(::getpid()) + "-" + std::to_string(rd() % 1000000000u) +
         (space.empty() ? "" : "-" + space) + ".tmp";
}

// Gives the new file the old one's owner and group. Only the superuser may give a file away,
// but a member of the old file's group may still give the new one that group: it is asked for
// on its own, so that a file shared by a group stays the group's whoever saves it. The owner
// stays the user's where the system doesn't allow another; any other failure, and a group that
// can't be kept, fail the save with the system's error.
void keepOwner(int toFd, const struct stat& old) {
  if (sys::fchown(toFd, old.st_uid, old.st_gid) == 0) return;
  if (errno != EPERM) raiseFromErrno(errno);
  if (sys::fchown(toFd, static_cast<uid_t>(-1), old.st_gid) == 0) return;
  const int err = errno;
  // Not allowed either: all is well where the new file has that group already (in a folder
  // that gives its group to new files).
  struct stat now {};
  if (::fstat(toFd, &now) != 0) raiseFromErrno(errno);
  if (now.st_gid != old.st_gid) raiseFromErrno(err);
}

// The names in a list of extended attributes as the system gives it (each ended by a 0 byte).
std::vector<std::string_view> attributeNames(std::string_view list) {
  std::vector<std::string_view> names;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find('\0', at), list.size());
    if (end > at) names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// The list of the extended attributes of the file `fd` is open on (or of `path` where `fd` is
// -1): empty on a file system that keeps none.
std::string attributeList(int fd, const char* path) {
  for (;;) {
    const ssize_t n = sys::listxattr(fd, path, nullptr, 0);
    if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) return {};
    if (n < 0) raiseFromErrno(errno);
    if (n == 0) return {};
    std::string names(static_cast<std::size_t>(n), '\0');
    const ssize_t got = sys::listxattr(fd, path, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return names;
    }
    if (errno != ERANGE) raiseFromErrno(errno);  // ERANGE: the list grew meanwhile
  }
}

// The value of the attribute `name`, or nothing where the file has it no more.
std::optional<std::string> attributeValue(int fd, const char* path, const std::string& name) {
  for (;;) {
    const ssize_t n = sys::getxattr(fd, path, name.c_str(), nullptr, 0);
    if (n < 0 && errno == ENODATA) return std::nullopt;
    if (n < 0) raiseFromErrno(errno);
    std::string value(static_cast<std::size_t>(n), '\0');
    const ssize_t got = sys::getxattr(fd, path, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno == ENODATA) return std::nullopt;
    if (errno != ERANGE) raiseFromErrno(errno);
  }
}

// The extended attributes of the file that was checked, read from that very file, never again
// by its name: through /proc/self/fd, which needs no right to read the file (an access list is
// copied even from a file the user may only write), or, without /proc, through a descriptor
// opened for reading that turns out to be that same file.
class OldAttributes {
 public:
  explicit OldAttributes(const Target& target) {
    if (procDescriptors()) {
      path_ = procPath(target.file.get());
      return;
    }
    reader_ = Descriptor(::openat(target.folder.get(), target.name.c_str(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!reader_) raiseFromErrno(errno);
    if (::fstat(reader_.get(), &st) != 0) raiseFromErrno(errno);
    // Another file under that name by now: the one checked is gone from it.
    if (st.st_dev != target.st.st_dev || st.st_ino != target.st.st_ino)
      raiseInOutError(EInOutError::kAccessDenied);
  }

  // Gives `toFd` exactly the attributes of the old file: each of them, and none that it lacks
  // (such as an access list the new file took from its folder's default one). One the system
  // refuses to set fails the save, unless the new file has that very value already.
  void copyTo(int toFd) const {
    const int fd = reader_ ? reader_.get() : -1;
    const std::string list = attributeList(fd, path_.c_str());
    const std::vector<std::string_view> names = attributeNames(list);
    for (const std::string_view n : names) {
      const std::string name(n);
      const std::optional<std::string> value = attributeValue(fd, path_.c_str(), name);
      if (!value) continue;  // removed meanwhile
      if (sys::fsetxattr(toFd, name.c_str(), value->data(), value->size(), 0) == 0) continue;
      const int err = errno;
      if (attributeValue(toFd, nullptr, name) != value) raiseFromErrno(err);
    }
    const std::string own = attributeList(toFd, nullptr);
    for (const std::string_view n : attributeNames(own)) {
      if (std::find(names.begin(), names.end(), n) != names.end()) continue;
      const std::string name(n);
      if (sys::fremovexattr(toFd, name.c_str()) != 0 && errno != ENODATA) raiseFromErrno(errno);
    }
  }

 private:
  std::string path_;
  Descriptor reader_;
};

// The new file has what it was given: the old file's group, and its mode (which the system may
// quietly have cut, as it drops the set-group-ID bit for a group the user isn't in).
void checkRights(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) raiseFromErrno(errno);
  if (now.st_gid != old.st_gid || (now.st_mode & 07777) != (old.st_mode & 07777))
    raiseFromErrno(EPERM);
}

// The file a save writes. Where the file system can, it has no name until it is complete, so
// that nothing is left behind if the program dies on the way; elsewhere it has a temporary
// name from the start. Either way it is renamed over the target at the end.
class NewFile {
 public:
  // `mode` is what the file is created with; the target's own mode is set by the caller.
  NewFile(const Target& target, mode_t mode, const std::string& path, const std::string& space)
      : folder_(target.folder.get()), target_(target.name), path_(path), space_(space) {
    int fd = -1;
    if (procDescriptors()) {  // where an unnamed file is given its name
      fd = openAt(folder_, ".", O_TMPFILE | O_WRONLY, mode);
      if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        raiseFromErrno(errno, path_);
    }
    for (int attempt = 0; fd < 0; ++attempt) {
      std::string name = temporaryName(space_);
      fd = openAt(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
      if (fd >= 0) {
        name_ = std::move(name);
      } else if (errno != EEXIST) {
        raiseFromErrno(errno, path_);
      } else if (attempt > 100) {
        raiseInOutError(EInOutError::kAccessDenied);
      }
    }
    out_.attach(fd);
  }
  ~NewFile() {
    out_.closeQuietly();
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  OutputFile& out() { return out_; }

  // Puts the synced file in the target's place.
  void commit() {
    if (name_.empty()) {
      const std::string self = procPath(out_.fd());
      for (int attempt = 0; name_.empty(); ++attempt) {
        std::string name = temporaryName(space_);
        if (sys::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
          name_ = std::move(name);
        else if (errno != EEXIST || attempt > 100)
          raiseFromErrno(errno, path_);
      }
    }
    out_.close();
    if (sys::renameat(folder_, name_.c_str(), folder_, target_.c_str()) != 0)
      raiseFromErrno(errno, path_);
    name_.clear();
  }

 private:
  int folder_;
  std::string target_, path_, space_;
  std::string name_;  // the temporary name, while the file has one
  OutputFile out_;
};

// The process whose save made a temporary file, and the process space it ran in (empty for a
// name without one).
struct TemporaryFileMaker {
  pid_t pid = 0;  // 0: the name is not one this program makes
  std::string_view space;
};

TemporaryFileMaker temporaryFileMaker(std::string_view name) {
  constexpr std::string_view prefix = ".karvo-", suffix = ".tmp";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return {};
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return {};
  const std::string_view pid = name.substr(0, dash);
  std::string_view number = name.substr(dash + 1), space;
  if (const std::size_t second = number.find('-'); second != std::string_view::npos) {
    space = number.substr(second + 1);
    number = number.substr(0, second);
    if (space.size() != 16 || !std::all_of(space.begin(), space.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
      return {};
  }
  const auto digits = [](std::string_view s) {
    return !s.empty() && s.size() <= 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(pid) || !digits(number) || pid[0] == '0') return {};
  std::int64_t value = 0;
  for (char c : pid) value = value * 10 + (c - '0');
  if (value > INT_MAX) return {};
  return {static_cast<pid_t>(value), space};
}

// A temporary file whose process can't be asked is taken for left behind only when it hasn't
// changed for this long: a save running on another machine sharing the folder, or in another
// process namespace, writes its file without such pauses.
constexpr time_t kStaleAfterSeconds = 10 * 60;

// The look through a folder stops after this many names, so that a save in a folder crowded on
// purpose takes a bounded time (a fraction of a second); what lies beyond is left.
constexpr int kMostNamesLookedAt = 1 << 20;

// Whether the process `pid` of this system is gone.
bool processGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files that saves of this program left in `folder` when they were killed
// before putting the new file in place: a file saved unnamed has a temporary name only for a
// moment, a file saved where the file system can't make unnamed files has one all along. Only a
// file of the user's own is removed: a plain file, its only name one this program makes, whose
// process is gone: at once where it ran in this process space (`space`), else once the file has
// been left alone for a while (and, for a name without a space, its number is no process's
// here either). Between the check and the removal, only the folder's owner can swap another
// file in under that name in a sticky folder, and in any other folder only someone who could
// remove that name as well; the removal takes away the name, never follows a link, and takes
// away no other name of a file. Whatever fails is left as it is.
void removeStaleTemporaries(int folder, const std::string& space) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return;
  }
  const uid_t user = ::geteuid();
  const time_t before = std::time(nullptr) - kStaleAfterSeconds;
  for (int looked = 0; looked < kMostNamesLookedAt; ++looked) {
    const dirent* entry = ::readdir(listing);
    if (!entry) break;
    const TemporaryFileMaker maker = temporaryFileMaker(entry->d_name);
    if (maker.pid <= 0) continue;
    const bool here = !space.empty() && maker.space == space;
    if (here && maker.pid == ::getpid()) continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != user || st.st_nlink != 1) continue;
    const bool stale = st.st_mtime <= before;
    const bool gone = here                   ? processGone(maker.pid)
                      : !maker.space.empty() ? stale
                                             : stale && processGone(maker.pid);
    if (gone) ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(listing);
}

void syncFolder(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

void replaceFile(const std::string& path, const std::function<void(OutputFile&)>& fill) {
  // Saving through a link replaces the file it points to, not the link.
  const Target target = findTarget(path);
  checkTarget(target);
  const bool exists = static_cast<bool>(target.file);
  const std::optional<OldAttributes> attributes =
      exists ? std::optional<OldAttributes>(std::in_place, target) : std::nullopt;

  // A file that replaces another shows nobody more than the old one did: it starts private and
  // takes the old file's owner, mode and attributes before its first byte. A new file gets
  // what any new file in that folder gets.
  const std::string space = processSpace();
  NewFile file(target, exists ? 0600 : 0666, path, space);
  const int fd = file.out().fd();
  if (exists) {
    keepOwner(fd, target.st);
    if (sys::fchmod(fd, target.st.st_mode & 07777) != 0) raiseFromErrno(errno);
    attributes->copyTo(fd);
    checkRights(fd, target.st);
  }
  fill(file.out());
  file.out().sync();
  file.commit();
  removeStaleTemporaries(target.folder.get(), space);
  syncFolder(target.folder.get());
}

}  // namespace deffile
