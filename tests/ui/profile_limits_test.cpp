// Profile numbers at the ends of an int: what the game adds stops at the end, a level
// read out of range is held to a sound one, and no price, reward or stock wraps round.
#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fighters/character.h"
#include "match/game_manager.h"
#include "presentation/dial_coach.h"
#include "support/game_harness.h"
#include "ui/experience.h"
#include "ui/ui_manager.h"

using gametest::Game;
using Korvane::GameManager;
using Korvane::kLevelBound;
using Korvane::UIManager;

namespace {

using Ints = std::vector<std::pair<std::string, int>>;
using Texts = std::vector<std::pair<std::string, std::string>>;

// Looks the HUD up afresh each time, so no reference outlives a scene. The scene must have one,
// since the result is not checked.
UIManager& Hud(Game& g) { return *g.world.FindObjectOfType<UIManager>(); }

// Ends the match straight on the HUD without one being played, then taps the end screen's button,
// so the rows that use it test the reward sums alone.
void EndAndTapTheButton(Game& g, bool win) {
  Hud(g).OnGameEnd(win);
  EXPECT_TRUE(g.Click("eButton"));
}

// The top level's 858993700 points of health, as the nearest float reads.
const char* const kTopHealth = "858993664";

// A tap, and YES to the question a big purchase asks.
void Tap(Game& g, const char* button) {
  EXPECT_TRUE(g.Click(button));
  // The answer is ignored because only some purchases ask. With no question on screen this click
  // may fail, and that is no error.
  g.Click("ConfirmYes");
}

// A row reads as a story: the profile before, one thing done, then the profile and labels after.
// Either list may be empty, and keys or labels left out are not checked.
struct Case {
  const char* what;
  Ints profile;                    // over a returning player's; the player's fighter is "Player"
  std::function<void(Game&)> act;  // what the player does
  Ints stored;                     // the profile afterwards
  Texts shown;                     // labels afterwards
};

}  // namespace

