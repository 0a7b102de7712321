// Saves in folders that others share: links planted by other users, files shared by a group,
// names swapped while a save runs, and temporary files left by saves that were killed.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <map>

#include "fakesys.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace deffile;
using namespace testsupport;

namespace {

const std::string kSaved = encode(numberedEntries(2));
const std::string kPrecious = "precious, not to be overwritten";
const uid_t kNobody = 65534;

void save(const std::string& path) {
  MemoryTable table;
  fillTable(table, numberedEntries(2));
  NullProgress progress;
  saveToFile(path, table, 2, progress);
}

// User and group numbers that nobody on this machine has, counted from 42000: files are given
// them, and a child process takes them, without adding users or groups to the system.
uid_t unusedUser(int n) {
  for (uid_t id = 42000;; ++id)
    if (!::getpwuid(id) && n-- == 0) return id;
}
gid_t unusedGroup(int n) {
  for (gid_t id = 42000;; ++id)
    if (!::getgrgid(id) && n-- == 0) return id;
}

// A symbolic link at `at` to `to`, owned by `owner`.
void plantLink(const std::string& to, const std::string& at, uid_t owner) {
  fs::create_symlink(to, at);
  if (::lchown(at.c_str(), owner, static_cast<gid_t>(-1)) != 0)
    throw std::runtime_error("lchown failed");
}

// Every name under `dir` with what it is: a link's text, a file's bytes, the owner and inode.
std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string what = std::to_string(st.st_uid) + " " + std::to_string(st.st_ino) + " " +
                       std::to_string(st.st_mode) + " ";
    if (e.is_symlink())
      what += "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      what += readAll(e.path());
    out[e.path().string()] = what;
  }
  return out;
}

std::string attribute(const std::string& path, const char* name) {
  std::string value(256, '\0');
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  return n < 0 ? std::string("<none>") : value.substr(0, static_cast<std::size_t>(n));
}

}  // namespace

