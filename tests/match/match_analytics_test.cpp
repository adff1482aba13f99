// The analytics of a match's start and end are written from the game's events: once each per
// match, in the trace where the director used to write them (after the end panel's review).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fighters/character.h"
#include "match/game_manager.h"
#include "support/game_harness.h"

using gametest::Game;

namespace {

// The analytics names and the end panel's advice, in trace order.
std::vector<std::string> Told(const Game& g) {
  std::vector<std::string> out;
  for (const auto& e : g.events) {
    if (e["kind"] == "analytics" && e["event"] == "progression") out.push_back(e["name"].get<std::string>());
    if (e["kind"] == "text" && e["object"] == "eAdvice") out.push_back("advice");
  }
  return out;
}

}  // namespace

TEST(MatchAnalytics, EachMatchStartsAndEndsOnceAfterTheReview) {
  Game g("Main", gametest::Returning, 3);
  g.Run(0.05);
  for (int match = 0; match < 2; ++match) {
    SCOPED_TRACE(testing::Message() << "match " << match + 1);
    g.events.clear();
    ASSERT_TRUE(g.Click("main"));
    auto& gm = *Korvane::GameManager::Instance;
    gm.player->currentHealth = 0;
    gm.OnGameEnd(false);
    gm.OnGameEnd(false);  // a second end is not a second match
    ASSERT_TRUE(g.RunUntil([&] { return g.Active("gameEnd"); }, 6));
    EXPECT_EQ(Told(g), (std::vector<std::string>{"Start Pressed", "advice", "Match Ended", "Player Lost"}));
    // The next match is a new scene: its watcher replaces this one, none is heard twice.
    g.world.LoadSceneNow(*g.world.SceneIndex("Main"));
    g.Run(0.05);
  }
}