TEST(ProfileLimits, NumbersAtTheEndsOfAnIntNeitherWrapNorPayThePlayer) {
  // The expected prices fit 100 + 50 × level: level 0 costs 100 and level 1 costs 150. A title
  // shows the level plus one, so HEALTH(42949671) is level 42949670, whose price of 2147483600
  // still fits an int; one level more would give 2147483650, which does not. Health fits 300 + 20
  // × level, so level 1 shows 320. A stored 42949672 is shown and priced as the top level, yet the
  // profile keeps its own number.
  const Case cases[] = {
      {"a win's reward on nearly the most cash",
       {{"GameCash", INT_MAX - 50}},
       [](Game& g) { EndAndTapTheButton(g, true); },
       {{"GameCash", INT_MAX}, {"GameLevel", 2}},
       {}},
      {"a loss's reward on the most cash",
       {{"GameCash", INT_MAX}},
       [](Game& g) { EndAndTapTheButton(g, false); },
       {{"GameCash", INT_MAX}},
       {}},
      {"a health level past the top: the price fits and the level is not sold",
       {{"GameCash", INT_MAX}, {"PlayerHealthLevel", 42949672}},
       [](Game& g) { Tap(g, "healthButton"); },
       {{"GameCash", INT_MAX}, {"PlayerHealthLevel", 42949672}},
       {{"healthTitle", "HEALTH(42949671)"}, {"healthPrice", "2147483600"}, {"pHealth", kTopHealth}}},
      {"the level below the top is the last one sold",
       {{"GameCash", INT_MAX}, {"PlayerHealthLevel", kLevelBound - 1}},
       [](Game& g) { Tap(g, "healthButton"); },
       {{"GameCash", INT_MAX - 2147483550}, {"PlayerHealthLevel", kLevelBound}},
       {{"healthTitle", "HEALTH(42949671)"}, {"pHealth", kTopHealth}}},
      {"the top level and a full stock offer no video for too little cash",
       {{"GameCash", 0}, {"PlayerHealthLevel", kLevelBound}, {"ShieldsCount", INT_MAX}},
       [](Game& g) {
         // The player has no cash, the usual reason for a video offer. Health and shields are at
         // their ends and must offer none, while videoad stays active, so it is the full stock
         // that withdraws the offer and not the empty purse.
         EXPECT_FALSE(g.Active("videoadHealth"));
         EXPECT_FALSE(g.Active("shieldvideoad"));
         EXPECT_TRUE(g.Active("videoad"));
         // Both buttons still take the tap, but no rewarded ad may start, as it would have nothing
         // to grant.
         Tap(g, "healthButton");
         Tap(g, "shieldButton");
         EXPECT_TRUE(g.Find("ad", "type", "rewarded").empty());
       },
       {{"GameCash", 0}, {"PlayerHealthLevel", kLevelBound}, {"ShieldsCount", INT_MAX}},
       {}},
      {"a video at the top level grants no more",
       {{"PlayerPowerLevel", kLevelBound}},
       [](Game& g) { Hud(g).CompleteMethodPower(true, "test"); },
       {{"PlayerPowerLevel", kLevelBound}},
       {{"powerTitle", "POWER(42949671)"}}},
      {"the largest power level",
       {{"GameCash", 1000}, {"PlayerPowerLevel", INT_MAX}},
       [](Game& g) { Tap(g, "powerButton"); },
       {{"GameCash", 1000}, {"PlayerPowerLevel", INT_MAX}},
       {{"powerTitle", "POWER(42949671)"}, {"powerPrice", "2147483600"}}},
      {"a negative power level is none: the first upgrade costs 100",
       {{"GameCash", 100}, {"PlayerPowerLevel", -1000}},
       [](Game& g) { Tap(g, "powerButton"); },
       {{"GameCash", 0}, {"PlayerPowerLevel", 1}},
       {{"powerTitle", "POWER(2)"}, {"powerPrice", "150"}}},
      {"the smallest health level is none",
       {{"GameCash", 100}, {"PlayerHealthLevel", INT_MIN}},
       [](Game& g) { Tap(g, "healthButton"); },
       {{"GameCash", 0}, {"PlayerHealthLevel", 1}},
       {{"healthTitle", "HEALTH(2)"}, {"healthPrice", "150"}, {"pHealth", "320"}}},
      {"a full stock of Magic Punches is not sold",
       {{"GameCash", 1000}, {"SpecialAttacksCount", INT_MAX}},
       [](Game& g) { Tap(g, "specialAttackButton"); },
       {{"GameCash", 1000}, {"SpecialAttacksCount", INT_MAX}},
       {{"specialAttackTitle", "Attacks(2147483647)"}}},
      {"a video shield on a full stock",
       {{"ShieldsCount", INT_MAX}},
       [](Game& g) { Hud(g).CompleteMethodShield(true, "test"); },
       {{"ShieldsCount", INT_MAX}},
       {{"shieldTitle", "Shields(2147483647)"}}},
      {"a shield and a Magic Punch used at the smallest stock",
       {{"ShieldsCount", INT_MIN}, {"SpecialAttacksCount", INT_MIN}},
       [](Game& g) {
         // Using one up must not subtract from INT_MIN, as one less does not fit an int. The stock
         // has to count as empty and stay as stored.
         GameManager::Instance->player->OnShieldPressed();
         GameManager::Instance->player->OnPowerAttack();
       },
       {{"ShieldsCount", INT_MIN}, {"SpecialAttacksCount", INT_MIN}},
       {}},
      {"a level-up at the largest player level",
       {{"CurrentLvl", INT_MAX}},
       [](Game& g) { Experience::GainExp(g.world, 20); },
       {{"CurrentLvl", INT_MAX}},
       {{"levelText", "Level 2147483647"}}},
      {"a loss at stage 1 with the coach's count of losses at the top brings the coaching back",
       {{DialCoach::kLossesKey, INT_MAX}, {DialCoach::kGoodKey, 2}},
       [](Game& g) {
         // This row needs a match under way, so it is started and run for half a second before the
         // loss goes to the GameManager, not to the HUD as in the helper. One more loss on INT_MAX
         // would not fit, yet it must still count as enough to set both of the coach's numbers
         // back to 0.
         EXPECT_TRUE(g.Click("main"));
         g.Run(0.5);
         GameManager::Instance->OnGameEnd(false);
       },
       {{DialCoach::kLossesKey, 0}, {DialCoach::kGoodKey, 0}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g("Main", [&](pf::World& w) {
      gametest::Returning(w);
      // Past the first run's experience set-up, which would store the player level.
      w.store().SetFloat("IsFirstTimeExp", -99);
      // The level-up row gains 20 against these 10, which is enough to reach a new level.
      w.store().SetFloat("LeftExp", 10);
      // The row's own numbers go in last, so they win over the returning player's.
      for (const auto& [key, value] : c.profile) w.store().SetInt(key, value);
    });
    // A short run lets the scene start and read the profile before the player acts; the one after
    // the act lets the labels catch up.
    g.Run(0.05);
    c.act(g);
    g.Run(0.1);
    // No row expects -7, so a key that was never stored fails instead of passing for a 0.
    for (const auto& [key, value] : c.stored) EXPECT_EQ(g.store().GetInt(key, -7), value) << key;
    for (const auto& [label, text] : c.shown) EXPECT_EQ(g.TextOf(label), text) << label;
  }
}
