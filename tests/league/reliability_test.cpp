// The league when things fail: the server killed with SIGKILL in the middle of uploads keeps every
// match it accepted and none half-stored; PostgreSQL restarted under the server is found again.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "league/verify.h"
#include "league_process.h"
#include "league_support.h"

namespace {

using nlohmann::json;

using leaguetest::Folder;

json Post(int port, const std::string& path, const json& body, const std::string& secret, int& status) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(60);
  httplib::Headers h;
  if (!secret.empty()) h.emplace("Authorization", "Bearer " + secret);
  auto r = c.Post(path.c_str(), h, body.dump(), "application/json");
  status = r ? r->status : 0;
  return r ? json::parse(r->body, nullptr, false) : json();
}

json Get(int port, const std::string& path, const std::string& secret, int& status) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(60);
  httplib::Headers h;
  if (!secret.empty()) h.emplace("Authorization", "Bearer " + secret);
  auto r = c.Get(path.c_str(), h);
  status = r ? r->status : 0;
  return r ? json::parse(r->body, nullptr, false) : json();
}

json Upload(const std::string& id, const std::string& opponent, const std::string& replay) {
  return leaguetest::UploadBody(id, opponent, replay, league::Verify(replay));
}

class LeagueReliability : public leaguetest::OnEachStore {
 protected:
  void SetUp() override { OpenStore("reliability"); }
  bool Start(std::string& why) { return server.Start({"--db", store.address}, dir + "/server.log", why); }
  leaguetest::LeagueProcess server;
};

TEST_P(LeagueReliability, KilledDuringUploadsItKeepsEveryAcceptedMatchWhole) {
  std::string why;
  ASSERT_TRUE(Start(why)) << why;
  const int port = server.port();
  int status = 0;
  // The ghost everyone fights, then six players each with a ghost handed out and a match to upload.
  json host = Post(port, "/players", {{"name", "Host"}}, "", status);
  ASSERT_EQ(status, 201);
  Post(port, "/matches", Upload(host["player"], "", leaguetest::VersusReplay(40)), host["secret"], status);
  ASSERT_EQ(status, 201);
  struct Fighter {
    std::string id, secret;
    json upload;
  };
  std::vector<Fighter> fighters;
  for (int i = 0; i < 6; ++i) {
    json p = Post(port, "/players", {{"name", "F" + std::to_string(i)}}, "", status);
    ASSERT_EQ(status, 201);
    Get(port, "/opponent?player=" + p["player"].get<std::string>(), p["secret"], status);
    ASSERT_EQ(status, 200);
    fighters.push_back({p["player"], p["secret"], Upload(p["player"], host["player"], leaguetest::VersusReplay(41 + i))});
  }
  std::atomic<int> accepted{0};
  std::vector<std::string> acceptedBy(fighters.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < fighters.size(); ++i)
    threads.emplace_back([&, i] {
      int s = 0;
      json r = Post(port, "/matches", fighters[i].upload, fighters[i].secret, s);
      if (s == 201) {
        acceptedBy[i] = r["match"];
        ++accepted;
      }
    });
  // Killed once the first answer is out, with the others still being verified or stored.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (accepted == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  server.Kill();
  for (auto& t : threads) t.join();
  ASSERT_GE(accepted.load(), 1);

  league::Store s(league::OpenDb(store.address, 1));
  int64_t rated = 0;
  s.db().Transact([&](league::Tx& tx) {
    for (size_t i = 0; i < fighters.size(); ++i) {
      const auto rows = tx.Exec("SELECT id FROM matches WHERE player = $1", {fighters[i].id});
      const auto games = tx.Exec("SELECT games FROM players WHERE id = $1", {fighters[i].id});
      const auto ghosts = tx.Exec("SELECT player FROM ghosts WHERE player = $1", {fighters[i].id});
      if (!acceptedBy[i].empty()) {
        ASSERT_EQ(rows.size(), 1u) << "an accepted match is kept";
        EXPECT_EQ(*rows[0][0], acceptedBy[i]);
      }
      // Whole or not at all: the match, the player's game and their ghost go together.
      EXPECT_EQ(std::stoll(*games[0][0]), static_cast<int64_t>(rows.size()));
      EXPECT_EQ(ghosts.size(), rows.size());
      rated += static_cast<int64_t>(rows.size());
    }
    const auto hostGames = tx.Exec("SELECT games FROM players WHERE id = $1", {host["player"].get<std::string>()});
    EXPECT_EQ(std::stoll(*hostGames[0][0]), rated) << "the ghost's owner is rated by each match kept, and only those";
  });
  // And the server starts again on what it left.
  ASSERT_TRUE(Start(why)) << why;
  Get(server.port(), "/health", "", status);
  EXPECT_EQ(status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, LeagueReliability, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

// PostgreSQL restarted under the server: requests meanwhile fail with 503, then it serves again.
TEST(LeagueReliabilityPg, APostgresRestartIsFoundAgain) {
  const std::string dir = Folder("pg_restart");
  leaguetest::TestStore store;
  if (!store.Open("postgresql", dir)) {
    if (!store.skip.empty()) GTEST_SKIP() << store.skip;
    FAIL() << store.error;
  }
  store.store.reset();
  leaguetest::LeagueProcess server;
  std::string why;
  ASSERT_TRUE(server.Start({"--db", store.address, "--threads", "2"}, dir + "/server.log", why)) << why;
  int status = 0;
  Post(server.port(), "/players", {{"name", "Before"}}, "", status);
  ASSERT_EQ(status, 201);
  ASSERT_TRUE(store.pg.Restart());
  // Every connection in the pool was cut; each is found broken once (503) and made anew.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int served = 0;
  while (served < 5 && std::chrono::steady_clock::now() < deadline) {
    Post(server.port(), "/players", {{"name", "After"}}, "", status);
    EXPECT_TRUE(status == 201 || status == 503) << status;
    served = status == 201 ? served + 1 : 0;
  }
  EXPECT_EQ(served, 5);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
