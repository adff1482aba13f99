// The replay a crash leaves beside the profile, and the record of a game whose terminal went:
// a crash says what it did and did not write (a full disk), never writes over an earlier
// replay, and a hang-up keeps the record as a termination does.
#include <signal.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/live_game.h"
#include "support/run_game.h"

namespace {

namespace fs = std::filesystem;
using gametest::LiveGame;
using gametest::LiveResult;
using gametest::ReadFile;
using gametest::TempDir;

std::set<fs::path> Replays(const fs::path& dir) {
  std::set<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().rfind("replay-", 0) == 0) found.insert(e.path());
  return found;
}

// The window in real time on the offscreen driver, its profile in memory; its crash replays
// go to dir/data/dialbrawl.
LiveGame Window(const TempDir& dir, std::vector<std::string> extra = {}) {
  LiveGame g;
  g.args = {"--profile", ":memory:", "--size", "270x480", "--seed", "3"};
  g.args.insert(g.args.end(), extra.begin(), extra.end());
  g.env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + dir.File("data"),
           "XDG_CONFIG_HOME=" + dir.File("config"), "XDG_CACHE_HOME=" + dir.File("cache")};
  return g;
}

TEST(CrashReplay, SaysWhatWasWrittenAndNeverWritesOverAnEarlierReplay) {
  struct Case {
    const char* name;
    long long fileSizeLimit;  // -1: none
    bool earlierReplays;      // a replay of every second the crash may come in is there already
    const char* words;
  };
  const Case cases[] = {
      {"a replay of the same second is there", -1, true, "the replay of the game so far is in "},
      {"the disk fills part way", 64, false, "only the first 64 of "},
      {"the disk is full", 0, false, "nothing of it was kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = fs::path(dir.File("data")) / "dialbrawl";
    fs::create_directories(folder);
    std::set<fs::path> earlier;
    if (c.earlierReplays) {
      // The crash comes within the three minutes the frames may take to show, and the name is
      // of the second it comes in.
      const std::time_t now = std::time(nullptr);
      for (std::time_t t = now - 1; t <= now + 240; ++t) {
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        char name[64];
        std::strftime(name, sizeof name, "replay-%Y%m%d-%H%M%S.txt", &tm);
        earlier.insert(folder / name);
        std::ofstream(folder / name) << "an earlier crash\n";
      }
    }
    LiveGame game = Window(dir);
    game.fileSizeLimit = c.fileSizeLimit;
    const LiveResult r = gametest::PlayUntilSignal(game, 3, SIGSEGV);
    ASSERT_TRUE(r.sawFrames) << r.err;
    EXPECT_EQ(r.signal, SIGSEGV) << r.err;
    EXPECT_EQ(r.err.find('\0'), std::string::npos) << "no NUL byte in what it says: " << r.err;
    EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;

    std::vector<fs::path> made;
    for (const fs::path& p : Replays(folder))
      if (!earlier.count(p)) made.push_back(p);
    for (const fs::path& p : earlier) EXPECT_EQ(ReadFile(p.string()), "an earlier crash\n") << p;
    if (c.fileSizeLimit == 0) {
      EXPECT_TRUE(made.empty()) << "an empty replay is not left behind";
      continue;
    }
    ASSERT_EQ(made.size(), 1u) << r.err;
    EXPECT_NE(r.err.find(made[0].string()), std::string::npos) << "it names the file: " << r.err;
    const std::string text = ReadFile(made[0].string());
    if (c.earlierReplays) {
      const std::string name = made[0].filename().string();
      ASSERT_GT(name.size(), 6u);
      EXPECT_EQ(name.substr(name.size() - 6), "-2.txt") << name;
      EXPECT_TRUE(earlier.count(folder / (name.substr(0, name.size() - 6) + ".txt"))) << name;
      EXPECT_EQ(text.rfind("# dialbrawl replay 1 build ", 0), 0u) << text;
      EXPECT_NE(text.find(" end\n", text.size() - 5), std::string::npos) << "whole, with its end line";
    } else {
      EXPECT_EQ(text.size(), static_cast<size_t>(c.fileSizeLimit));
      EXPECT_NE(r.err.find(", cut short"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("the replay of the game so far is in"), std::string::npos) << r.err;
    }
  }
}

TEST(HangUp, EndsTheGameAndKeepsItsRecordAsATerminationDoes) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig == SIGHUP ? "SIGHUP" : "SIGTERM");
    TempDir dir;
    const std::string record = dir.File("record.txt");
    const LiveResult r = gametest::PlayUntilSignal(Window(dir, {"--record", record}), 3, sig);
    ASSERT_TRUE(r.sawFrames) << r.err;
    EXPECT_EQ(r.status, 0) << "signal " << r.signal << ": " << r.err;
    const std::string text = ReadFile(record);
    EXPECT_EQ(text.rfind("# dialbrawl replay 1 build ", 0), 0u) << text;
    EXPECT_TRUE(text.size() > 5 && text.compare(text.size() - 5, 5, " end\n") == 0) << text;
  }
}

}  // namespace