namespace {

// An access list as the system keeps it in the attributes system.posix_acl_access (a file's)
// and system.posix_acl_default (what a folder gives new files): entries of a kind, rights and,
// for users and groups, whose.
enum AclKind : unsigned { kOwner = 1, kUser = 2, kOwningGroup = 4, kMask = 0x10, kEveryone = 0x20 };
struct AclEntry {
  AclKind kind;
  unsigned rights;
  std::uint32_t id = UINT32_MAX;
};

std::string accessList(std::initializer_list<AclEntry> entries) {
  std::string out;
  putLe32(out, 2);  // the format's version
  for (const AclEntry& e : entries) {
    putLe32(out, e.kind | e.rights << 16);
    putLe32(out, e.id);
  }
  return out;
}

// Gives `path` the attribute `name`; false where its file system keeps no such attributes.
bool setAttribute(const std::string& path, const char* name, const std::string& value) {
  return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

}  // namespace

// A save follows a link only where nobody else could have planted it: the link is the user's own
// or the superuser's, or it stands in a folder that nobody but the link's owner and the
// superuser may write to. Every link on the way is checked, a link to a folder as well as one to
// a file, whatever the system's fs.protected_symlinks says; any other link is refused before
// anything is touched. Each case saves to a name in the folder "shared" (owned by the superuser
// unless the case says otherwise); the links lead to "private/victim.def", a file of the saving
// user's own that only they may write. The other user is a member of the group "team", as the
// saving user is.
TEST(SaveLinks, AreFollowedOnlyWhereNobodyElseCouldHavePlantedThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to make links of another user";
  const uid_t other = unusedUser(0), third = unusedUser(1), member = unusedUser(2);
  const gid_t team = unusedGroup(0);
  struct Case {
    const char* name;
    uid_t saver;
    uid_t sharedOwner;
    mode_t sharedMode;
    bool followed;
    bool victimExists;
    // Makes the links in `d` and returns the path to save to.
    std::function<std::string(const TempDir& d)> make;
    std::string sharedAccessList = {};
  };
  const auto plain = [](uid_t owner) {
    return [owner](const TempDir& d) {
      plantLink(d / "private/victim.def", d / "shared/strings.def", owner);
      return d / "shared/strings.def";
    };
  };
  const Case cases[] = {
      {"another user's link in a sticky folder anyone may write to, saved by the superuser", 0, 0,
       01777, false, true, plain(other)},
      {"another user's link in a sticky folder anyone may write to", kNobody, 0, 01777, false, true,
       plain(other)},
      {"another user's link to a file yet to be made", kNobody, 0, 01777, false, false,
       plain(other)},
      {"another user's link in a group's folder (setgid, not sticky)", member, 0, 02775, false,
       true, plain(other)},
      {"another user's link in a folder only its group may write to, sticky", member, 0, 01775,
       false, true, plain(other)},
      {"another user's link in a folder anyone may write to, not sticky", kNobody, 0, 0777, false,
       true, plain(other)},
      {"the link of the owner of a sticky folder anyone may write to", kNobody, other, 01777, false,
       true, plain(other)},
      {"another user's link in a third user's folder", kNobody, third, 0755, false, true,
       plain(other)},
      {"another user's link in a folder another user may write to by its access list", kNobody,
       other, 0755, false, true, plain(other),
       accessList({{kOwner, 7}, {kUser, 7, third}, {kOwningGroup, 5}, {kMask, 7}, {kEveryone, 5}})},
      {"a chain whose second link is another user's", 0, 0, 01777, false, true,
       [&](const TempDir& d) {
         plantLink(d / "private/victim.def", d / "shared/planted.def", other);
         plantLink(d / "shared/planted.def", d / "mine.def", 0);
         return d / "mine.def";
       }},
      {"another user's link to a folder", kNobody, 0, 01777, false, true,
       [&](const TempDir& d) {
         plantLink(d / "private", d / "shared/project", other);
         return d / "shared/project/victim.def";
       }},
      {"the user's own link", kNobody, 0, 01777, true, true, plain(kNobody)},
      {"the user's own link in a group's folder", member, 0, 02775, true, true, plain(member)},
      {"the user's own link to a file yet to be made", kNobody, 0, 01777, true, false,
       plain(kNobody)},
      {"the superuser's link", kNobody, other, 01777, true, true, plain(0)},
      {"another user's link in a folder of theirs that nobody else may write to", kNobody, other,
       0755, true, true, plain(other)},
      {"another user's link in a folder of the superuser's that nobody else may write to", kNobody,
       0, 0755, true, true, plain(other)},
      {"another user's link in a folder of theirs with an access list that lets nobody else "
       "write",
       kNobody, other, 0755, true, true, plain(other),
       accessList({{kOwner, 7}, {kUser, 5, third}, {kOwningGroup, 5}, {kMask, 5}, {kEveryone, 5}})},
      {"a chain of links that are each the user's own or the superuser's", kNobody, 0, 01777, true,
       true,
       [&](const TempDir& d) {
         plantLink(d / "private/victim.def", d / "shared/owners.def", 0);
         plantLink("owners.def", d / "shared/own.def", kNobody);
         plantLink(d / "shared/own.def", d / "mine.def", kNobody);
         return d / "mine.def";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    fs::create_directory(d.path() / "shared");
    ASSERT_EQ(::chown((d / "shared").c_str(), c.sharedOwner, team), 0);
    ASSERT_EQ(::chmod((d / "shared").c_str(), c.sharedMode), 0);
    if (!c.sharedAccessList.empty() &&
        !setAttribute(d / "shared", "system.posix_acl_access", c.sharedAccessList)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": the file system keeps no access lists\n";
      continue;
    }
    fs::create_directory(d.path() / "private");
    ASSERT_EQ(::chown((d / "private").c_str(), c.saver, c.saver), 0);
    ASSERT_EQ(::chmod((d / "private").c_str(), 0700), 0);
    const std::string victim = d / "private/victim.def";
    if (c.victimExists) {
      writeAll(victim, kPrecious);
      ASSERT_EQ(::chown(victim.c_str(), c.saver, c.saver), 0);
      ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    }
    const std::string path = c.make(d);
    const auto before = contents(d.path());

    const auto run = [&] { save(path); };
    const std::string error =
        c.saver == 0 ? errorOf(run) : errorAs(c.saver, c.saver, {c.saver, team}, run);
    if (c.followed) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(readAll(victim), kSaved);
      // The links stay as they were; only the file they lead to is new.
      auto after = contents(d.path());
      after.erase(victim);
      auto expected = before;
      expected.erase(victim);
      EXPECT_EQ(after, expected);
    } else {
      EXPECT_EQ(error, "File access denied");
      EXPECT_EQ(contents(d.path()), before);  // nothing written, made or left behind
      EXPECT_EQ(fs::exists(victim), c.victimExists);
    }
  }
}

// Without the superuser every link is the user's own: links in a sticky, world-writable folder,
// and chains through several folders, lead where they name.
TEST(SaveLinks, TheUsersOwnLinksAreFollowedInSharedAndOrdinaryFolders) {
  TempDir d;
  fs::create_directory(d.path() / "shared");
  ASSERT_EQ(::chmod((d / "shared").c_str(), 01777), 0);
  fs::create_directory(d.path() / "data");
  writeAll(d / "data/real.def", kPrecious);
  plantLink("../data/real.def", d / "shared/strings.def", ::geteuid());
  plantLink("shared/strings.def", d / "first.def", ::geteuid());
  plantLink(d / "data", d / "shared/folder", ::geteuid());
  for (const char* path : {"shared/strings.def", "first.def", "shared/folder/real.def"}) {
    SCOPED_TRACE(path);
    writeAll(d / "data/real.def", kPrecious);
    EXPECT_EQ(errorOf([&] { save(d / path); }), "");
    EXPECT_EQ(readAll(d / "data/real.def"), kSaved);
    EXPECT_TRUE(fs::is_symlink(d.path() / "shared/strings.def"));
    EXPECT_TRUE(fs::is_symlink(d.path() / "first.def"));
    EXPECT_EQ(d.names(), (std::vector<std::string>{"data", "first.def", "shared"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path() / "data"), {}), 1);
  }
}

// A file of one member of a group, shared with the group (0660), saved by another member: only
// the superuser may give the new file the old one's owner, but the group is kept. A user outside
// the group can't give the new file that group, and the save fails, leaving the old file as it
// was, unless the folder gives its new files that group anyway.
TEST(SaveOwnership, TheGroupIsKeptWhereTheOwnerCantBeOrTheSaveFails) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to save as a member of a group";
  const uid_t owner = unusedUser(0), member = unusedUser(1);
  const gid_t team = unusedGroup(0), users = unusedGroup(1);
  const struct Case {
    const char* name;
    mode_t mode;
    uid_t saver;
    std::vector<gid_t> groups;  // the first is the saver's own group
    bool folderGivesTeam;       // a folder of the group's, setgid
    const char* error;
    uid_t newOwner;
  } cases[] = {
      {"a member of the file's group", 0660, member, {users, team}, false, "", member},
      {"a member of the file's group, in the group's folder",
       0660,
       member,
       {users, team},
       true,
       "",
       member},
      {"a user outside the group", 0606, member, {users}, false, "File access denied", owner},
      {"a user outside the group, in the group's folder", 0606, member, {users}, true, "", member},
      {"the superuser", 0640, 0, {0}, false, "", owner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    if (c.folderGivesTeam) {
      ASSERT_EQ(::chown(d.path().c_str(), 0, team), 0);
      ASSERT_EQ(::chmod(d.path().c_str(), 02777), 0);
    }
    const std::string target = d / "shared.def";
    writeAll(target, kPrecious);
    ASSERT_EQ(::chown(target.c_str(), owner, team), 0);
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    const auto run = [&] { save(target); };
    EXPECT_EQ(c.saver == 0 ? errorOf(run) : errorAs(c.saver, c.groups[0], c.groups, run), c.error);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(readAll(target), *c.error ? kPrecious : kSaved);
    EXPECT_EQ(st.st_uid, c.newOwner);
    EXPECT_EQ(st.st_gid, team);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(d.names(), std::vector<std::string>{"shared.def"});
  }
}

namespace {

// A file's mode and every attribute it has, with its value.
std::string rightsOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "<none>";
  std::string out = "mode " + std::to_string(st.st_mode & 07777);
  std::string names(4096, '\0');
  const ssize_t n = ::listxattr(path.c_str(), names.data(), names.size());
  names.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  std::vector<std::string> sorted;
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1)
    sorted.push_back(names.c_str() + at);
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) out += ", " + name + "=" + attribute(path, name.c_str());
  return out;
}

}  // namespace

