// The match HUD and the end panel: what the numbers read, the reward, and the
// way back to the menu.
#include <string>
#include <vector>

#include "match/game_manager.h"
#include "support/game_harness.h"
#include "ui/ui_manager.h"

using gametest::Game;
using Korvane::GameManager;
using Korvane::UIManager;

namespace {
// Looked up afresh on each call, because a reload replaces the scene's objects; a reference kept
// across one could dangle. The scene must hold a UIManager, as the result is dereferenced
// unchecked.
UIManager& Hud(Game& g) { return *g.world.FindObjectOfType<UIManager>(); }
// Captures by value, since the returned function runs later, inside Game's constructor, when these
// parameters are gone. It runs before the scene's creation hooks, so the HUD starts with this
// stage and cash.
std::function<void(pf::World&)> AtStage(int stage, int cash = 100) {
  return [=](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("GameLevel", stage);
    w.store().SetInt("GameCash", cash);
  };
}

// Taps the buttons one after another in the input phase of the next frame, as
// two fingers, or two clicks a millisecond apart, arrive.
void TapInOneFrame(Game& g, const std::vector<std::string>& buttons) {
  // Keeps the taps to one round should the phase be called again.
  bool done = false;
  g.world.SetInputPhase([&](pf::World&) {
    if (done) return;
    done = true;
    for (const std::string& b : buttons) g.Click(b);
  });
  g.Frame();
  // The phase holds references to `done` and `buttons`, so it has to be cleared before this
  // function returns.
  g.world.SetInputPhase({});
}

// Store writes of `key` from event `from` up to the next scene load.
int WritesBeforeTheLoad(const Game& g, size_t from, const std::string& key) {
  // Stopping at the scene event keeps out whatever the newly loaded scene writes as it starts.
  // With no load after `from`, the count runs to the last event.
  int n = 0;
  for (size_t i = from; i < g.events.size() && g.events[i]["kind"] != "scene"; ++i)
    if (g.events[i]["kind"] == "store" && g.events[i]["key"] == key) ++n;
  return n;
}

int Designs(const Game& g, const std::string& name) { return static_cast<int>(g.Find("analytics", "name", name).size()); }
}  // namespace

// The text is rounded and padded while the bar keeps the exact share: 7.2 of 300 reads "07" but
// fills 0.024, and 123.6 reads "124".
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

// The rows follow 100 + 25 per stage for a win and 40 + 10 per stage for a loss: stage 5 pays 225
// or 90. Cash and stage are checked straight after the click, before the frame that reloads the
// scene.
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
    // One event is from the harness's own load, the other from the reload.
    EXPECT_EQ(g.Find("scene").size(), 2u) << "the main scene loads again";
    EXPECT_FALSE(g.Active("gameEnd"));
  }
}

// The reward is the usual one for a win at stage 4, 100 + 4 * 25 = 200, but the stage stays at 4
// and the next scene is Main, not Multiplayer.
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

