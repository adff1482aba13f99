// The window's outputs and the profile: a replay, screenshot or trace aimed at the profile or
// its journal is refused and cuts nothing, and a game started without its standard streams
// never writes what was meant for them into the profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sqlite_store.h"
#include "support/kept_value.h"
#include "support/run_game.h"

namespace {

using gametest::Kept;
using gametest::ReadFile;
using gametest::Result;
using gametest::RunGameAs;
using gametest::TempDir;

std::string SavedProfile(const TempDir& dir) {
  const std::string profile = dir.File("p/profile.db");
  auto open = pf::OpenSqliteStore(profile);
  std::string error;
  EXPECT_TRUE(open.store && open.store->Write("TestKept", {pf::StoreBackend::Type::Int, 31, 0, {}}, error)) << open.error;
  return profile;
}

gametest::Start Window(const TempDir& dir) {
  gametest::Start s;
  s.env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
           "XDG_DATA_HOME=" + dir.File("data"), "XDG_CONFIG_HOME=" + dir.File("config"),
           "XDG_CACHE_HOME=" + dir.File("cache")};
  return s;
}

TEST(WindowOutputs, AnOutputAimedAtTheProfileIsRefusedAndCutsNothing) {
  struct Case {
    const char* option;
    std::string target;  // "-": standard output, appending to the profile; else beside the profile
  };
  const Case cases[] = {
      {"--record", "profile.db"},
      {"--record", "-"},
      {"--screenshot", "profile.db"},
      {"--trace", "profile.db-wal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.target);
    TempDir dir;
    const std::string profile = SavedProfile(dir);
    const std::string before = ReadFile(profile);
    gametest::Start start = Window(dir);
    if (c.target == "-") start.stdoutTo = profile;
    const std::string target = c.target == "-" ? "-" : dir.File("p/" + c.target);
    Result r = RunGameAs({"--profile", profile, "--size", "270x480", "--frames", "5", c.option, target}, start);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("is the profile " + profile), std::string::npos) << r.err;
    EXPECT_TRUE(ReadFile(profile) == before) << "the profile is as it was";
    EXPECT_EQ(Kept(profile), 31);
  }
}

TEST(WindowOutputs, AGameStartedWithoutItsStandardStreamsKeepsThemOutOfTheProfile) {
  struct Case {
    const char* name;
    std::vector<int> closed;
    bool recordToStdout;
    int status;
  };
  const Case cases[] = {
      {"no standard output, the replay to it", {1}, true, 1},
      {"no standard error", {2}, false, 0},
      {"none of the three, the replay to standard output", {0, 1, 2}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string profile = SavedProfile(dir);
    gametest::Start start = Window(dir);
    start.closed = c.closed;
    std::vector<std::string> args = {"--profile", profile, "--size", "270x480", "--frames", "10"};
    if (c.recordToStdout) args.insert(args.end(), {"--record", "-"});
    Result r = RunGameAs(args, start);
    EXPECT_EQ(r.status, c.status) << r.err;
    // A replay that had nowhere to go is said not to be written (where there is a standard error to say it on).
    if (c.recordToStdout && c.closed.size() == 1) {
      EXPECT_NE(r.err.find("cannot write the replay to -"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Kept(profile), 31);
  }
}

}  // namespace
