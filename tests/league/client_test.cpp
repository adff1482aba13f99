// The game's side of the league: which addresses it takes, and the queue of uploads in the
// profile: kept across a killed game, sent to a real league, dropped once refused, kept while
// the league cannot answer.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>

#include "league/client.h"
#include "league/verify.h"
#include "league_process.h"
#include "league_support.h"
#include "platform/world.h"
#include "runner/profile.h"

namespace {

using nlohmann::json;

TEST(LeagueClient, AddressesHttpsAnywherePlainHttpOnlyToThisMachine) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://league.example.com", true},  {"HTTPS://League.Example.com:8443/api", true},
      {"http://127.0.0.1:8080", true},        {"http://localhost/", true},
      {"http://[::1]:9000", true},            {"http://league.example.com", false},
      {"http://127.0.0.1.example.com", false}, {"http://localhost@evil.example", false},
      {"ftp://league.example.com", false},     {"league.example.com", false},
      {"https://", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(league::LeagueAddressAllowed(c.url, why), c.ok) << c.url << ": " << why;
    // A refusal has to give its reason; the string is new for each case, so an earlier reason
    // cannot fill it.
    if (!c.ok) {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(LeagueClient, TheQueueOutlivesTheGameAndIsSentOnceAnswered) {
  const char* t = std::getenv("TEST_TMPDIR");
  // The process id keeps runs side by side out of each other's files.
  const std::string dir = std::string(t ? t : "/tmp") + "/league_client_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string profile = dir + "/profile.db";
  // A profile left over under the same name would bring its own queue and upset the counts;
  // removing a file that is not there is no error.
  std::filesystem::remove(profile);

  leaguetest::LeagueProcess server;
  std::string why;
  ASSERT_TRUE(server.Start({"--db", dir + "/league.db"}, dir + "/server.log", why)) << why;
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(60);
  auto reg = c.Post("/players", json{{"name", "Queue"}}.dump(), "application/json");
  ASSERT_TRUE(reg && reg->status == 201);
  const json me = json::parse(reg->body);
  auto upload = [&](uint64_t seed, bool forged) {
    // The result is taken from a real verification of the replay, so the honest uploads agree with
    // what the league works out. A forged one differs only in the winner.
    const std::string replay = leaguetest::VersusReplay(seed);
    const league::Verification v = league::Verify(replay);
    return json{{"player", me["player"]}, {"opponent", nullptr}, {"replay", replay},
                {"result",
                 {{"won", forged ? !v.outcome.won : v.outcome.won},
                  {"damageDealt", v.outcome.damageDealt},
                  {"healthLeft", v.outcome.healthLeft},
                  {"endHash", v.outcome.endHash}}}};
  };
  {
    // Three matches end while offline; the game is then killed (its world goes without a word).
    pf::World w;
    ASSERT_TRUE(runner::OpenProfile(w, profile, why)) << why;
    league::QueueUpload(w.store(), w.log(), upload(71, false));
    league::QueueUpload(w.store(), w.log(), upload(72, true));
    league::QueueUpload(w.store(), w.log(), upload(73, false));
    // A sender that returns 0 stands for no answer at all, so the three uploads stay queued.
    const league::SendReport offline = league::SendQueued(w.store(), w.log(), [](const std::string&) { return 0; });
    EXPECT_EQ(offline.kept, 3);
  }
  pf::World w;
  ASSERT_TRUE(runner::OpenProfile(w, profile, why)) << why;
  // A new world on the same profile file finds all three, so queueing itself wrote them to disk.
  ASSERT_EQ(league::QueuedUploads(w.store()), 3);
  // The league busy (429) keeps the queue as it is.
  EXPECT_EQ(league::SendQueued(w.store(), w.log(), [](const std::string&) { return 429; }).kept, 3);
  const std::string secret = me["secret"];
  const league::SendReport sent = league::SendQueued(w.store(), w.log(), [&](const std::string& body) {
    auto r = c.Post("/matches", {{"Authorization", "Bearer " + secret}}, body, "application/json");
    // No response becomes 0, the same value the offline sender gave, so a lost connection would
    // keep the upload instead of dropping it.
    return r ? r->status : 0;
  });
  EXPECT_EQ(sent.accepted, 2);
  EXPECT_EQ(sent.refused, 1) << "the forged one, dropped";
  // Accepted and refused uploads both leave the queue, since either is a final answer; 0 and 429
  // above were not.
  EXPECT_EQ(league::QueuedUploads(w.store()), 0);
  const json after = json::parse(c.Get(("/players/" + me["player"].get<std::string>()).c_str())->body);
  EXPECT_GT(after["ghost"]["taps"].get<int>(), 0) << "the accepted matches made the ghost";
  EXPECT_EQ(server.Stop(), 0);

  // A player long offline keeps the newest matches.
  for (int i = 0; i < league::kMaxQueuedUploads + 3; ++i) league::QueueUpload(w.store(), w.log(), json{{"n", i}});
  EXPECT_EQ(league::QueuedUploads(w.store()), league::kMaxQueuedUploads);
  std::vector<int> order;
  league::SendQueued(w.store(), w.log(), [&](const std::string& body) {
    order.push_back(json::parse(body)["n"]);
    // Answering 201 empties the queue while the bodies are noted in the order they are sent.
    return 201;
  });
  ASSERT_EQ(order.size(), static_cast<size_t>(league::kMaxQueuedUploads));
  // Three more than the limit were queued, numbered from 0, so 0, 1 and 2 gave way. What remains
  // runs from 3 to the limit plus 2, oldest first.
  EXPECT_EQ(order.front(), 3);
  EXPECT_EQ(order.back(), league::kMaxQueuedUploads + 2);
}

}  // namespace
