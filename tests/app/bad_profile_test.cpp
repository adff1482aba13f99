// Every kind of bad profile given to the built game: what it does (starts fresh,
// starts, or refuses with a status), what it says, and that the file a person had
// is still there byte for byte (moved aside at worst, never deleted or rewritten).
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sqlite_store.h"
#include "support/run_game.h"

namespace fs = std::filesystem;

using gametest::ReadFile;
using gametest::Result;
using gametest::RunGame;
using gametest::TempDir;
using gametest::kNobody;

namespace {



void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A profile of the game with some values in it, closed cleanly, as bytes.
std::string GoodProfileBytes() {
  TempDir dir;
  std::string path = dir.File("good.db");
  {
    auto r = pf::OpenSqliteStore(path);
    EXPECT_TRUE(r.store) << r.error;
    if (!r.store) return {};
    std::string error;
    for (int i = 0; i < 30; ++i)
      r.store->Write("key" + std::to_string(i),
                     {pf::StoreBackend::Type::String, 0, 0, std::string(2000, static_cast<char>('a' + i % 26))}, error);
    r.store->Write("GameCash", {pf::StoreBackend::Type::Int, 4321, 0, {}}, error);
  }
  return ReadFile(path);
}


// Whether a child can give up root here; without it read-only files cannot be shown.
bool CanDropRoot() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? 0 : 1);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> AsideFiles(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
    std::string name = it->path().filename().string();
    if (name.find(".unreadable-") != std::string::npos && name.find("-wal") == std::string::npos &&
        name.find("-shm") == std::string::npos)
      out.push_back(it->path().string());
  }
  return out;
}

enum class Outcome {
  Opened,       // the profile is used as it is
  MovedAside,   // kept aside under a new name, a fresh profile started
  Refused,      // the game does not start; the file is left as it is
};

struct Case {
  const char* name;
  // Puts the bad profile in `dir` and returns the path to give the game.
  std::function<std::string(TempDir& dir)> make;
  Outcome outcome;
  int status;
  std::vector<std::string> words;  // in the error (refused) or in the log (moved aside)
  bool needsPermissions = false;   // meaningless for root: run as an ordinary user
};

// One good profile's bytes, cut short at `offset`.
std::function<std::string(TempDir&)> Truncated(size_t offset) {
  return [offset](TempDir& dir) {
    std::string bytes = GoodProfileBytes();
    EXPECT_GT(bytes.size(), offset);
    WriteFile(dir.File("profile.db"), bytes.substr(0, offset));
    return dir.File("profile.db");
  };
}

// Held by a running game (this test process) under `name`, which may be another name of it.
std::function<std::string(TempDir&)> HeldAs(const std::string& name, std::vector<pf::SqliteOpenResult>& holders) {
  return [name, &holders](TempDir& dir) {
    std::string real = dir.File("profile.db");
    holders.push_back(pf::OpenSqliteStore(real));
    EXPECT_TRUE(holders.back().store) << holders.back().error;
    std::string alias = dir.File(name);
    if (name == "hard link.db") {
      EXPECT_EQ(::link(real.c_str(), alias.c_str()), 0);
    } else if (name == "symlink.db") {
      EXPECT_EQ(::symlink(real.c_str(), alias.c_str()), 0);
    }
    return alias;
  };
}

}  // namespace

