// Purchases and the reward claim save their writes as one group: the cash and what
// it bought reach the profile together, so a killed game cannot keep one alone.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/pack.h"
#include "platform/store.h"
#include "roster/player_selection.h"
#include "support/game_harness.h"
#include "scenes/art.h"
#include "ui/experience.h"
#include "ui/ui_manager.h"

using gametest::Game;

namespace {

// The profile in memory, with a journal of the writes and of where groups begin and end.
class Journal : public pf::StoreBackend {
 public:
  std::vector<std::string> calls;
  std::optional<Entry> Read(std::string_view key) override { return memory_->Read(key); }
  bool Write(std::string_view key, const Entry& value, std::string& error) override {
    calls.push_back(std::string(key));
    return memory_->Write(key, value, error);
  }
  bool Begin(std::string&) override {
    calls.push_back("begin");
    return true;
  }
  bool Commit(std::string&) override {
    calls.push_back("commit");
    return true;
  }

 private:
  std::unique_ptr<pf::StoreBackend> memory_ = pf::MakeMemoryStore();
};

struct Case {
  const char* name;
  int cash;
  std::function<void(Game&)> act;
  std::vector<std::string> written;  // the group, in order
};

}  // namespace

TEST(PurchaseGroups, EachPurchaseAndTheClaimIsOneGroupOfWrites) {
  const std::vector<Case> cases = {
      {"health level for cash", 500, [](Game& g) { EXPECT_TRUE(g.Click("healthButton")); },
       {"GameCash", "PlayerHealthLevel"}},
      {"power level for cash", 500, [](Game& g) { EXPECT_TRUE(g.Click("powerButton")); },
       {"GameCash", "PlayerPowerLevel"}},
      {"special attack for cash", 500, [](Game& g) { EXPECT_TRUE(g.Click("specialAttackButton")); },
       {"GameCash", "SpecialAttacksCount"}},
      {"shield for cash", 500, [](Game& g) { EXPECT_TRUE(g.Click("shieldButton")); }, {"GameCash", "ShieldsCount"}},
      {"a character for cash", 100000,
       [](Game& g) {
         EXPECT_TRUE(g.Click("CharactersButton"));
         g.Frame();
         auto* roster = g.world.FindObjectOfType<Korvane::PlayerSelection>();
         ASSERT_NE(roster, nullptr);
         roster->OnSkinClick(1);
         g.Run(0.5);
         // Browsing stores nothing for a character not owned; the purchase starts here.
         EXPECT_TRUE(g.Click("Buy"));
       },
       {"GameCash", "GolemPlayer", "SelectedPlayer"}},
      {"the reward of a won match", 100,
       [](Game& g) {
         g.world.FindObjectOfType<Korvane::UIManager>()->OnGameEnd(true);
         EXPECT_TRUE(g.Click("eButton"));
       },
       {"GameCash", "GameLevel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal* journal = nullptr;
    Game g("Main", [&](pf::World& w) {
      auto owned = std::make_unique<Journal>();
      journal = owned.get();
      w.store().SetBackend(std::move(owned));
      gametest::Returning(w);
      w.store().SetInt("GameCash", c.cash);
    });
    g.Run(0.05);
    journal->calls.clear();  // the first frame's own groups (the experience bar's first values)
    c.act(g);
    // The act's last group, read back from its commit.
    std::vector<std::string>& calls = journal->calls;
    auto commit = std::find(calls.rbegin(), calls.rend(), "commit");
    ASSERT_NE(commit, calls.rend()) << "no group at all";
    auto begin = std::find(commit, calls.rend(), "begin");
    ASSERT_NE(begin, calls.rend());
    std::vector<std::string> group(begin.base(), commit.base() - 1);
    EXPECT_EQ(group, c.written);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "begin"), 1) << "one group for the act";
  }
}

// A new player's first steps write keys that only make sense together: each set is one group.
TEST(PurchaseGroups, TheFirstRunAndALevelUpAreGroupsOfWrites) {
  Journal* journal = nullptr;
  Game g("Main", [&](pf::World& w) {
    auto owned = std::make_unique<Journal>();
    journal = owned.get();
    w.store().SetBackend(std::move(owned));
  });
  g.Run(0.05);
  EXPECT_TRUE(g.Click("NameConfirm"));
  g.Frame();
  EXPECT_TRUE(g.Click("Character2"));
  g.Frame();
  g.store().SetFloat("CurrentExp", 9);
  Experience::GainExp(g.world, 5);  // past the first level's 10

  std::vector<std::vector<std::string>> groups;
  std::vector<std::string>* open = nullptr;
  for (const std::string& call : journal->calls) {
    if (call == "begin") open = &groups.emplace_back();
    else if (call == "commit") open = nullptr;
    else if (open) open->push_back(call);
  }
  auto has = [&](const std::vector<std::string>& group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
  };
  EXPECT_TRUE(has({"LeftExp", "CurrentLvl", "IsFirstTimeExp"})) << "the experience bar's first values";
  EXPECT_TRUE(has({"IsFirstCharacterSelected", "UserName"})) << "the name panel closed";
  EXPECT_TRUE(has({"SelectedPlayer", content::BuiltInPack()->characters[2].name + "Player"})) << "the first pick, owned";
  EXPECT_TRUE(has({"CurrentExp", "CurrentLvl", "LeftExp"})) << "experience and its level-up";
}