// A saved file has what the one it replaces had: its mode, its attributes and its access list
// (one that lets a colleague write), and nothing the old one lacked (such as the access list a
// folder gives its new files). Where any of the calls that copy them fails, the save fails with
// the system's error and leaves the old file as it was and nothing behind: each of them is
// failed in turn, with /proc and without it.
TEST(SaveRights, AreCopiedWholeOrTheSaveFails) {
  const std::uint32_t colleague = 42000;
  const struct Fixture {
    const char* name;
    std::function<bool(const TempDir& d, const std::string& target)> make;
  } fixtures[] = {
      {"an attribute and an access list for a colleague",
       [&](const TempDir&, const std::string& target) {
         writeAll(target, kPrecious);
         return ::chmod(target.c_str(), 0664) == 0 &&
                setAttribute(target, "user.karvo.note", "kept") &&
                setAttribute(target, "system.posix_acl_access",
                             accessList({{kOwner, 6},
                                         {kUser, 6, colleague},
                                         {kOwningGroup, 4},
                                         {kMask, 6},
                                         {kEveryone, 4}}));
       }},
      {"no access list, in a folder that gives its new files one",
       [&](const TempDir& d, const std::string& target) {
         writeAll(target, kPrecious);
         return ::chmod(target.c_str(), 0644) == 0 &&
                setAttribute(d.path(), "system.posix_acl_default",
                             accessList({{kOwner, 7},
                                         {kUser, 7, colleague},
                                         {kOwningGroup, 5},
                                         {kMask, 7},
                                         {kEveryone, 5}}));
       }},
  };
  const char* const copying[] = {"fchown",   "fchmod",   "listxattr",
                                 "getxattr", "setxattr", "removexattr"};
  for (const bool noProc : {false, true}) {
    for (const Fixture& f : fixtures) {
      SCOPED_TRACE(std::string(f.name) + (noProc ? ", without /proc" : ""));
      std::vector<std::string> ops;
      std::string before;
      {
        TempDir d;
        const std::string target = d / "target.def";
        if (!f.make(d, target)) GTEST_SKIP() << "the file system keeps no access lists";
        before = rightsOf(target);
        fakesys::Script count;
        count.noProc = noProc;
        EXPECT_EQ(errorOf([&] { save(target); }), "");
        ops = count.ops;
        EXPECT_EQ(readAll(target), kSaved);
        EXPECT_EQ(rightsOf(target), before);
      }
      struct Failure {
        std::string op;
        int nth, err;
        const char* error;
      };
      std::vector<Failure> failures = {{"fchmod", 1, EPERM, "File access denied"}};
      for (const char* op : copying)
        for (int n = 1; n <= std::count(ops.begin(), ops.end(), op); ++n)
          failures.push_back({op, n, EIO, "I/O error 1005"});
      EXPECT_GE(failures.size(), 7u);
      for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.op + " " + std::to_string(failure.nth) + " failing with errno " +
                     std::to_string(failure.err));
        TempDir d;
        const std::string target = d / "target.def";
        ASSERT_TRUE(f.make(d, target));
        fakesys::Script fail;
        fail.noProc = noProc;
        fail.failOp = failure.op;
        fail.failAt = failure.nth;
        fail.failErrno = failure.err;
        EXPECT_EQ(errorOf([&] { save(target); }), failure.error);
        EXPECT_EQ(readAll(target), kPrecious);
        EXPECT_EQ(rightsOf(target), before);
        EXPECT_EQ(d.names(), std::vector<std::string>{"target.def"});
      }
    }
  }
}