TEST(BadProfile, EachIsOpenedMovedAsideOrRefusedAndNeverLost) {
  std::vector<pf::SqliteOpenResult> holders;
  const std::vector<Case> cases = {
      {"zero-length file",
       [](TempDir& d) {
         WriteFile(d.File("profile.db"), "");
         return d.File("profile.db");
       },
       Outcome::Opened, 0, {}},
      {"truncated in the header", Truncated(50), Outcome::MovedAside, 0, {"kept as", "fresh profile"}},
      {"truncated after the header", Truncated(100), Outcome::MovedAside, 0, {"kept as", "fresh profile"}},
      {"truncated in the first page", Truncated(3000), Outcome::MovedAside, 0, {"kept as", "fresh profile"}},
      {"truncated after two pages", Truncated(8192 + 17), Outcome::MovedAside, 0, {"kept as", "fresh profile"}},
      {"truncated in the middle", Truncated(40000), Outcome::MovedAside, 0, {"kept as", "fresh profile"}},
      {"random bytes",
       [](TempDir& d) {
         std::mt19937 gen(17);
         std::string bytes(8192, '\0');
         for (char& c : bytes) c = static_cast<char>(gen());
         WriteFile(d.File("profile.db"), bytes);
         return d.File("profile.db");
       },
       Outcome::MovedAside, 0, {"kept as", "fresh profile"}},
      {"a database of another program",
       [](TempDir& d) {
         sqlite3* db = nullptr;
         EXPECT_EQ(sqlite3_open(d.File("profile.db").c_str(), &db), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE photos(id INTEGER PRIMARY KEY, data BLOB);"
                                    "INSERT INTO photos VALUES(1, x'00ff00ff')",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
         return d.File("profile.db");
       },
       Outcome::MovedAside, 0, {"kept as", "fresh profile"}},
      {"a folder in the file's place",
       [](TempDir& d) {
         fs::create_directory(d.File("Documents"));
         WriteFile(d.File("Documents/letter.txt"), "dear ...");
         return d.File("Documents");
       },
       Outcome::Refused, 2, {"is a folder", "Documents"}},
      {"a read-only file",
       [](TempDir& d) {
         WriteFile(d.File("profile.db"), GoodProfileBytes());
         ::chmod(d.File("profile.db").c_str(), 0444);
         ::chmod(d.path.c_str(), 0777);
         return d.File("profile.db");
       },
       Outcome::Refused, 1, {"cannot be written"}, true},
      {"a read-only folder",
       [](TempDir& d) {
         fs::create_directory(d.File("locked"));
         WriteFile(d.File("locked/profile.db"), GoodProfileBytes());
         ::chmod(d.File("locked/profile.db").c_str(), 0666);
         ::chmod(d.File("locked").c_str(), 0555);
         ::chmod(d.path.c_str(), 0755);
         return d.File("locked/profile.db");
       },
       Outcome::Refused, 1, {"cannot be written", "folder", "not writable"}, true},
      {"held by a running game", HeldAs("profile.db", holders), Outcome::Refused, 1, {"in use"}},
      {"held by a running game, given through a hard link", HeldAs("hard link.db", holders), Outcome::Refused, 1,
       {"in use"}},
      {"held by a running game, given through a symbolic link", HeldAs("symlink.db", holders), Outcome::Refused, 1,
       {"in use"}},
      {"a symbolic link to a profile not made yet",
       [](TempDir& d) {
         EXPECT_EQ(::symlink(d.File("target.db").c_str(), d.File("link.db").c_str()), 0);
         return d.File("link.db");
       },
       Outcome::Opened, 0, {}},
      {"a path with spaces and other letters, in folders not made yet",
       [](TempDir& d) { return d.File("my games/Zoë's Kämpfe 日本/profile one.db"); }, Outcome::Opened, 0, {}},
  };
  const bool root = ::geteuid() == 0;
  const bool canDrop = root && CanDropRoot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPermissions && root && !canDrop) {
      // Root writes through any permission bit: nothing to show without an ordinary user.
      std::cout << "[ SKIPPED  ] " << c.name << ": running as root, and no ordinary user to run the game as\n";
      continue;
    }
    TempDir dir;
    std::string path = c.make(dir);
    bool existed = fs::exists(fs::symlink_status(path));
    std::string before = existed && fs::is_regular_file(path) ? ReadFile(path) : "";
    Result r = RunGame({"--headless", "--seconds", "0.1", "--profile", path, "--trace", "-"}, c.needsPermissions);
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::string& said = c.outcome == Outcome::Refused ? r.err : r.out;
    for (const std::string& w : c.words) EXPECT_NE(said.find(w), std::string::npos) << w << " in: " << said;
    std::vector<std::string> aside = AsideFiles(dir.path);
    switch (c.outcome) {
      case Outcome::Opened:
        EXPECT_TRUE(aside.empty());
        EXPECT_EQ(r.out.find("fresh profile"), std::string::npos);
        EXPECT_TRUE(fs::is_regular_file(path));
        break;
      case Outcome::MovedAside:
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(ReadFile(aside[0]) == before) << "kept byte for byte";
        EXPECT_NE(r.out.find(aside[0]), std::string::npos) << "the log names where it is kept";
        EXPECT_TRUE(fs::is_regular_file(path)) << "a fresh profile in its place";
        break;
      case Outcome::Refused:
        EXPECT_TRUE(aside.empty());
        EXPECT_NE(r.err.find(path), std::string::npos) << "the message names the profile: " << r.err;
        EXPECT_EQ(r.out.find("\"kind\":\"scene\""), std::string::npos) << "the game did not start";
        if (fs::is_regular_file(path)) {
          EXPECT_TRUE(ReadFile(path) == before) << "left as it was";
        }
        break;
    }
    if (c.status == 2) {
      EXPECT_TRUE(fs::is_directory(path)) << "a folder is never renamed";
      EXPECT_EQ(ReadFile(path + "/letter.txt"), "dear ...");
      std::error_code ec;
      EXPECT_EQ(std::distance(fs::directory_iterator(path, ec), fs::directory_iterator()), 1) << "nor written into";
    }
    holders.clear();
  }
}

// What a first run saves under an awkward name, the second run finds there.
TEST(BadProfile, APathWithSpacesAndOtherLettersKeepsItsValues) {
  TempDir dir;
  std::string path = dir.File("Zoë's saves/日本 profile.db");
  std::string script = dir.File("s.txt");
  WriteFile(script, "0.05 store set TestKept int 31\n");
  Result first = RunGame({"--headless", "--seconds", "0.1", "--profile", path, "--script", script});
  ASSERT_EQ(first.status, 0) << first.err;
  auto open = pf::OpenSqliteStore(path);
  ASSERT_TRUE(open.store) << open.error;
  auto kept = open.store->Read("TestKept");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->i, 31);
}
