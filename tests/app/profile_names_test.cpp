// The names a profile is reached by, given to the built game: an output aimed at the profile
// or its journal (by any name) is refused and cuts nothing, a second name of the file (a hard
// link) is refused rather than missing the saves kept beside the first, a "file:" name is
// the path it spells, and a path too long for the database says so.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sqlite_store.h"
#include "support/kept_value.h"
#include "support/run_game.h"

namespace {

namespace fs = std::filesystem;
using gametest::Kept;
using gametest::ReadFile;
using gametest::Result;
using gametest::RunGame;
using gametest::RunGameAs;
using gametest::TempDir;

// A profile at dir/p/profile.db with TestKept 31 saved in it by the game.
std::string SavedProfile(const TempDir& dir) {
  const std::string profile = dir.File("p/profile.db");
  const std::string script = dir.Write("save.txt", "0.05 store set TestKept int 31\n");
  Result r = RunGame({"--headless", "--seconds", "0.1", "--profile", profile, "--script", script});
  EXPECT_EQ(r.status, 0) << r.err;
  return profile;
}

TEST(ProfileNames, ATraceAimedAtTheProfileOrItsJournalIsRefusedAndCutsNothing) {
  struct Case {
    const char* name;
    std::string trace;      // relative to the profile's folder; "-" for standard output
    bool stdoutIsProfile;   // standard output is the profile, opened to append
  };
  const Case cases[] = {
      {"the profile's own name", "profile.db", false},
      {"another spelling of it", "../p/./profile.db", false},
      {"a symbolic link to it", "link.db", false},
      {"its journal, there while the game runs", "profile.db-wal", false},
      {"a journal name not made", "profile.db-journal", false},
      {"standard output, appending to it", "-", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string profile = SavedProfile(dir);
    const std::string folder = dir.File("p");
    ASSERT_EQ(::symlink(profile.c_str(), (folder + "/link.db").c_str()), 0);
    const std::string before = ReadFile(profile);
    const std::string trace = c.trace == "-" ? "-" : folder + "/" + c.trace;
    gametest::Start start;
    if (c.stdoutIsProfile) start.stdoutTo = profile;
    Result r = RunGameAs({"--headless", "--seconds", "0.1", "--profile", profile, "--trace", trace}, start);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("is the profile " + profile), std::string::npos) << r.err;
    EXPECT_TRUE(ReadFile(profile) == before) << "the profile is as it was";
    EXPECT_EQ(Kept(profile), 31);
    EXPECT_FALSE(fs::exists(profile + "-journal")) << "a journal name refused is not left made";
  }
}

TEST(ProfileNames, ATraceAimedAtTheProfileOfARunningGameCutsNothingBeforeTheRefusal) {
  TempDir dir;
  const std::string profile = SavedProfile(dir);
  const std::string before = ReadFile(profile);
  auto held = pf::OpenSqliteStore(profile);  // the running game
  ASSERT_TRUE(held.store) << held.error;
  Result r = RunGame({"--headless", "--seconds", "0.1", "--profile", profile, "--trace", profile});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("in use"), std::string::npos) << r.err;
  EXPECT_TRUE(ReadFile(profile) == before) << "not cut to " << ReadFile(profile).size() << " bytes";
}

// A game killed with its last save still in the journal (named after the profile's name), then
// the file given by a second name: refused by each name, and the save is there once the
// second name is gone.
TEST(ProfileNames, AProfileWithASecondNameIsRefusedAndItsLatestSaveIsKept) {
  TempDir dir;
  const std::string profile = dir.File("profile.db"), link = dir.File("link.db");
  pid_t pid = ::fork();
  if (pid == 0) {
    auto open = pf::OpenSqliteStore(profile);
    std::string error;
    if (!open.store || !open.store->Write("TestKept", {pf::StoreBackend::Type::Int, 31, 0, {}}, error)) ::_exit(1);
    ::_exit(0);  // killed: no close, the save stays in the journal
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(profile + "-wal")) << "the save waits in the journal";
  ASSERT_EQ(::link(profile.c_str(), link.c_str()), 0);
  for (const std::string& name : {link, profile}) {
    SCOPED_TRACE(name);
    Result r = RunGame({"--headless", "--seconds", "0.1", "--profile", name});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("the profile " + name + " is one file with 2 names (hard links)"), std::string::npos) << r.err;
  }
  ASSERT_EQ(::unlink(link.c_str()), 0);
  Result r = RunGame({"--headless", "--seconds", "0.1", "--profile", profile});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Kept(profile), 31);
}

// While another game holds a/profile.db, "file:a/profile.db" is the file of that name in the
// folder "file:a", not a/profile.db read as a URI behind the holder's lock.
TEST(ProfileNames, ANameSqliteWouldReadAsAUriIsThePathItSpells) {
  TempDir dir;
  const std::string held = dir.File("a/profile.db");
  const std::string script = dir.Write("save.txt", "0.05 store set TestKept int 31\n");
  {
    auto holder = pf::OpenSqliteStore(held);
    ASSERT_TRUE(holder.store) << holder.error;
    gametest::Start start;
    start.folder = dir.path.string();
    Result r = RunGameAs({"--headless", "--seconds", "0.1", "--profile", "file:a/profile.db", "--script", script}, start);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(Kept(dir.File("file:a/profile.db")), 31);
  EXPECT_EQ(Kept(held), -1) << "the held profile was not written";
}

// A path as long as the database takes plays; a byte longer says it is too long (not "No such
// file or directory") and leaves nothing made.
TEST(ProfileNames, APathTooLongForTheDatabaseIsSaidToBeTooLong) {
  TempDir dir;
  char* real = ::realpath(dir.path.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string base = real;
  std::free(real);
  // SQLite's longest full name, less the room its journal's name takes.
  const size_t longest = static_cast<size_t>(sqlite3_vfs_find(nullptr)->mxPathname) - 8;
  for (size_t length : {longest, longest + 1}) {
    SCOPED_TRACE(length);
    // Folders of 200 letters, then the file's name, to `length` bytes in all.
    std::string path = base + "/f" + std::to_string(length);
    while (length - path.size() > 201) path += "/" + std::string(200, 'd');
    path += "/" + std::string(length - path.size() - 4, 'p') + ".db";
    ASSERT_EQ(path.size(), length);
    Result r = RunGame({"--headless", "--seconds", "0.1", "--profile", path});
    if (length == longest) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(fs::is_regular_file(path));
    } else {
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_NE(r.err.find("is too long"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("No such file"), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(base + "/f" + std::to_string(length))) << "the folders made for it are gone again";
    }
  }
}

}  // namespace
