// The native league's requests as the search makes them, against a league on the loopback that
// is slow to register: a search that gave up on it does not leave the player registered twice.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "league/client.h"
#include "league/net.h"
#include "platform/services.h"
#include "platform/world.h"
#include "runner/profile.h"

namespace {

using nlohmann::json;

// Registers every player after `delay`; never has a ghost to hand out.
class SlowLeague {
 public:
  explicit SlowLeague(std::chrono::milliseconds delay) {
    server_.Post("/players", [this, delay](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(delay);
      const int n = ++registered_;
      res.status = 201;
      res.set_content(json{{"player", "p" + std::to_string(n)}, {"secret", std::string(64, 'a' + n)}}.dump(),
                      "application/json");
    });
    server_.Get("/opponent", [this](const httplib::Request& req, httplib::Response& res) {
      asked_by_ = req.get_param_value("player");
      ++asked_;
      res.status = 404;
      res.set_content(R"({"error":"no ghost"})", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~SlowLeague() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int registered() const { return registered_; }
  int asked() const { return asked_; }
  std::string askedBy() const {
    std::lock_guard<std::mutex> lock(m_);
    return asked_by_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> registered_{0}, asked_{0};
  mutable std::mutex m_;
  std::string asked_by_;
};

// Asks until the league's answer is in (or `seconds` of the wall clock pass).
pf::League::Answer Await(pf::League& league, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string ghost;
  pf::League::Answer a = pf::League::Answer::Waiting;
  while ((a = league.TakeOpponent(ghost, false, 0)) == pf::League::Answer::Waiting &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return a;
}

TEST(LeagueSearch, ARegistrationThatEndsAfterItsSearchGaveUpIsKeptAndNotMadeAgain) {
  SlowLeague slow(std::chrono::milliseconds(600));
  pf::World world(1);
  std::string error;
  ASSERT_TRUE(runner::OpenProfile(world, ":memory:", error)) << error;
  world.store().SetString("UserName", "Ann");
  ASSERT_TRUE(league::AttachLeague(world, slow.url(), false, error)) << error;
  pf::League& league = *world.services().league;

  // The first search gives up while its registration is still on its way.
  league.AskOpponent();
  std::string ghost;
  EXPECT_EQ(league.TakeOpponent(ghost, true, 0), pf::League::Answer::None);
  EXPECT_EQ(world.store().GetString(league::kPlayerKey), "");

  // The next searches open while the league is still registering the first: they meet the
  // simulated opponent rather than registering again, and once it has come they keep it and
  // ask for a ghost as that player.
  for (int i = 0; i < 200 && world.store().GetString(league::kPlayerKey).empty(); ++i) {
    league.AskOpponent();
    EXPECT_EQ(Await(league, 10), pf::League::Answer::None);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(slow.registered(), 1) << "registered once";
  EXPECT_EQ(world.store().GetString(league::kPlayerKey), "p1");
  EXPECT_EQ(slow.askedBy(), "p1");
}

}  // namespace
