// The arena's damage number and the health texts: what a hit is shown to take
// is what the health text loses, and a fighter still alive never reads "00".
#include <string>

#include "fighters/ai.h"
#include "fighters/player.h"
#include "match/game_manager.h"
#include "match/number_format.h"
#include "support/game_harness.h"
#include "ui/ui_manager.h"

using gametest::Game;
using Korvane::GameManager;
using Korvane::HealthText;
using Korvane::ShownDamage;

TEST(HealthText, ZeroZeroButNeverZeroWhileAlive) {
  struct Case {
    float health;
    const char* shown;
  } cases[] = {{0.33f, "01"}, {0.01f, "01"}, {0.49f, "01"}, {0.5f, "01"}, {1.4f, "01"}, {1.5f, "02"},
               {0, "00"},     {7.2f, "07"},  {123.6f, "124"}, {300, "300"}};
  for (const Case& c : cases) EXPECT_EQ(HealthText(c.health), c.shown) << c.health;
}

TEST(ShownDamage, IsWhatTheHealthTextLoses) {
  struct Case {
    float health, damage;
    long long shown;
    const char* after;
  } cases[] = {
      {300, 37.6f, 38, "262"},   // the fraction above a half
      {300, 37.3f, 37, "263"},
      {300, 37.5f, 37, "263"},   // half-way: the health rounds up, so the number rounds down
      {150.5f, 10, 10, "141"},   // half-way health
      {150.5f, 10.5f, 11, "140"},
      {262.4f, 20.6f, 20, "242"},  // a fraction already in the health
      {20.33f, 20, 19, "01"},    // 0.33 left: alive, so the health keeps one point
      {0.6f, 0.3f, 0, "01"},
      {300, 0, 0, "300"},
      {20.6f, 20.6f, 21, "00"},  // a killing blow takes the whole health shown
      {20.4f, 30, 30, "00"},     // more than the health left shows the damage itself
      {0.2f, 0.3f, 1, "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.health) + " - " + std::to_string(c.damage));
    EXPECT_EQ(ShownDamage(c.health, c.damage), c.shown);
    float left = c.health - c.damage;
    EXPECT_EQ(HealthText(left <= 0 ? 0 : left), c.after);
  }
}

namespace {
// The director hands the opponent a blow on the player's fighter as its own turn does.
struct OpponentsBlow {
  explicit OpponentsBlow(float health) : g("Main", gametest::Returning) {
    g.Run(0.1);
    GameManager& gm = *GameManager::Instance;
    player = g.world.FindObjectOfType<Korvane::Player>();
    player->currentHealth = health;
    gm.uiManager->ShowPlayerHealth(health, player->maxHealh + 200);
    gm.currentPlayer = gm.enemy;
  }
  Game g;
  Korvane::Player* player = nullptr;
};
}  // namespace

TEST(DamageText, TheHealthShownBeforeLessTheNumberIsTheHealthShownAfter) {
  struct Case {
    float health, damage;
  } cases[] = {{300, 37.6f}, {300, 37.5f}, {262.4f, 20.6f}, {150.5f, 10}, {20.33f, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.health) + " - " + std::to_string(c.damage));
    OpponentsBlow b(c.health);
    int before = std::stoi(b.g.TextOf("pHealth"));
    GameManager::Instance->OnAttack(c.damage, 30);
    int number = std::stoi(b.g.TextOf("DamageText"));
    ASSERT_TRUE(b.g.RunUntil([&] { return b.player->currentHealth < c.health; }, 3));
    EXPECT_FLOAT_EQ(b.player->currentHealth, c.health - c.damage);  // the stored health is untouched by the display
    int after = std::stoi(b.g.TextOf("pHealth"));
    EXPECT_EQ(before - number, after);
    EXPECT_GE(after, 1);  // still alive
  }
}
