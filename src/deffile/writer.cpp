#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <vector>

#include "bytefile.h"
#include "deffile.h"
#include "errors.h"

namespace deffile {

namespace {

void putInt32(unsigned char* out, std::uint32_t v) {
  out[0] = static_cast<unsigned char>(v);
  out[1] = static_cast<unsigned char>(v >> 8);
  out[2] = static_cast<unsigned char>(v >> 16);
  out[3] = static_cast<unsigned char>(v >> 24);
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

}  // namespace

void saveToFile(const std::string& path, const StringTable& table, std::int32_t stringCount,
                ProgressDisplay& progress) {
  const int count = stringCount > 0 ? stringCount : 0;
  // Every identifier is converted before the file is touched.
  std::vector<std::int32_t> ids(static_cast<std::size_t>(count));
  for (int r = 1; r <= count; ++r) {
    std::int32_t& id = ids[static_cast<std::size_t>(r - 1)];
    if (!table.data().loadedId(r, id)) id = strToInt(table.cell(kColId, r));
  }

  // Saving through a link replaces the file it points to, not the link.
  const std::string target = resolveLink(path);
  struct stat st {};
  bool exists = false;
  checkTarget(target, st, exists);

  ByteFile file;
  const std::string temporary = createTemporary(file, target);
  bool panelShown = false;
  try {
    if (exists) {
      // The new file takes the place of the old one with its owner (when allowed) and mode.
      if (::chown(temporary.c_str(), st.st_uid, st.st_gid) != 0) {
        // Not allowed to give it away: the file stays ours, which is what a new file gets.
      }
      ::chmod(temporary.c_str(), st.st_mode & 07777);
    }
    unsigned char rec[8] = {};
    putInt32(rec, static_cast<std::uint32_t>(stringCount));
    file.write(rec, 8);
    progress.setPanelVisible(true);
    panelShown = true;

    std::uint32_t offset = 8u * (static_cast<std::uint32_t>(count) + 1u);
    for (int r = 1; r <= count; ++r) {
      putInt32(rec, static_cast<std::uint32_t>(ids[static_cast<std::size_t>(r - 1)]));
      putInt32(rec + 4, offset);
      file.write(rec, 8);
      offset += static_cast<std::uint32_t>(table.text(r).size()) + 1u;
      if (r % 100 == 0) {
        progress.setGauge(roundedPercent(r, count, 50));
        progress.repaintGauge();
      }
    }
    for (int r = 1; r <= count; ++r) {
      const std::string_view text = table.text(r);
      file.write(text.data(), text.size());
      file.writeByte(0);
      if (r % 100 == 0) {
        progress.setStatus("Saving string : " + std::to_string(r));
        progress.setGauge(roundedPercent(r, count, 50) + 50);
        progress.repaintGauge();
      }
    }
    file.sync();
    file.close();
    ByteFile::checkFault("rename");
    if (::rename(temporary.c_str(), target.c_str()) != 0) raiseFromErrno(errno, target);
  } catch (...) {
    file.closeQuietly();
    ::unlink(temporary.c_str());
    if (panelShown) progress.setPanelVisible(false);
    throw;
  }
  syncFolder(target);
  progress.setPanelVisible(false);
  progress.setStatus("File saved successfull");
}

}  // namespace deffile