// An attribute the system refuses to set is no fault where the new file has that very value
// already: here the access list that the folder's default one gives every new file.
TEST(SaveRights, AnAttributeRefusedIsNoFaultWhereTheNewFileHasItAlready) {
  TempDir d;
  const std::string target = d / "target.def";
  writeAll(target, kPrecious);
  const std::uint32_t colleague = 42000;
  ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
  if (!setAttribute(target, "system.posix_acl_access",
                    accessList({{kOwner, 6},
                                {kUser, 6, colleague},
                                {kOwningGroup, 4},
                                {kMask, 6},
                                {kEveryone, 4}})) ||
      !setAttribute(
          d.path(), "system.posix_acl_default",
          accessList(
              {{kOwner, 7}, {kUser, 6, colleague}, {kOwningGroup, 4}, {kMask, 6}, {kEveryone, 4}})))
    GTEST_SKIP() << "the file system keeps no access lists";
  const std::string before = rightsOf(target);
  fakesys::Script fail;
  fail.failOp = "setxattr";
  fail.failAt = 1;
  EXPECT_EQ(errorOf([&] { save(target); }), "");
  EXPECT_EQ(std::count(fail.ops.begin(), fail.ops.end(), "setxattr"), 1);
  EXPECT_EQ(readAll(target), kSaved);
  EXPECT_EQ(rightsOf(target), before);
}

