// Teaching the dial: the prompt on a new player's turns, the two well-timed taps
// that end it, the losing streak at stage 1 that brings it back, the start panel's hint.
#include <algorithm>
#include <cmath>
#include <functional>

#include "fighters/character.h"
#include "match/game_manager.h"
#include "match/player_meter.h"
#include "presentation/dial_coach.h"
#include "support/game_harness.h"
#include "ui/ui_manager.h"

using gametest::Game;
using Korvane::GameManager;

namespace {

std::function<void(pf::World&)> Coach(int good, int losses = 0, int stage = 1) {
  return [=](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("GameLevel", stage);
    if (good >= 0) w.store().SetInt(DialCoach::kGoodKey, good);
    w.store().SetInt(DialCoach::kLossesKey, losses);
  };
}

float Needle(Game& g) {
  float z = GameManager::Instance->playerMeter->rotate->transform().localEulerAngles().z;
  return z > 180 ? z - 360 : z;
}

// Waits for the player's turn, then taps with the needle that close to the middle (within a degree or two).
bool TapAt(Game& g, float closeness) {
  auto& gm = *GameManager::Instance;
  if (!g.RunUntil([&] { return gm.Input && gm.currentPlayer == gm.player; }, 10))
    return false;
  if (!g.RunUntil([&] { return std::fabs(90 - std::fabs(Needle(g)) - closeness) < 2.5f; }, 5)) return false;
  return g.Click("TapArea");
}

}  // namespace

TEST(DialCoach, ANewPlayerSeesThePromptOnTheirTurnUntilTwoWellTimedTaps) {
  Game g("Main", Coach(-1));
  g.Run(0.1);
  EXPECT_TRUE(g.Active("DialHint"));
  EXPECT_FALSE(g.Active("DialPrompt"));
  ASSERT_TRUE(g.Click("main"));
  auto& gm = *GameManager::Instance;
  ASSERT_TRUE(g.RunUntil([&] { return gm.Input && gm.currentPlayer == gm.player; }, 5));
  g.Frame();
  EXPECT_TRUE(g.Active("DialPrompt")) << "the prompt shows on the player's turn";

  // A tap at closeness 30 (a weak blow) teaches nothing; one at 75 counts, as does one at 88.
  struct Tap {
    float closeness;
    int goodAfter;
  };
  const Tap taps[] = {{30, 0}, {75, 1}, {88, 2}};
  for (const Tap& t : taps) {
    SCOPED_TRACE(t.closeness);
    ASSERT_TRUE(TapAt(g, t.closeness));
    g.Frame();
    EXPECT_FALSE(g.Active("DialPrompt")) << "gone as soon as the tap is taken";
    EXPECT_EQ(g.store().GetInt(DialCoach::kGoodKey, 0), t.goodAfter);
    ASSERT_TRUE(g.RunUntil([&] { return gm.currentPlayer == gm.enemy; }, 5));
    EXPECT_FALSE(g.Active("DialPrompt")) << "never on the opponent's turn";
  }
  // Learnt: the next turn of the player goes without it.
  ASSERT_TRUE(g.RunUntil([&] { return gm.Input && gm.currentPlayer == gm.player; }, 10));
  g.Run(0.5);
  EXPECT_FALSE(g.Active("DialPrompt"));
}

TEST(DialCoach, AReturningPlayerWhoLearntItSeesNeitherPromptNorHint) {
  Game g("Main", Coach(2));
  g.Run(0.1);
  EXPECT_FALSE(g.Active("DialHint"));
  ASSERT_TRUE(g.Click("main"));
  auto& gm = *GameManager::Instance;
  ASSERT_TRUE(g.RunUntil([&] { return gm.Input && gm.currentPlayer == gm.player; }, 5));
  g.Run(0.5);
  EXPECT_FALSE(g.Active("DialPrompt"));
}

TEST(DialCoach, ThreeLostMatchesInARowAtStageOneBringItBack) {
  struct Case {
    const char* what;
    int stage, lossesBefore;
    bool won;
    int goodAfter, lossesAfter;
  };
  const Case cases[] = {
      {"a first loss at stage 1 is counted", 1, 0, false, 2, 1},
      {"the third loss in a row brings the prompt back", 1, 2, false, 0, 0},
      {"a win ends the streak", 1, 2, true, 2, 0},
      {"losses at later stages do not count", 2, 2, false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g("Main", Coach(2, c.lossesBefore, c.stage));
    g.Run(0.1);
    ASSERT_TRUE(g.Click("main"));
    g.Run(0.5);
    auto& gm = *GameManager::Instance;
    if (c.won) gm.enemy->currentHealth = 0;
    gm.OnGameEnd(c.won);
    g.Run(0.1);
    EXPECT_EQ(g.store().GetInt(DialCoach::kGoodKey, -1), c.goodAfter);
    EXPECT_EQ(g.store().GetInt(DialCoach::kLossesKey, -1), c.lossesAfter);
  }
}

TEST(DialCoach, NeitherPromptNorHintTakesATap) {
  Game g("Main", Coach(0));
  g.Run(0.1);
  for (const char* name : {"DialPrompt", "DialHint"}) {
    auto* image = g.Get<pf::Image>(name);
    ASSERT_NE(image, nullptr) << name;
    EXPECT_FALSE(image->raycastTarget) << name;
  }
}

// The pause panel covers the match: the prompt hides under it (it once drew over RESUME) and
// comes back when the match resumes; every panel draws above it.
TEST(DialCoach, ThePromptHidesUnderThePausePanel) {
  Game g("Main", Coach(0));
  g.Run(0.1);
  ASSERT_TRUE(g.Click("main"));
  auto& gm = *GameManager::Instance;
  ASSERT_TRUE(g.RunUntil([&] { return gm.Input && gm.currentPlayer == gm.player; }, 5));
  g.Frame();
  ASSERT_TRUE(g.Active("DialPrompt"));
  auto* ui = g.world.FindObjectOfType<Korvane::UIManager>();
  ui->ShowSettings();
  g.Frame();
  EXPECT_FALSE(g.Active("DialPrompt")) << "shown over the pause panel";
  ui->OnResumeClick();
  g.Frame();
  EXPECT_TRUE(g.Active("DialPrompt"));

  // Drawn in hierarchy order: the prompt comes before every panel that can cover the match.
  std::vector<std::string> order;
  std::function<void(pf::Object&)> walk = [&](pf::Object& o) {
    order.push_back(o.name());
    for (pf::Object* c : o.children()) walk(*c);
  };
  walk(*g.Obj("Canvas"));
  auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  for (const char* panel : {"settings", "gameEnd", "msg", "Menu"}) EXPECT_LT(at("DialPrompt"), at(panel)) << panel;
}
