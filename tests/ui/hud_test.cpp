// The match HUD and the end panel: what the numbers read, the reward, and the
// way back to the menu.
#include "match/game_manager.h"
#include "support/game_harness.h"
#include "ui/ui_manager.h"

using gametest::Game;
using Korvane::GameManager;
using Korvane::UIManager;

namespace {
UIManager& Hud(Game& g) { return *g.world.FindObjectOfType<UIManager>(); }
std::function<void(pf::World&)> AtStage(int stage, int cash = 100) {
  return [=](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("GameLevel", stage);
    w.store().SetInt("GameCash", cash);
  };
}
}  // namespace

TEST(Hud, HealthReadsWholeNumbersOfAtLeastTwoDigitsAndTheBarIsTheShare) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  struct Case {
    float min, max;
    const char* shown;
  } cases[] = {{7.2f, 300, "07"}, {0, 300, "00"}, {123.6f, 300, "124"}, {150, 300, "150"}};
  for (const Case& c : cases) {
    Hud(g).ShowPlayerHealth(c.min, c.max);
    EXPECT_EQ(g.TextOf("pHealth"), c.shown);
    EXPECT_FLOAT_EQ(g.Get<pf::Image>("pHealthFiller")->fillAmount(), c.min / c.max);
    Hud(g).ShowAIHealth(c.min, c.max);
    EXPECT_EQ(g.TextOf("aHealth"), c.shown);
  }
}

TEST(Hud, EndPanelPaysByStageAndResultAndClaimingRaisesTheStage) {
  struct Case {
    int stage;
    bool win;
    const char* title;
    const char* reward;
    const char* button;
  } cases[] = {
      {1, true, "YOU WIN !", "125", "CLAIM"},  {1, false, "YOU LOSE !", "50", "HOME"},
      {2, true, "YOU WIN !", "150", "CLAIM"},  {2, false, "YOU LOSE !", "60", "HOME"},
      {5, true, "YOU WIN !", "225", "CLAIM"},  {5, false, "YOU LOSE !", "90", "HOME"},
      {10, true, "YOU WIN !", "350", "CLAIM"}, {10, false, "YOU LOSE !", "140", "HOME"},
  };
  for (const Case& c : cases) {
    Game g("Main", AtStage(c.stage, 100));
    g.Run(0.05);
    Hud(g).OnGameEnd(c.win);
    EXPECT_TRUE(g.Active("gameEnd"));
    EXPECT_EQ(g.TextOf("eTitle"), c.title);
    EXPECT_EQ(g.TextOf("eReward"), c.reward);
    EXPECT_EQ(g.TextOf("eType"), c.button);
    ASSERT_TRUE(g.Click("eButton"));
    EXPECT_EQ(g.store().GetInt("GameCash"), 100 + std::stoi(c.reward));
    EXPECT_EQ(g.store().GetInt("GameLevel"), c.win ? c.stage + 1 : c.stage);
    g.Frame();
    EXPECT_EQ(g.Find("scene").size(), 2u) << "the main scene loads again";
    EXPECT_FALSE(g.Active("gameEnd"));
  }
}

TEST(Hud, ClaimingInVersusPaysButKeepsTheStage) {
  Game g("Multiplayer", AtStage(4, 0));
  g.Run(0.05);
  Hud(g).OnGameEnd(true);
  g.Click("eButton");
  EXPECT_EQ(g.store().GetInt("GameCash"), 200);
  EXPECT_EQ(g.store().GetInt("GameLevel"), 4);
  g.Frame();
  EXPECT_EQ(g.world.ActiveSceneName(), "Main");
}

TEST(Hud, InterstitialOnlyForFreePlayersOnEvenStagesAboveThree) {
  struct Case {
    int stage;
    bool win, isFree, ad;
  } cases[] = {{3, true, true, false},  {4, true, true, true},  {5, true, true, false},
               {6, false, true, true},  {8, true, false, false}, {2, false, true, false}};
  for (const Case& c : cases) {
    Game g("Main", AtStage(c.stage));
    g.Run(0.05);
    Hud(g).isFree = c.isFree;
    Hud(g).OnGameEnd(c.win);
    g.Click("eButton");
    EXPECT_EQ(g.Find("ad", "type", "interstitial").size(), c.ad ? 1u : 0u) << c.stage;
  }
}

TEST(Hud, AnUnreadableRewardPaysNothingAndStillGoesHome) {
  Game g("Main", AtStage(1, 100));
  g.Run(0.05);
  Hud(g).OnGameEnd(true);
  g.Get<pf::Text>("eReward")->SetText("lots");
  g.Click("eButton");
  EXPECT_EQ(g.store().GetInt("GameCash"), 100);
  EXPECT_EQ(g.Find("log", "message", "False").size(), 1u);
  g.Frame();
  EXPECT_EQ(g.Find("scene").size(), 2u);
}

TEST(Hud, ASecondMessageIsHiddenByTheFirstOnesTimer) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  Hud(g).ShowMessage("A", "first");
  g.Run(1.0);
  Hud(g).ShowMessage("B", "second");
  g.Run(1.55);
  EXPECT_FALSE(g.Active("msg"));
  EXPECT_EQ(g.TextOf("msgTitle"), "B");
}

TEST(Hud, EmptyStocksHideTheirButtonsEvenOnThePlayersTurn) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  g.Click("main");
  g.Run(3);
  EXPECT_FALSE(g.Active("InGameAttack"));
  EXPECT_FALSE(g.Active("InGameShield"));
}

TEST(Hud, StockedSpecialAttackIsOfferedOnThePlayersTurnAndTheShieldOnTheOpponents) {
  Game g("Main", [](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("SpecialAttacksCount", 1);
    w.store().SetInt("ShieldsCount", 1);
  });
  g.Run(0.05);
  g.Click("main");
  g.Run(3);
  EXPECT_TRUE(g.Active("InGameAttack"));
  EXPECT_FALSE(g.Active("InGameShield"));
  ASSERT_TRUE(g.Click("InGameAttack"));
  g.Run(1);
  EXPECT_EQ(g.store().GetInt("SpecialAttacksCount"), 0);
  EXPECT_FALSE(g.Active("InGameAttack"));
  g.Run(3);  // the opponent's turn: the meter is hidden and the shield offered
  EXPECT_TRUE(g.Active("InGameShield"));
  ASSERT_TRUE(g.Click("InGameShield"));
  EXPECT_FALSE(g.Active("InGameShield"));  // hidden at once, before the shield is spent
  EXPECT_EQ(g.store().GetInt("ShieldsCount"), 0);
}

TEST(Hud, TapToStartShowsTheNamesAndTheBanner) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  g.Click("main");
  EXPECT_EQ(g.TextOf("PlayerName"), "Tester");
  EXPECT_EQ(g.TextOf("AIName"), g.store().GetString("AIName"));
  EXPECT_TRUE(g.Active("AISearchComplete"));
  EXPECT_FALSE(g.Active("main"));
  g.Run(1.55);
  EXPECT_FALSE(g.Active("AISearchComplete"));
}
