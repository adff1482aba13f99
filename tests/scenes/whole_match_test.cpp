// Whole matches, played as a person would: through the start panel, the tap
// area and the end panel, in process and through the headless runner's script.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "match/game_manager.h"
#include "match/player_meter.h"
#include "support/game_harness.h"

using gametest::Game;
using Korvane::GameManager;
using Korvane::PlayerMeter;

namespace {

enum class Aim { Peak, Miss };

// Plays one match from the menu to the end panel; returns the runner clock of every tap.
std::vector<double> PlayToTheEnd(Game& g, Aim aim, double maxSeconds = 400) {
  std::vector<double> taps;
  g.Run(0.5);
  taps.push_back(g.clock());
  g.Click("main");
  auto* gm = g.world.FindObjectOfType<GameManager>();
  bool done = g.RunUntil(
      [&] {
        if (g.Active("gameEnd")) return true;
        auto* meter = g.world.FindObjectOfType<PlayerMeter>();
        if (gm->IsPlayer && gm->Input && meter && meter->IsSequenceRunning("OnMeter")) {
          std::string shown = g.TextOf("MeterDamage");
          int full = meter->meterDamage;
          bool go = aim == Aim::Peak ? shown == std::to_string(full) : shown == "00";
          if (go) {
            taps.push_back(g.clock());
            g.Click("TapArea");
          }
        }
        return false;
      },
      maxSeconds);
  EXPECT_TRUE(done) << "the match never ended";
  return taps;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The last stored value of `key` in a trace file.
std::string LastStored(const std::string& trace, const std::string& key) {
  std::istringstream lines(trace);
  std::string line, value;
  while (std::getline(lines, line)) {
    auto e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_object() && e["kind"] == "store" && e["key"] == key) value = e["value"].dump();
  }
  return value;
}

}  // namespace

TEST(WholeMatch, AFreshProfileWinsByTimingItsTapsAndClaimsTheReward) {
  Game g("Main");
  g.Run(0.2);
  g.Click("NameConfirm");
  g.Click("Character0");
  PlayToTheEnd(g, Aim::Peak);
  EXPECT_EQ(g.TextOf("eTitle"), "YOU WIN !");
  g.Click("eButton");
  g.Run(2.0 / 60);  // the main scene loads at the end of the frame and starts on the next
  EXPECT_EQ(g.store().GetInt("GameCash"), 100 + 125);
  EXPECT_EQ(g.store().GetInt("GameLevel"), 2);
  EXPECT_FLOAT_EQ(g.store().GetFloat("CurrentExp"), 20);
  EXPECT_EQ(g.store().GetInt("CurrentLvl"), 2);
  EXPECT_EQ(g.TextOf("StageNumber"), "Stage 2");
}

TEST(WholeMatch, MissedTapsLoseAndHomeKeepsTheStage) {
  Game g("Main", gametest::Returning);
  PlayToTheEnd(g, Aim::Miss);
  EXPECT_EQ(g.TextOf("eTitle"), "YOU LOSE !");
  g.Click("eButton");
  g.Frame();
  EXPECT_EQ(g.store().GetInt("GameCash"), 100 + 50);
  EXPECT_EQ(g.store().GetInt("GameLevel", 1), 1);
  EXPECT_FALSE(g.store().HasKey("GameLevel"));
  EXPECT_FLOAT_EQ(g.store().GetFloat("CurrentExp"), 5);
}

TEST(WholeMatch, AVersusMatchPlaysItselfToTheEndPanel) {
  GameManager::counter = 5;
  Game g("Multiplayer", gametest::Returning);
  ASSERT_TRUE(g.RunUntil([&] { return g.Active("gameEnd"); }, 600));
  EXPECT_GE(g.Find("analytics", "name", "Multiplayer Countdown started").size(), 2u);
  EXPECT_EQ(g.Find("analytics", "name", "Match Ended").size(), 1u);
}

// The same whole match through the runner: the taps of an in-process game become
// the script, and the runner's trace must end with the same profile.
TEST(WholeMatch, TheHeadlessRunnerPlaysAScriptedMatchToTheSameProfile) {
  std::vector<double> taps;
  {
    Game g("Main", gametest::Returning);
    taps = PlayToTheEnd(g, Aim::Peak);
    taps.push_back(g.clock() + 0.5);  // the claim
  }
  std::string dir = ::testing::TempDir();
  std::string scriptPath = dir + "/win.txt", tracePath = dir + "/win.jsonl";
  {
    std::ofstream script(scriptPath);
    script << "0 store set IsNameEntered int 99\n0 store set IsFirstCharacterSelected int 99\n"
              "0 store set UserName string \"Tester\"\n";
    char line[64];
    std::snprintf(line, sizeof line, "%.6f click main\n", taps.front());
    script << line;
    for (size_t i = 1; i + 1 < taps.size(); ++i) {
      std::snprintf(line, sizeof line, "%.6f click TapArea\n", taps[i] - 1.0 / 60);
      script << line;
    }
    std::snprintf(line, sizeof line, "%.6f click eButton\n%.6f quit\n", taps.back(), taps.back() + 0.1);
    script << line;
  }
  std::string cmd = std::string(DIALBRAWL_EXE) + " --headless --seconds 600 --script " + scriptPath + " --trace " +
                    tracePath;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string trace = Slurp(tracePath);
  EXPECT_EQ(LastStored(trace, "GameLevel"), "2");
  EXPECT_EQ(LastStored(trace, "GameCash"), "225");
  EXPECT_EQ(LastStored(trace, "CurrentExp"), "20.0");
}