// Without /proc, the check that the user may write the file being replaced is made by its
// name in the folder found, and still refuses another user's file in a folder anyone may write
// to (as it does through /proc, see SavePermissions).
TEST(SavePermissions, WithoutProcAnotherUsersFileIsStillRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to own a file that nobody may write";
  TempDir d;
  const std::string target = d / "roots.def";
  writeAll(target, kPrecious);
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  fakesys::Script script;
  script.noProc = true;
  EXPECT_EQ(errorAsNobody([&] { save(target); }), "File access denied");
  EXPECT_EQ(readAll(target), kPrecious);
  EXPECT_EQ(d.names(), std::vector<std::string>{"roots.def"});
}

namespace {

// Runs `swap` once, just before the save makes its new file: after the target has been found
// and checked, before anything is taken from it.
void swapBeforeTheNewFile(fakesys::Script& script, std::function<void()> swap) {
  script.before = [&script, swap = std::move(swap), done = false](const std::string& op,
                                                                  int) mutable {
    if (op == "open" && script.createModes.size() == 1 && !done) {
      done = true;
      swap();
    }
  };
}

}  // namespace

// The extended attributes (an access list among them) come from the file that was checked,
// even when its name leads elsewhere by the time they are copied: to another file put in its
// place, or through a link to one. Without /proc, where the checked file can't be reached by a
// name of its own, they are read from a descriptor opened by name at once and checked to be it.
TEST(SaveRaces, AttributesComeFromTheFileThatWasChecked) {
  const struct {
    const char* name;
    bool link;  // the other file is put in the target's place, or a link to it
  } cases[] = {{"another file in its place", false}, {"a link to another file", true}};
  for (const bool noProc : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (noProc ? ", without /proc" : ""));
      TempDir d;
      const std::string target = d / "target.def", other = d / "other.def";
      writeAll(target, kPrecious);
      writeAll(other, "other");
      if (::setxattr(target.c_str(), "user.karvo.note", "checked", 7, 0) != 0 ||
          ::setxattr(other.c_str(), "user.karvo.note", "swapped", 7, 0) != 0)
        GTEST_SKIP() << "the scratch folder's file system keeps no extended attributes";
      fakesys::Script script;
      script.noProc = noProc;
      swapBeforeTheNewFile(script, [&] {
        const std::string next = d / "next";
        if (c.link) {
          fs::create_symlink(other, next);
        } else {
          fs::copy_file(other, next);
          ::setxattr(next.c_str(), "user.karvo.note", "swapped", 7, 0);
        }
        fs::rename(next, target);
      });
      EXPECT_EQ(errorOf([&] { save(target); }), "");
      EXPECT_FALSE(fs::is_symlink(target));
      EXPECT_EQ(readAll(target), kSaved);
      EXPECT_EQ(attribute(target, "user.karvo.note"), "checked");
      EXPECT_EQ(readAll(other), "other");
      EXPECT_EQ(attribute(other, "user.karvo.note"), "swapped");
    }
  }
}

// The new file is made, and put in place, in the folder that was found when the save started,
// even when that folder's name leads elsewhere meanwhile.
TEST(SaveRaces, TheNewFileGoesIntoTheFolderThatWasFound) {
  TempDir d;
  fs::create_directory(d.path() / "work");
  fs::create_directory(d.path() / "elsewhere");
  writeAll(d / "work/target.def", kPrecious);
  fakesys::Script script;
  swapBeforeTheNewFile(script, [&] {
    fs::rename(d.path() / "work", d.path() / "moved");
    fs::create_symlink("elsewhere", d.path() / "work");
  });
  EXPECT_EQ(errorOf([&] { save(d / "work/target.def"); }), "");
  EXPECT_EQ(readAll(d / "moved/target.def"), kSaved);
  EXPECT_TRUE(fs::is_empty(d.path() / "elsewhere"));
}

