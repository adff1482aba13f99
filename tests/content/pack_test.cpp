// The content pack: the built-in one reads whole, and a world plays by the pack it was given.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "content/pack.h"
#include "fighters/character.h"
#include "roster/player_selection.h"
#include "support/game_harness.h"
#include "ui/ui_manager.h"

using gametest::Game;

TEST(Pack, TheBuiltInPackReadsWholeAndKeepsTheRoster) {
  std::vector<content::Problem> problems;
  auto pack = content::ReadPack(content::BuiltInPackText(), problems);
  ASSERT_TRUE(pack) << (problems.empty() ? "" : problems[0].pointer + ": " + problems[0].message);
  EXPECT_EQ(pack->hash, content::BuiltInPack()->hash);
  EXPECT_EQ(pack->hash.size(), 16u);
  ASSERT_EQ(pack->characters.size(), 8u);
  EXPECT_EQ(pack->characters[0].name, "Brawler");
  EXPECT_EQ(pack->characters[7].price, 3000);
}

// A world given another pack shows its prices and pays its rewards; a world beside it keeps
// the built-in one.
TEST(Pack, AWorldPlaysByThePackItWasGiven) {
  std::string text(content::BuiltInPackText());
  const auto swap = [&](const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  swap("\"consumable\": 250", "\"consumable\": 275");
  swap("\"price\": 500", "\"price\": 650");
  std::vector<content::Problem> problems;
  std::shared_ptr<const content::Pack> pack = content::ReadPack(text, problems);
  ASSERT_TRUE(pack);
  EXPECT_NE(pack->hash, content::BuiltInPack()->hash);

  Game mine("Main", [&](pf::World& w) { content::UsePack(w, pack); });
  Game plain("Main");
  mine.Frame();
  plain.Frame();
  EXPECT_EQ(mine.TextOf("specialAttackPrice"), "275");
  EXPECT_EQ(mine.TextOf("shieldPrice"), "275");
  EXPECT_EQ(plain.TextOf("shieldPrice"), "250");
  auto* roster = mine.world.FindObjectOfType<Korvane::PlayerSelection>(true);
  ASSERT_TRUE(roster);
  ASSERT_EQ(roster->skins.size(), 8u);
  EXPECT_EQ(roster->skins[1].Price, 650);
}

// The match's extra health and the interstitial's and rating prompt's stages are the pack's:
// a pack that adds 50 and asks on every stage, against the built-in 200 and stages 4, 6 ... and 10.
TEST(Pack, TheExtraHealthAndTheAdAndRatingStagesAreThePacks) {
  nlohmann::json doc = nlohmann::json::parse(content::BuiltInPackText());
  doc["match"]["extraHealth"] = 50;
  doc["ads"] = {{"interstitialAfterStage", 0}, {"interstitialEvery", 1}};
  doc["rating"]["promptEvery"] = 1;
  std::vector<content::Problem> problems;
  std::shared_ptr<const content::Pack> pack = content::ReadPack(doc.dump(), problems);
  ASSERT_TRUE(pack);
  for (bool given : {true, false}) {
    SCOPED_TRACE(given ? "the pack given" : "the built-in pack");
    Game g("Main", [&](pf::World& w) {
      if (given) content::UsePack(w, pack);
      gametest::Returning(w);
      w.store().SetInt("GameLevel", 2);
    });
    g.Frame();
    auto* player = g.world.FindByName("Player", true)->GetComponent<Korvane::Character>();
    EXPECT_EQ(player->currentHealth, player->maxHealh + (given ? 50 : 200));
    EXPECT_EQ(g.Find("rating").size(), given ? 1u : 0u) << "stage 2";
    g.world.FindObjectOfType<Korvane::UIManager>()->OnGameEnd(true);
    ASSERT_TRUE(g.Click("eButton"));
    EXPECT_EQ(g.Find("ad", "type", "interstitial").size(), given ? 1u : 0u) << "stage 2";
  }
}
