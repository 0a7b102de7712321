// Helpers shared by the definition-file and the deftool tests: temporary folders, files of
// bytes, an independent encoder of the file layout, a progress recorder and table snapshots.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "deffile/deffile.h"
#include "deffile/errors.h"
#ifdef _WIN32
#include "deffile/errors_win.h"
#endif

namespace testsupport {

namespace fs = std::filesystem;

// Skips a test that needs what Windows doesn't have (users and modes, symbolic links anyone may
// make, pipes in the file system, the system's POSIX calls), saying what.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(what) GTEST_SKIP() << "Not on Windows: " << what
#else
#define SKIP_ON_WINDOWS(what) static_cast<void>(0)
#endif

// The fixtures, the built deftool and the deftool tests' sources; the environment may name
// copies of them elsewhere, for a run as a user who can't read the build (KARVO_FIXTURES,
// KARVO_DEFTOOL, KARVO_TEST_SOURCE).
inline std::string builtPath(const char* variable, const char* builtIn) {
  const char* set = std::getenv(variable);
  return set && *set ? set : builtIn;
}

inline fs::path fixture(const std::string& name) {
  return fs::path(builtPath("KARVO_FIXTURES", KARVO_FIXTURES)) / name;
}

#ifdef _WIN32
// A path from UTF-8, as the program holds it.
inline fs::path fromUtf8(const std::string& path) {
  return fs::path(deffile::widePath(path));
}
#endif

inline std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeAll(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system's temporary folder, open to every user (so that a child
// running as "nobody" can reach it), removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    std::random_device random;
    for (int attempt = 0; path_.empty(); ++attempt) {
      const fs::path p = fs::temp_directory_path() / ("karvo-test-" + std::to_string(random()));
      if (fs::create_directory(p)) path_ = p;
      if (attempt > 100) throw std::runtime_error("no fresh folder");
    }
#else
    std::string pattern = (fs::temp_directory_path() / "karvo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
    fs::permissions(path_, fs::perms::all);
  }
  ~TempDir() {
    std::error_code ec;
    // Give back write permission that a test took away, so everything can go.
    for (auto& e : fs::recursive_directory_iterator(path_, ec))
      if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const {
    return path_;
  }
  std::string operator/(const std::string& name) const {
    return (path_ / name).string();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  fs::path path_;
};

// --- The file layout, written here independently of the writer -----------------------------

inline void putLe32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Entry {
  std::int32_t id;
  std::string text;
};

// Header, index and texts in entry order behind the index, as the editor writes them.
inline std::string encode(const std::vector<Entry>& entries) {
  std::string out;
  putLe32(out, static_cast<std::uint32_t>(entries.size()));
  putLe32(out, 0);
  std::uint32_t pos = 8u * (static_cast<std::uint32_t>(entries.size()) + 1u);
  for (const Entry& e : entries) {
    putLe32(out, static_cast<std::uint32_t>(e.id));
    putLe32(out, pos);
    pos += static_cast<std::uint32_t>(e.text.size()) + 1u;
  }
  for (const Entry& e : entries) {
    out += e.text;
    out += '\0';
  }
  return out;
}

// The largest table whose entries all share one text of 64 KiB: 576 KiB that would write 4.3 GB
// of texts, one for each entry.
inline std::string sharedTextTable() {
  std::string file;
  putLe32(file, 65535);
  putLe32(file, 0);
  for (int i = 0; i < 65535; ++i) {
    putLe32(file, static_cast<std::uint32_t>(i));
    putLe32(file, 8u * 65536);
  }
  file += std::string(65536, 'S') + '\0';
  return file;
}

// n entries: id 1000 + i, text "Text i" (the last one "EndOfFile!").
inline std::vector<Entry> numberedEntries(int n) {
  std::vector<Entry> out;
  for (int i = 1; i <= n; ++i)
    out.push_back({1000 + i, i == n ? std::string("EndOfFile!") : "Text " + std::to_string(i)});
  return out;
}

// A table holding `entries` in rows 1..n, filled cell by cell as an editor would.
inline void fillTable(deffile::StringTable& table, const std::vector<Entry>& entries) {
  table.setRowCount(static_cast<int>(entries.size()) + 1);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    table.setCell(deffile::kColNumber, r, deffile::entryNumber(r));
    table.setCell(deffile::kColId, r, std::to_string(entries[i].id));
    table.setCell(deffile::kColText, r, entries[i].text);
  }
}

// --- Progress ------------------------------------------------------------------------------

// Records every call, in order, as short texts: "panel 1", "gauge 40", "status File loaded",
// "repaint status", "repaint gauge".
class RecordingProgress : public deffile::ProgressDisplay {
 public:
  void setPanelVisible(bool v) override { events.push_back(v ? "panel 1" : "panel 0"); }
  void setGauge(int p) override { events.push_back("gauge " + std::to_string(p)); }
  void setStatus(std::string_view t) override { events.push_back("status " + std::string(t)); }
  void repaintStatus() override { events.push_back("repaint status"); }
  void repaintGauge() override { events.push_back("repaint gauge"); }

  std::vector<int> gauges() const {
    std::vector<int> out;
    for (auto& e : events)
      if (e.rfind("gauge ", 0) == 0) out.push_back(std::stoi(e.substr(6)));
    return out;
  }
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (auto& e : events)
      if (e.rfind("status ", 0) == 0) out.push_back(e.substr(7));
    return out;
  }
  bool panelVisible() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->rfind("panel ", 0) == 0) return *it == "panel 1";
    return false;
  }
  std::vector<std::string> events;
};