namespace {

// A process number that was just in use and is free now.
pid_t deadProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Sets the time a file was last changed to an hour ago (a link's own time for a link).
void makeOld(const std::string& path) {
  struct timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("utimensat failed");
}

// The temporary files in `dir`.
std::vector<std::string> temporaries(const TempDir& dir) {
  std::vector<std::string> out;
  for (const std::string& name : dir.names())
    if (name.starts_with(".karvo-")) out.push_back(name);
  return out;
}

}  // namespace

// A save killed before it put its new file in place leaves a temporary file, named with its
// process and the process space it ran in (this system's boot and process namespace). The next
// save in the same folder removes it at once when that process is gone from this system; one
// whose process can't be asked (made on another machine sharing the folder, or by an older
// version, whose names tell no space) only once it has been left alone for a while. Nothing
// else goes: not a file of a running process, another user's, a link, a folder, a file with
// another name as well, or a name only like ours.
TEST(SaveTemporaries, ThoseOfKilledSavesAreRemovedByTheNextSaveAndNothingElse) {
  TempDir d;
  const std::string target = d / "target.def";
  writeAll(target, kPrecious);
  const auto killedSaves = [&] {
    for (const bool unnamed : {true, false}) {
      const pid_t child = ::fork();
      if (child == 0) {
        fakesys::Script script;
        script.noUnnamedFiles = !unnamed;
        script.before = [](const std::string& op, int) {
          if (op == "rename") ::_exit(9);
        };
        save(target);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    }
  };
  killedSaves();
  const std::vector<std::string> killed = temporaries(d);
  ASSERT_EQ(killed.size(), 2u);
  EXPECT_EQ(readAll(target), kPrecious);
  // ".karvo-PID-N-SPACE.tmp"
  const std::string& name = killed[0];
  const std::string space = name.substr(name.rfind('-') + 1, 16);
  ASSERT_EQ(name.size(), name.rfind('-') + 1 + 16 + 4) << name;

  // Gone at once, however fresh.
  save(target);
  EXPECT_EQ(readAll(target), kSaved);
  EXPECT_EQ(temporaries(d), std::vector<std::string>{});

  const std::string dead = std::to_string(deadProcess());
  const std::string alive = std::to_string(::getppid());
  const std::string elsewhere =
      space == "0123456789abcdef" ? "fedcba9876543210" : "0123456789abcdef";
  // Another machine's and an older version's, fresh: kept for now; left alone an hour: gone.
  std::vector<std::string> unknown = {".karvo-" + alive + "-10-" + elsewhere + ".tmp",
                                      ".karvo-" + dead + "-11.tmp"};
  std::sort(unknown.begin(), unknown.end());  // as the folder lists them
  for (const std::string& n : unknown) writeAll(d / n, "");
  save(target);
  EXPECT_EQ(temporaries(d), unknown);

  // What must stay, all an hour old; the dead process's number in names like ours.
  writeAll(d / "kept.txt", kPrecious);
  std::vector<std::string> kept = {
      ".karvo-" + alive + "-1-" + space + ".tmp",
      ".karvo-" + alive + "-1.tmp",
      ".karvo-" + dead + "-2-" + space + ".tmp.bak",
      ".karvo-" + dead + ".tmp",
      ".karvo-0" + dead + "-3.tmp",
      ".karvo-" + dead + "-4x.tmp",
      ".karvo-" + dead + "-4-" + space + "0.tmp",
      "karvo-" + dead + "-5.tmp",
      ".karvo-" + dead + "-6-" + space + ".tmp",  // a second name of kept.txt
      ".karvo-" + dead + "-7-" + space + ".tmp",  // a link to it
      ".karvo-" + dead + "-8-" + space + ".tmp",  // a folder
  };
  for (std::size_t i = 0; i < 8; ++i) writeAll(d / kept[i], "");
  fs::create_hard_link(d.path() / "kept.txt", d.path() / kept[8]);
  fs::create_symlink("kept.txt", d.path() / kept[9]);
  fs::create_directory(d.path() / kept[10]);
  if (::geteuid() == 0) {
    kept.push_back(".karvo-" + dead + "-9-" + space + ".tmp");  // another user's
    writeAll(d / kept.back(), "");
    ASSERT_EQ(::chown((d / kept.back()).c_str(), unusedUser(0), unusedGroup(0)), 0);
  } else {
    std::cout << "[ SKIPPED  ] another user's temporary file: needs the superuser\n";
  }
  for (const std::string& n : kept) makeOld(d / n);
  makeOld(d / "kept.txt");
  for (const std::string& n : unknown) makeOld(d / n);

  save(target);
  EXPECT_EQ(readAll(target), kSaved);
  std::vector<std::string> expected = kept;
  expected.push_back("kept.txt");
  expected.push_back("target.def");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(d.names(), expected);
  EXPECT_EQ(readAll(d / "kept.txt"), kPrecious);
}
