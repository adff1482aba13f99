// A ninth character that is one row of a pack and nothing else: bought in the roster, worn
// into a match with the moves its row names, and fought to the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "content/pack.h"
#include "fighters/character.h"
#include "match/game_manager.h"
#include "match/player_meter.h"
#include "platform/animation.h"
#include "roster/player_selection.h"
#include "roster/skin_item.h"
#include "support/game_harness.h"

namespace {

using gametest::Game;
using Korvane::GameManager;

std::shared_ptr<const content::Pack> NineFighters() {
  std::ifstream in(std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "nine-fighters.json");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<content::Problem> problems;
  auto pack = content::ReadPack(text.str(), problems);
  EXPECT_TRUE(problems.empty()) << problems.front().pointer << ": " << problems.front().message;
  return pack;
}

TEST(NinthFighter, IsBoughtWornAndFoughtWithTheClipsOfItsRow) {
  const auto pack = NineFighters();
  ASSERT_TRUE(pack);
  ASSERT_EQ(pack->characters.size(), 9u);
  const content::FighterDef& knight = pack->characters[8];
  Game g("Main", [&](pf::World& w) {
    content::UsePack(w, pack);
    gametest::Returning(w);
    w.store().SetInt("GameCash", 100000);
  });
  g.Frame();
  ASSERT_TRUE(g.Click("CharactersButton"));
  g.Frame();
  auto* roster = g.world.FindObjectOfType<Korvane::PlayerSelection>();
  ASSERT_NE(roster, nullptr);
  ASSERT_EQ(roster->items.size(), 9u) << "a button for the ninth";
  ASSERT_TRUE(roster->items[8]->object().GetComponent<pf::Button>()->Click());
  g.Run(0.5);
  EXPECT_EQ(g.TextOf("Name"), knight.name);
  // A pack whose characters grow differently says so on the card: the Knight's health as the
  // match's bar shows it, and his dial's top, at the player's levels.
  const auto shown = [&](const content::FighterDef& f) {
    auto& gm = *GameManager::Instance;
    return "HEALTH " + std::to_string(f.health.At(gm.HealthLevel("Player")) + pack->extraHealth) + "  |  POWER " +
           std::to_string(f.power.At(gm.PowerLevel("Player")));
  };
  EXPECT_EQ(g.TextOf("Stats"), shown(knight));
  ASSERT_TRUE(roster->items[0]->object().GetComponent<pf::Button>()->Click());
  g.Run(0.5);
  EXPECT_EQ(g.TextOf("Stats"), shown(pack->characters[0]));
  ASSERT_TRUE(roster->items[8]->object().GetComponent<pf::Button>()->Click());
  g.Run(0.5);
  for (size_t i = 0; i < roster->items.size(); ++i) {
    SCOPED_TRACE(i);
    const pf::UIRect& rect = *roster->items[i]->object().GetComponent<pf::UIRect>();
    EXPECT_LE(std::fabs(rect.offset.x) + 40, 360) << "every button on the 720-wide screen";
  }
  EXPECT_EQ(g.TextOf("buyPrice"), std::to_string(knight.price));
  ASSERT_TRUE(g.Click("Buy"));
  if (g.Active("ConfirmPurchase")) {
    ASSERT_TRUE(g.Click("ConfirmYes"));
  }
  g.Frame();
  EXPECT_EQ(g.store().GetInt(knight.name + "Player", 0), 1);
  EXPECT_EQ(g.store().GetInt("SelectedPlayer", 0), 8);
  EXPECT_EQ(g.store().GetInt("GameCash", 0), 100000 - knight.price);
  ASSERT_TRUE(g.Click("RosterClose"));
  g.Run(0.6);

  ASSERT_TRUE(g.Click("main"));
  auto& gm = *GameManager::Instance;
  auto* player = g.world.FindByName("Player", true)->GetComponent<Korvane::Character>();
  ASSERT_TRUE(g.RunUntil([&] { return gm.Input && gm.currentPlayer == gm.player; }, 10));
  EXPECT_EQ(player->ActiveBodyIndex(), 8);
  EXPECT_EQ(player->levelBodies[8]->name(), knight.name);
  auto* animator = player->object().GetComponent<pf::Animator>();
  EXPECT_EQ(animator->controller, player->levelControllers[8]);
  EXPECT_NE(animator->controller, player->levelControllers[0]) << "other clips, other moves";
  // Its row's own growth, not the pack's player's.
  ASSERT_TRUE(knight.ownStats);
  EXPECT_EQ(player->maxHealh, static_cast<float>(knight.health.At(gm.HealthLevel(player->myName))));
  EXPECT_EQ(player->maxMeteDamage, knight.power.At(gm.PowerLevel(player->myName)));
  EXPECT_NE(knight.health.At(0), pack->playerHealth.At(0));

  // Tap on every turn of the player's until the match ends, by turns at once (a weak blow) and
  // with the needle near the middle (a well-timed one), noting the moves the fighter makes.
  std::set<std::string> moves;
  int taps = 0;
  ASSERT_TRUE(g.RunUntil(
      [&] {
        moves.insert(animator->currentStateName());
        if (gm.Input && gm.currentPlayer == gm.player) {
          float z = gm.playerMeter->rotate->transform().localEulerAngles().z;
          const float closeness = 90 - std::fabs(z > 180 ? z - 360 : z);
          if ((taps % 2 == 0 || closeness > 80) && g.Click("TapArea")) ++taps;
        }
        return gm.IsGameEnd;
      },
      600));
  EXPECT_GE(taps, 2);
  std::set<std::string> attacks;
  for (const char* clip : {"Jab", "Hook", "Body", "Cross", "Uppercut", "Haymaker"})
    if (moves.count(clip)) attacks.insert(clip);
  EXPECT_TRUE(attacks.count("Jab") || attacks.count("Hook")) << "a weak blow, of its light clips";
  EXPECT_TRUE(attacks.count("Haymaker") || attacks.count("Uppercut")) << "a well-timed one, of its heavy clips";
  for (const std::string& a : attacks) {
    SCOPED_TRACE(a);
    const bool its = std::count(knight.lightClips.begin(), knight.lightClips.end(), a) ||
                     std::count(knight.heavyClips.begin(), knight.heavyClips.end(), a);
    EXPECT_TRUE(its) << "only the clips of its row";
  }
}

}  // namespace