// --- Table snapshots -----------------------------------------------------------------------

// Every cell of a table, with the row count, and the entry count kept beside it.
struct Snapshot {
  std::vector<std::string> cells;
  int rows = 0;
  std::int32_t stringCount = 0;
  bool operator==(const Snapshot&) const = default;
};

inline Snapshot snapshot(const deffile::StringTable& t, std::int32_t stringCount,
                         bool withTitleRow = true) {
  Snapshot s;
  s.rows = t.rowCount();
  s.stringCount = stringCount;
  for (int r = withTitleRow ? 0 : 1; r < t.rowCount(); ++r)
    for (int c = 0; c < deffile::kColumnCount; ++c) s.cells.push_back(t.cell(c, r));
  return s;
}

// --- Errors --------------------------------------------------------------------------------

// Runs `fn` and returns the text of the deffile::Exception it raised ("" if none).
inline std::string errorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const deffile::Exception& e) {
    return e.what();
  }
  return "";
}

#ifndef _WIN32
// A socket in the file system at `path` (which is returned), as a program serving others makes.
inline std::string makeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound =
      fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  if (!bound) throw std::runtime_error("cannot make a socket at " + path);
  return path;
}

// Runs `fn` in a child process as user `uid` with group `gid` and the supplementary `groups`,
// which needs the superuser, and returns the error text it raised ("" when it succeeded).
inline std::string errorAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                           const std::function<void()>& fn) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string result;
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
      result = "<could not drop privileges>";
    else
      result = errorOf(fn);
    const char* p = result.data();
    std::size_t left = result.size();
    while (left > 0) {
      ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string result;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) result.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<child failed>";
  return result;
}

// Runs `fn` as the unprivileged user "nobody" (uid/gid 65534) in a child process when this
// process is root, so that file permissions apply; otherwise runs it here. Returns the error
// text it raised, "" when it succeeded.
inline std::string errorAsNobody(const std::function<void()>& fn) {
  if (::geteuid() != 0) return errorOf(fn);
  return errorAs(65534, 65534, {}, fn);
}
#else
// Windows has no superuser that a read-only attribute or a sharing lock lets through: `fn` runs
// here.
inline std::string errorAsNobody(const std::function<void()>& fn) {
  return errorOf(fn);
}
#endif

}  // namespace testsupport
