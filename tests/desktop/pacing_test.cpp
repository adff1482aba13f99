// The window's drawing pace: every display frame in a match and while something glides, every
// other one in the idle menus and the pause.
#include "desktop/pacing.h"

#include "match/game_manager.h"
#include "platform/tween.h"
#include "support/game_harness.h"
#include "ui/ui_manager.h"

using gametest::Game;
using Korvane::GameManager;

TEST(Pacing, TheIdleMenuDrawsEveryOtherFrameAMatchAndItsPauseAsTheyShould) {
  Game g("Main", gametest::Returning);
  // Let the menu's opening moves finish: then only the crowd idles.
  ASSERT_TRUE(g.RunUntil([&] { return g.world.tweens().running() == 0; }, 10));
  EXPECT_EQ(desktop::DisplayFramesPerDraw(g.world, false), 2) << "the idle menu";
  EXPECT_EQ(desktop::DisplayFramesPerDraw(g.world, true), 1) << "an overlay (an ad counting down) is shown";

  ASSERT_TRUE(g.Click("main"));
  auto& gm = *GameManager::Instance;
  ASSERT_TRUE(g.RunUntil([&] { return static_cast<bool>(gm.currentPlayer); }, 10));
  EXPECT_EQ(desktop::DisplayFramesPerDraw(g.world, false), 1) << "a fighter has the turn";

  ASSERT_TRUE(gm.uiManager && gm.uiManager->settings);
  gm.uiManager->settings->SetActive(true);
  EXPECT_EQ(desktop::DisplayFramesPerDraw(g.world, false), 2) << "paused on the settings panel";
  gm.uiManager->settings->SetActive(false);

  gm.IsGameEnd = true;
  EXPECT_EQ(desktop::DisplayFramesPerDraw(g.world, false), g.world.tweens().running() > 0 ? 1 : 2)
      << "the match is over: the menus' rule again";
}
