// The store, the same cases on SQLite and on a real PostgreSQL: migrations once, players,
// a match stored whole with both ratings and the ghost, or not at all.
#include <gtest/gtest.h>

#include <cstdlib>

#include "league/store.h"
#include "league_support.h"

namespace {

using league::Store;

std::string Folder() {
  const char* t = std::getenv("TEST_TMPDIR");
  const std::string dir = std::string(t ? t : "/tmp") + "/league_store_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!s.Open(GetParam(), Folder())) {
      if (!s.skip.empty()) GTEST_SKIP() << s.skip;
      FAIL() << s.error;
    }
  }
  league::Player Add(const std::string& id, double rating) {
    league::Player p{id, "name-" + id, "hash-" + id, {rating, 200, 0.06}, 0};
    s.store->AddPlayer(p, 1);
    return p;
  }
  league::MatchRecord Match(const std::string& id, const std::string& player, const std::string& opponent, bool won) {
    league::MatchRecord m;
    m.id = id;
    m.player = player;
    m.opponent = opponent;
    m.replayHash = "replay-" + id;
    m.endHash = "0badf00d";
    m.won = won;
    m.damage = 100;
    m.healthLeft = 12.5;
    m.frames = 600;
    return m;
  }
  leaguetest::TestStore s;
};

TEST_P(StoreTest, MigratesOnceAndAgainFindsNothingToDo) {
  EXPECT_EQ(s.store->Migrate(), Store::LatestVersion());
  EXPECT_EQ(s.store->Migrate(), Store::LatestVersion());
  int64_t applied = -1;
  s.store->db().Transact([&](league::Tx& tx) {
    applied = std::stoll(*tx.Exec("SELECT COUNT(*) FROM schema_migrations")[0][0]);
  });
  EXPECT_EQ(applied, Store::LatestVersion());
}

TEST_P(StoreTest, AMatchIsStoredWholeOrNotAtAll) {
  s.store->Migrate();
  Add("a", 1500);
  Add("b", 1500);
  EXPECT_EQ(s.store->FindPlayer("a")->name, "name-a");
  EXPECT_FALSE(s.store->FindPlayer("nobody"));
  // Values that break a statement built by pasting reach the store as they are.
  const std::string odd = "x'); DROP TABLE players; --";
  EXPECT_FALSE(s.store->FindPlayer(odd));

  league::Ghost ghost;
  ghost.name = "name-a";
  ghost.taps.assign(150, 0.95);
  league::RatingChange change;
  // No ghost fought: the ghost is kept, nobody is rated.
  ASSERT_EQ(s.store->AcceptMatch(Match("m1", "a", "", true), ghost, 10, 0, change), Store::Accepted::Stored);
  EXPECT_DOUBLE_EQ(s.store->FindPlayer("a")->rating.rating, 1500);
  EXPECT_EQ(s.store->AcceptMatch(Match("m1", "a", "", true), ghost, 11, 0, change), Store::Accepted::Duplicate);
  // A ghost never handed out cannot be claimed as beaten.
  EXPECT_EQ(s.store->AcceptMatch(Match("m2", "b", "a", true), ghost, 12, 0, change), Store::Accepted::NoOffer);
  s.store->Offer("b", "a", 5);
  EXPECT_EQ(s.store->AcceptMatch(Match("m2", "b", "a", true), ghost, 12, 6, change), Store::Accepted::NoOffer)
      << "an offer older than the window";
  s.store->Offer("b", "a", 20);
  ghost.name = "name-b";
  ghost.taps.assign(100, 0.25);
  ASSERT_EQ(s.store->AcceptMatch(Match("m2", "b", "a", true), ghost, 21, 6, change), Store::Accepted::Stored);
  EXPECT_GT(s.store->FindPlayer("b")->rating.rating, 1500);
  EXPECT_LT(s.store->FindPlayer("a")->rating.rating, 1500);
  EXPECT_EQ(s.store->FindPlayer("b")->games, 1);
  EXPECT_EQ(s.store->AcceptMatch(Match("m3", "b", "a", true), ghost, 22, 6, change), Store::Accepted::NoOffer)
      << "an offer is used up by its match";
  // A second match keeps only the last 200 taps.
  s.store->Offer("b", "a", 30);
  ghost.taps.assign(150, 1.0);
  ASSERT_EQ(s.store->AcceptMatch(Match("m3", "b", "a", false), ghost, 31, 6, change), Store::Accepted::Stored);
  const league::Ghost kept = *s.store->FindGhost("b");
  ASSERT_EQ(kept.taps.size(), league::kGhostTaps);
  EXPECT_EQ(kept.Histogram()[2], 50);
  EXPECT_EQ(kept.Histogram()[9], 150);

  // A match whose player is not there fails in the store; nothing of it stays.
  const int64_t before = s.store->CountMatches();
  EXPECT_THROW(s.store->AcceptMatch(Match("m4", "ghost-of-nobody", "", true), ghost, 40, 0, change), league::StoreError);
  EXPECT_EQ(s.store->CountMatches(), before);
  EXPECT_FALSE(s.store->FindGhost("ghost-of-nobody"));
}

TEST_P(StoreTest, NearestGhostsOthersOnlyAndTheBoard) {
  s.store->Migrate();
  league::Ghost g;
  league::RatingChange change;
  int n = 0;
  for (double r : {1200.0, 1450.0, 1520.0, 1900.0}) {
    const std::string id = "p" + std::to_string(++n);
    Add(id, r);
    g.name = id;
    s.store->AcceptMatch(Match("g" + id, id, "", true), g, 1, 0, change);
  }
  Add("me", 1500);
  g.name = "me";
  s.store->AcceptMatch(Match("gme", "me", "", true), g, 1, 0, change);
  const auto near = s.store->GhostsNear(1500, "me", 2);
  ASSERT_EQ(near.size(), 4u);
  EXPECT_EQ(near[0].player, "p3");
  EXPECT_EQ(near[1].player, "p2");
  for (const auto& ghost : near) EXPECT_NE(ghost.player, "me");
  s.store->Offer("me", "p3", 100);
  const auto met = s.store->MetLately("me", 5, 50);
  EXPECT_EQ(met, std::vector<std::string>{"p3"});

  // The board holds players who played: the rated match puts both on it.
  EXPECT_TRUE(s.store->Top(100).empty());
  EXPECT_EQ(s.store->RankOf("me"), 0);
  ASSERT_EQ(s.store->AcceptMatch(Match("rated", "me", "p3", true), g, 200, 0, change), Store::Accepted::Stored);
  const auto top = s.store->Top(100);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].id, "me");
  EXPECT_EQ(s.store->RankOf("me"), 1);
  EXPECT_EQ(s.store->RankOf("p3"), 2);
  EXPECT_EQ(s.store->RankOf("p1"), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

}  // namespace