// A button that leaves the scene acts once: the second tap in the same frame,
// before the reload, pays nothing and raises no stage.
TEST(Hud, TwoTapsOnAButtonThatLeavesTheSceneActOnce) {
  // Claim and Home press the same eButton and differ in the result given to OnGameEnd; Restart
  // goes through the settings panel and so must neither pay nor change the stage.
  enum class Via { Claim, Home, Restart };
  struct Case {
    const char* name;
    const char* scene;
    Via via;
    int stage, cash;
    const char* button;
    int cashAfter, stageAfter;
  } cases[] = {
      {"CLAIM", "Main", Via::Claim, 1, 100, "eButton", 225, 2},
      {"HOME", "Main", Via::Home, 1, 100, "eButton", 150, 1},
      {"CLAIM in versus", "Multiplayer", Via::Claim, 4, 0, "eButton", 200, 4},
      {"RESTART", "Main", Via::Restart, 3, 100, "RestartButton", 100, 3},
      {"RESTART in versus", "Multiplayer", Via::Restart, 4, 100, "RestartButton", 100, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g(c.scene, AtStage(c.stage, c.cash));
    g.Run(0.05);
    if (c.via == Via::Restart) {
      Hud(g).ShowSettings();
    } else {
      Hud(g).OnGameEnd(c.via == Via::Claim);
    }
    // Taken after the panel is open, so the counts below cover just the taps and what follows
    // them.
    size_t from = g.events.size();
    TapInOneFrame(g, {c.button, c.button});
    EXPECT_EQ(g.store().GetInt("GameCash"), c.cashAfter);
    EXPECT_EQ(g.store().GetInt("GameLevel"), c.stageAfter);
    EXPECT_EQ(WritesBeforeTheLoad(g, from, "GameCash"), c.via == Via::Restart ? 0 : 1);
    EXPECT_EQ(WritesBeforeTheLoad(g, from, "GameLevel"), c.stageAfter != c.stage ? 1 : 0);
    // The second tap is not lost silently: it leaves exactly one log line naming the button.
    EXPECT_EQ(g.Find("log", "message", "tap on \"" + std::string(c.button) + "\" dropped: the scene is being left").size(),
              1u);
    EXPECT_EQ(g.Find("scene").size(), 2u) << "one reload";
    EXPECT_EQ(g.world.ActiveSceneName(), "Main");
    EXPECT_FALSE(g.Active("gameEnd"));
    EXPECT_FLOAT_EQ(g.world.time().timeScale, 1);
  }
}

// The panel opened twice in one scene: each tap on the upgrades buys once, and
// the end button does what the panel now shows, once.
TEST(Hud, EndPanelShownTwiceBindsItsButtonsOnce) {
  // The later call decides the outcome: a win followed by a loss at stage 2 pays the loss's 60 and
  // keeps the stage. Buttons bound twice would show up as two upgrades from one tap, or as a
  // second cash write.
  struct Case {
    bool first, second;
    int cashAfter, stageAfter;  // after the end button, from 1000 cash at stage 2
  } cases[] = {{true, true, 1000 + 150, 3}, {true, false, 1000 + 60, 2}, {false, true, 1000 + 150, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    Game g("Main", AtStage(2, 1000));
    g.Run(0.05);
    Hud(g).OnGameEnd(c.first);
    Hud(g).OnGameEnd(c.second);
    ASSERT_TRUE(g.Click("healthButton"));
    ASSERT_TRUE(g.Click("powerButton"));
    EXPECT_EQ(Designs(g, "Health upgraded"), 1);
    EXPECT_EQ(Designs(g, "Power upgraded"), 1);
    EXPECT_EQ(g.store().GetInt("PlayerHealthLevel"), 1);
    EXPECT_EQ(g.store().GetInt("PlayerPowerLevel"), 1);
    // The upgrades are bought before this, so the reward is measured as a difference from here:
    // 1150 - 1000 = 150 for a win.
    int cash = g.store().GetInt("GameCash");
    size_t from = g.events.size();
    ASSERT_TRUE(g.Click("eButton"));
    EXPECT_EQ(g.store().GetInt("GameCash") - cash, c.cashAfter - 1000);
    EXPECT_EQ(g.store().GetInt("GameLevel"), c.stageAfter);
    EXPECT_EQ(WritesBeforeTheLoad(g, from, "GameCash"), 1);
  }
}

// The stage that counts is the one just played, not the one a claim moves on to: winning stage 3
// leads to 4 without an ad, while winning 4 shows one. The result does not matter, as the lost
// stage 6 shows.
TEST(Hud, InterstitialOnlyForFreePlayersOnEvenStagesAboveThree) {
  struct Case {
    int stage;
    bool win, isFree, ad;
  } cases[] = {{3, true, true, false},  {4, true, true, true},  {5, true, true, false},
               {6, false, true, true},  {8, true, false, false}, {2, false, true, false}};
  for (const Case& c : cases) {
    Game g("Main", AtStage(c.stage));
    g.Run(0.05);
    // Set on the current scene's manager, so it has to come after the load and before the click
    // that may show the ad.
    Hud(g).isFree = c.isFree;
    Hud(g).OnGameEnd(c.win);
    g.Click("eButton");
    EXPECT_EQ(g.Find("ad", "type", "interstitial").size(), c.ad ? 1u : 0u) << c.stage;
  }
}

// The amount paid is read back from the panel's text, so replacing the text is enough to make it
// unreadable. The failure is logged as "False", and the cash stays at 100 while the reload still
// happens.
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

// The check comes 2.55 s after the first message but only 1.55 s after the second. A second
// message does not extend the time, and hiding the panel leaves its title in place.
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

// Returning stores neither stock, so both counts read as zero. The three seconds after the tap are
// the same wait that brings up the attack button in the stocked test below.
TEST(Hud, EmptyStocksHideTheirButtonsEvenOnThePlayersTurn) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  g.Click("main");
  g.Run(3);
  EXPECT_FALSE(g.Active("InGameAttack"));
  EXPECT_FALSE(g.Active("InGameShield"));
}

// One of each is stocked, so a single use empties the stock and the button must stay away
// afterwards. The steps follow the turns: the shield cannot be tapped until the attack has been
// played and the opponent's turn has come.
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
  // The expected name comes from the store because the test does not set the opponent's name
  // itself.
  EXPECT_EQ(g.TextOf("AIName"), g.store().GetString("AIName"));
  EXPECT_TRUE(g.Active("AISearchComplete"));
  EXPECT_FALSE(g.Active("main"));
  // At 60 steps a second this is 93 frames, by which time the banner must have gone without
  // another tap.
  g.Run(1.55);
  EXPECT_FALSE(g.Active("AISearchComplete"));
}
