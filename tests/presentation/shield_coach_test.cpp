// Teaching the shield: the button glows exactly while a press would block the opponent's blow,
// a blocked blow bursts "BLOCKED" with its sound, and the coach's line goes once it is learnt.
#include <vector>

#include "fighters/character.h"
#include "match/game_manager.h"
#include "presentation/shield_coach.h"
#include "support/game_harness.h"

using gametest::Game;
using Korvane::GameManager;

namespace {

std::function<void(pf::World&)> Shields(int count, int learnt = 0) {
  return [=](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("ShieldsCount", count);
    w.store().SetInt(ShieldCoach::kLearntKey, learnt);
  };
}

// Starts a match, lands the player's first punch, and runs to the opponent's turn with the
// shield on offer; returns the frames run so far.
int ToTheShield(Game& g) {
  g.Run(0.05);
  g.Click("main");
  auto& gm = *GameManager::Instance;
  EXPECT_TRUE(g.RunUntil([&] { return gm.Input && gm.currentPlayer == gm.player; }, 10));
  g.Run(0.8);
  g.Click("TapArea");
  EXPECT_TRUE(g.RunUntil([&] { return g.Active("InGameShield"); }, 10));
  return static_cast<int>(g.world.time().frameCount);
}

float Glow(Game& g) { return g.Get<pf::Image>("InGameShieldGlow")->color.a; }

// A tap on the shield button as a player makes it: in the input phase of the next frame.
void PressShield(Game& g) {
  bool done = false;
  g.world.SetInputPhase([&](pf::World&) {
    if (!done) {
      EXPECT_TRUE(g.Click("InGameShield"));
    }
    done = true;
  });
  g.Frame();
  g.world.SetInputPhase({});
}

}  // namespace

// For each frame of the opponent's turn, a fresh match (the same seed plays the same) presses the
// shield on the frame after it (as a tap on what the player saw arrives): a press while the button
// glows always blocks, and the glow covers nearly all of the two seconds in which one can. (The
// opponent's swing is known from the moment its turn begins, a tenth of a second into them.)
TEST(ShieldCoach, APressWhileTheButtonGlowsBlocks) {
  std::vector<bool> glowed, blocks;
  Game watch("Main", Shields(1), 5);
  ToTheShield(watch);
  auto& gm = *GameManager::Instance;
  const float health = gm.player->currentHealth;
  while (gm.player->currentHealth == health && glowed.size() < 600) {
    glowed.push_back(Glow(watch) > 0);
    watch.Frame();
  }
  ASSERT_LT(glowed.size(), 600u) << "the opponent's blow never landed";
  EXPECT_FALSE(glowed.front()) << "not yet when the button appears: a shield raised then runs out first";

  int lit = 0, couldBlock = 0;
  for (size_t at = 0; at < glowed.size(); at += 2) {
    Game g("Main", Shields(1), 5);
    ToTheShield(g);
    g.Run(static_cast<double>(at) * Game::kStep);
    const float before = GameManager::Instance->player->currentHealth;
    PressShield(g);
    g.Run(6);  // the blow lands within 4 s of the offer; the player's own turn then passes untapped
    const bool blocked = GameManager::Instance->player->currentHealth == before;
    if (glowed[at]) {
      EXPECT_TRUE(blocked) << "pressed " << at << " frames into the offer, while it glowed";
    }
    lit += glowed[at];
    couldBlock += blocked;
  }
  // Every other frame was tried: 30 a second.
  EXPECT_GE(lit, couldBlock - 4) << "the glow leaves out more than the first tenth of a second";
  EXPECT_GT(couldBlock, 30 * 1.8);
}

TEST(ShieldCoach, ABlockedBlowBurstsWithItsSoundAndTheLineIsLearnt) {
  Game g("Main", Shields(2), 5);
  ToTheShield(g);
  EXPECT_FALSE(g.Active("ShieldPrompt"));
  ASSERT_TRUE(g.RunUntil([&] { return Glow(g) > 0; }, 5));
  EXPECT_TRUE(g.Active("ShieldPrompt")) << "the coach says when to shield";
  PressShield(g);
  EXPECT_TRUE(g.RunUntil([&] { return g.Active("Blocked"); }, 3));
  EXPECT_EQ(g.TextOf("Blocked"), "BLOCKED");
  EXPECT_EQ(g.Find("sound", "source", "ShieldSounds").size(), 1u);
  EXPECT_EQ(g.store().GetInt(ShieldCoach::kLearntKey, 0), 1);
  g.Run(ShieldCoach::kBurstSeconds + 0.1);
  EXPECT_FALSE(g.Active("Blocked"));

  // Learnt: the next offer glows without the words.
  auto& gm = *GameManager::Instance;
  ASSERT_TRUE(g.RunUntil([&] { return gm.Input && gm.currentPlayer == gm.player; }, 10));
  g.Run(0.8);
  g.Click("TapArea");
  ASSERT_TRUE(g.RunUntil([&] { return Glow(g) > 0; }, 10));
  g.Frame();
  EXPECT_FALSE(g.Active("ShieldPrompt"));
}
