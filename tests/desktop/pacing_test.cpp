// The window's drawing pace: every display frame in a match and while something glides, every
// other one in the idle menus and the pause. The host is told of the match by the game's events.
#include "desktop/pacing.h"

#include "match/game_manager.h"
#include "platform/tween.h"
#include "runner/match_watch.h"
#include "support/game_harness.h"
#include "ui/ui_manager.h"

using gametest::Game;
using Korvane::GameManager;

TEST(Pacing, TheIdleMenuDrawsEveryOtherFrameAMatchAndItsPauseAsTheyShould) {
  Game g("Main", gametest::Returning);
  runner::MatchWatch watch(g.world);
  auto pace = [&](bool overlay = false) { return desktop::DisplayFramesPerDraw(g.world, overlay, watch); };
  // Let the menu's opening moves finish: then only the crowd idles.
  ASSERT_TRUE(g.RunUntil([&] { return g.world.tweens().running() == 0; }, 10));
  EXPECT_EQ(pace(), 2) << "the idle menu";
  EXPECT_EQ(pace(true), 1) << "an overlay (an ad counting down) is shown";

  ASSERT_TRUE(g.Click("main"));
  EXPECT_EQ(pace(), 1) << "the match has begun";
  auto& gm = *GameManager::Instance;
  ASSERT_TRUE(g.RunUntil([&] { return static_cast<bool>(gm.currentPlayer); }, 10));
  EXPECT_EQ(pace(), 1) << "a fighter has the turn";

  gm.uiManager->ShowSettings();
  EXPECT_EQ(pace(), 2) << "paused on the settings panel";
  gm.uiManager->OnResumeClick();
  EXPECT_EQ(pace(), 1);

  gm.OnGameEnd(true);
  EXPECT_EQ(pace(), g.world.tweens().running() > 0 ? 1 : 2) << "the match is over: the menus' rule again";

  // A restart from the pause leaves the match behind with its scene.
  Game again("Main", gametest::Returning);
  runner::MatchWatch second(again.world);
  again.Run(0.05);
  ASSERT_TRUE(again.Click("main"));
  ASSERT_TRUE(second.InMatch());
  GameManager::Instance->uiManager->ShowSettings();
  GameManager::Instance->uiManager->OnRestartClick();
  again.Frame();
  EXPECT_FALSE(second.InMatch());
  EXPECT_FALSE(second.Paused());
}
