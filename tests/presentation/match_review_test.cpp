// After a loss the end panel names the cheapest upgrade that would have turned the match.
#include <string>

#include "fighters/character.h"
#include "game_events.h"
#include "match/game_manager.h"
#include "presentation/match_review.h"
#include "support/game_harness.h"

using gametest::Game;

TEST(MatchReview, NamesTheCheapestUpgradeThatTurnsTheMatch) {
  const struct {
    const char* what;
    MatchReview::Record match;
    std::string words;
  } cases[] = {
      // Seven good blows of 60 on a dial of 62 (power 1) left a stage-4 opponent on 7 of 435.
      {"a near thing: one more power level", {{60, 62, 59, 60, 61, 62, 64}, {72, 70, 69, 71, 18}, 435, 7, 300, 1}, "POWER +1 would have won this"},
      // Far from it on power, but one blow more survived would have been one turn more.
      {"health buys the last turn", {{30, 30, 30}, {100, 100, 100}, 115, 25, 300, 0}, "HEALTH +1 would have won this"},
      {"two levels of power", {{50, 50, 50, 50}, {100, 100, 100, 100}, 250, 50, 300, 0}, "POWER +2 would have won this"},
      {"out of reach: no words", {{10}, {150, 150}, 400, 390, 300, 0}, ""},
      {"no blow landed", {{}, {150, 150}, 400, 400, 300, 0}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchReview::Words(MatchReview::TurningUpgrade(c.match)), c.words) << c.what;
}

// Wired to the match: the hits as they land and the end. A loss is the player's fall; a match
// ended otherwise (by a script, the player standing) and a win carry no words.
TEST(MatchReview, TheEndPanelOfALossCarriesTheAdvice) {
  const struct {
    bool won, playerFell;
    std::string words;
  } cases[] = {{false, true, "POWER +1 would have won this"}, {false, false, ""}, {true, false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "won " << c.won << ", fell " << c.playerFell);
    Game g("Main", gametest::Returning, 3);
    g.Run(0.05);
    ASSERT_TRUE(g.Click("main"));
    auto& gm = *Korvane::GameManager::Instance;
    // Blows that left the opponent 5 short, then the one that felled the player.
    for (float d : {60.0f, 61.0f, 62.0f}) g.world.events().Emit(game::HitLanded{game::Side::Player, d, 3, false});
    g.world.events().Emit(game::HitLanded{game::Side::Opponent, 40, 3, true});  // blocked: not counted
    g.world.events().Emit(game::HitLanded{game::Side::Opponent, 400, 3, false});
    gm.enemy->currentHealth = c.won ? 0 : 5;
    gm.enemy->maxHealh = 60 + 61 + 62 + 5 - 200;
    if (c.playerFell) gm.player->currentHealth = 0;
    gm.OnGameEnd(c.won);
    ASSERT_TRUE(g.RunUntil([&] { return g.Active("gameEnd"); }, 6));
    EXPECT_EQ(g.TextOf("eAdvice"), c.words);
  }
}
