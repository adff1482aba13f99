// The content pack: the built-in one reads whole, and a world plays by the pack it was given.
#include <gtest/gtest.h>

#include <string>

#include "content/pack.h"
#include "roster/player_selection.h"
#include "support/game_harness.h"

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
