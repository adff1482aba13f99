// Verification through the store's queue: a server with four worker processes on one store
// answers uploads 202 at once; each is verified exactly once, its answer kept for GET /uploads/ID.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <set>
#include <thread>

#include "league/verify.h"
#include "league_process.h"
#include "league_support.h"

namespace {

using nlohmann::json;

class QueueTest : public leaguetest::OnEachStore {
 protected:
  void SetUp() override { OpenStore("queue"); }
};

TEST_P(QueueTest, FourWorkersVerifyEachQueuedUploadOnce) {
  leaguetest::LeagueProcess server;
  std::string why;
  ASSERT_TRUE(server.Start({"--db", store.address, "--verify-workers", "4"}, dir + "/server.log", why)) << why;
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(60);
  struct Sent {
    std::string player, secret, upload;
    bool forged;
  };
  std::vector<Sent> sent;
  for (int i = 0; i < 8; ++i) {
    auto reg = c.Post("/players", json{{"name", "Q" + std::to_string(i)}}.dump(), "application/json");
    ASSERT_TRUE(reg && reg->status == 201);
    const json p = json::parse(reg->body);
    const std::string replay = leaguetest::VersusReplay(60 + static_cast<uint64_t>(i));
    const league::Verification v = league::Verify(replay);
    ASSERT_EQ(v.verdict, league::Verdict::Played) << v.error;
    const bool forged = i == 5;
    const json body = {{"player", p["player"]}, {"opponent", nullptr}, {"replay", replay},
                       {"result",
                        {{"won", v.outcome.won},
                         {"damageDealt", v.outcome.damageDealt + (forged ? 50 : 0)},
                         {"healthLeft", v.outcome.healthLeft},
                         {"endHash", v.outcome.endHash}}}};
    auto up = c.Post("/matches", {{"Authorization", "Bearer " + p["secret"].get<std::string>()}}, body.dump(),
                     "application/json");
    ASSERT_TRUE(up && up->status == 202) << (up ? up->body : "no answer");
    sent.push_back({p["player"], p["secret"], json::parse(up->body)["upload"], forged});
  }
  // Each answer once its worker is done; a generous deadline for a loaded machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (const Sent& s : sent) {
    json state;
    while (std::chrono::steady_clock::now() < deadline) {
      auto r = c.Get(("/uploads/" + s.upload).c_str(), {{"Authorization", "Bearer " + s.secret}});
      ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
      state = json::parse(r->body);
      if (state["state"] == "done") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(state["state"], "done") << state;
    EXPECT_EQ(state["status"], s.forged ? 422 : 201) << state;
  }
  // Someone else's upload is not theirs to read.
  EXPECT_EQ(c.Get(("/uploads/" + sent[0].upload).c_str(), {{"Authorization", "Bearer " + sent[1].secret}})->status, 401);
  EXPECT_EQ(server.Stop(), 0) << server.Log();

  std::set<std::string> workers;
  for (const json& line : server.Lines())
    if (line.value("event", "") == "worker") workers.insert(line.value("worker", ""));
  EXPECT_EQ(workers.size(), 4u) << server.Log();
  league::Store s(league::OpenDb(store.address, 1));
  EXPECT_EQ(s.CountMatches(), 7) << "one match for each true upload, none twice";
}

INSTANTIATE_TEST_SUITE_P(Stores, QueueTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

}  // namespace
