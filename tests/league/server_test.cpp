// The league as players meet it: the server as a process on the loopback, two players whose
// headless versus replays are each other's ghosts, ratings that move, and every refusal with
// its status, its JSON error and its log line, storing nothing.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

#include "league/verify.h"
#include "league_process.h"
#include "league_support.h"

namespace {

using nlohmann::json;

using leaguetest::Folder;

struct Reply {
  int status = 0;
  json body;
};

class Client {
 public:
  explicit Client(int port) : http_("127.0.0.1", port) {
    http_.set_connection_timeout(30);
    http_.set_read_timeout(60);
  }
  Reply Get(const std::string& path, const std::string& secret = {}) {
    return Of(http_.Get(path.c_str(), Auth(secret)));
  }
  Reply Post(const std::string& path, const std::string& body, const std::string& secret = {}) {
    return Of(http_.Post(path.c_str(), Auth(secret), body, "application/json"));
  }

 private:
  static httplib::Headers Auth(const std::string& secret) {
    if (secret.empty()) return {};
    return {{"Authorization", "Bearer " + secret}};
  }
  static Reply Of(const httplib::Result& r) {
    if (!r) return {};
    return {r->status, json::parse(r->body, nullptr, false)};
  }
  httplib::Client http_;
};

struct Registered {
  std::string id, secret;
};

Registered Register(Client& c, const std::string& name) {
  Reply r = c.Post("/players", json{{"name", name}}.dump());
  EXPECT_EQ(r.status, 201) << r.body;
  return {r.body.value("player", ""), r.body.value("secret", "")};
}

// The upload the game sends after a versus match: the replay and how it ended, as its own play says.
json Upload(const Registered& who, const std::string& opponent, const std::string& replay) {
  const league::Verification v = league::Verify(replay);
  EXPECT_EQ(v.verdict, league::Verdict::Played) << v.error;
  return leaguetest::UploadBody(who.id, opponent, replay, v);
}

class LeagueServerTest : public leaguetest::OnEachStore {
 protected:
  void SetUp() override {
    if (!OpenStore("server")) return;
    std::string why;
    ASSERT_TRUE(server.Start({"--db", store.address}, dir + "/server.log", why)) << why;
  }
  leaguetest::LeagueProcess server;
};

TEST_P(LeagueServerTest, TwoPlayersFightEachOthersGhostsAndTheirRatingsMove) {
  Client c(server.port());
  Reply health = c.Get("/health");
  ASSERT_EQ(health.status, 200);
  EXPECT_EQ(health.body["store"], GetParam());

  const Registered alice = Register(c, "Alice"), bob = Register(c, "Bob");
  ASSERT_EQ(alice.secret.size(), 64u);
  EXPECT_EQ(c.Get("/opponent?player=" + alice.id, alice.secret).status, 404) << "no ghost but her own: none";

  // Alice's first versus match was against the simulated search: it leaves her ghost, rates nobody.
  Reply first = c.Post("/matches", Upload(alice, "", leaguetest::VersusReplay(11)).dump(), alice.secret);
  ASSERT_EQ(first.status, 201) << first.body;
  EXPECT_FALSE(first.body["rated"].get<bool>());

  Reply ghost = c.Get("/opponent?player=" + bob.id, bob.secret);
  ASSERT_EQ(ghost.status, 200) << ghost.body;
  EXPECT_EQ(ghost.body["player"], alice.id);
  EXPECT_EQ(ghost.body["name"], "Alice");
  EXPECT_EQ(ghost.body["closeness"].size(), 10u);
  EXPECT_GT(ghost.body["taps"].get<int>(), 0);

  // Bob claims another end than his match had: refused, nothing stored.
  json forged = Upload(bob, alice.id, leaguetest::VersusReplay(12));
  forged["result"]["won"] = !forged["result"]["won"].get<bool>();
  Reply refused = c.Post("/matches", forged.dump(), bob.secret);
  EXPECT_EQ(refused.status, 422) << refused.body;
  EXPECT_TRUE(refused.body.contains("error"));
  EXPECT_EQ(c.Get("/players/" + bob.id).body["games"], 0);

  Reply real = c.Post("/matches", Upload(bob, alice.id, leaguetest::VersusReplay(12)).dump(), bob.secret);
  ASSERT_EQ(real.status, 201) << real.body;
  ASSERT_TRUE(real.body["rated"].get<bool>());
  const double bobRating = real.body["rating"]["rating"], aliceRating = real.body["opponentRating"]["rating"];
  EXPECT_NE(bobRating, 1500);
  EXPECT_NEAR(bobRating - 1500, 1500 - aliceRating, 1e-6) << "two equal newcomers move by the same amount";
  EXPECT_EQ(c.Get("/players/" + alice.id).body["rating"]["rating"], aliceRating);

  // Alice meets Bob's ghost now, never her own.
  Reply hers = c.Get("/opponent?player=" + alice.id, alice.secret);
  ASSERT_EQ(hers.status, 200);
  EXPECT_EQ(hers.body["player"], bob.id);
  ASSERT_EQ(c.Post("/match", Upload(alice, bob.id, leaguetest::VersusReplay(13)).dump(), alice.secret).status, 201);

  Reply board = c.Get("/leaderboard?player=" + alice.id);
  ASSERT_EQ(board.status, 200);
  ASSERT_EQ(board.body["top"].size(), 2u);
  const int aliceRank = board.body["rank"];
  EXPECT_EQ(board.body["top"][aliceRank - 1]["player"], alice.id);
  EXPECT_EQ(board.body["top"][0]["games"], 2);

  EXPECT_EQ(server.Stop(), 0) << server.Log();
  bool loggedRefusal = false;
  for (const json& line : server.Lines())
    if (line.value("status", 0) == 422 && line.contains("error")) loggedRefusal = true;
  EXPECT_TRUE(loggedRefusal) << server.Log();
}

INSTANTIATE_TEST_SUITE_P(Stores, LeagueServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

// Every refusal: its status, a JSON error, a log line, and nothing stored.
TEST(LeagueServer, RefusalsSayWhyAndStoreNothing) {
  const std::string dir = Folder("refusals");
  std::filesystem::remove(dir + "/league.db");
  leaguetest::LeagueProcess server;
  std::string why;
  ASSERT_TRUE(server.Start({"--db", dir + "/league.db", "--max-body", "65536"}, dir + "/server.log", why)) << why;
  Client c(server.port());
  const Registered a = Register(c, "Ann"), b = Register(c, "Ben");
  const std::string replay = leaguetest::VersusReplay(21);
  ASSERT_EQ(c.Post("/matches", Upload(a, "", replay).dump(), a.secret).status, 201);

  json otherBuild = Upload(b, "", leaguetest::VersusReplay(22));
  otherBuild["replay"] = leaguetest::VersusReplay(22, 37, 6000, "0.0.9");
  json notOffered = Upload(b, a.id, leaguetest::VersusReplay(23));
  json noMatch = Upload(b, "", leaguetest::VersusReplay(24));
  noMatch["replay"] = "# dialbrawl replay 1 build 0.1.0\nseed 1\nf1 step 0.02\nf100 end\n";
  struct Case {
    const char* what;
    std::string path, body, secret;
    int status;
  };
  const Case cases[] = {
      {"not JSON", "/players", "{name", "", 400},
      {"a name against the game's rules", "/players", json{{"name", std::string(21, 'x')}}.dump(), "", 400},
      {"no secret", "/matches", Upload(b, "", leaguetest::VersusReplay(25)).dump(), "", 401},
      {"a wrong secret", "/matches", Upload(b, "", leaguetest::VersusReplay(25)).dump(), a.secret, 401},
      {"an unknown player", "/matches", Upload({"nobody", b.secret}, "", leaguetest::VersusReplay(25)).dump(), b.secret, 401},
      {"another build", "/matches", otherBuild.dump(), b.secret, 409},
      {"the same replay again", "/matches", Upload(b, "", replay).dump(), b.secret, 409},
      {"a ghost never handed out", "/matches", notOffered.dump(), b.secret, 422},
      {"no versus match", "/matches", noMatch.dump(), b.secret, 422},
      {"a result missing", "/matches", json{{"player", b.id}, {"replay", replay}}.dump(), b.secret, 400},
      {"a body too large", "/matches", std::string(100000, ' '), b.secret, 413},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reply r = k.path == "/players" ? c.Post(k.path, k.body) : c.Post(k.path, k.body, k.secret);
    EXPECT_EQ(r.status, k.status) << r.body;
    EXPECT_TRUE(r.body.is_object() && r.body["error"].is_string()) << r.body;
  }
  EXPECT_EQ(c.Get("/players/" + b.id).body["games"], 0);
  EXPECT_EQ(c.Get("/opponent?player=" + a.id, "0000").status, 401);
  EXPECT_EQ(c.Get("/nowhere").status, 404);
  ASSERT_EQ(server.Stop(), 0);
  int logged = 0;
  for (const json& line : server.Lines())
    if (line.value("event", "") == "request" && line.value("status", 0) >= 400 && line.contains("error")) ++logged;
  EXPECT_GE(logged, static_cast<int>(std::size(cases)));

  // Nothing of the refused uploads is in the file: only Ann's match.
  leaguetest::TestStore reopened;
  reopened.address = dir + "/league.db";
  league::Store store(league::OpenDb(reopened.address, 1));
  EXPECT_EQ(store.CountMatches(), 1);
}

TEST(LeagueServer, TooManyRequestsFromOneAddressAre429) {
  const std::string dir = Folder("rate");
  std::filesystem::remove(dir + "/league.db");
  leaguetest::LeagueProcess server;
  std::string why;
  ASSERT_TRUE(server.Start({"--db", dir + "/league.db", "--rate", "5"}, dir + "/server.log", why)) << why;
  Client c(server.port());
  int ok = 0, limited = 0;
  for (int i = 0; i < 12; ++i) {
    Reply r = c.Get("/health");
    if (r.status == 200) ++ok;
    if (r.status == 429) {
      ++limited;
      EXPECT_TRUE(r.body["error"].is_string());
    }
  }
  // Five at once, then a twelfth of a second's refill each: most of the rest are refused.
  EXPECT_GE(ok, 5);
  EXPECT_GE(limited, 1);
  EXPECT_EQ(server.Stop(), 0);
}

// The page calls the league from its own origin: its preflight is answered and its answers carry
// the origin, refusals too (the page reads their status); any other origin gets nothing.
TEST(LeagueServer, AnswersTheBrowserForThePagesOriginsOnly) {
  const std::string dir = Folder("cors");
  const std::string page = "http://127.0.0.1:8000", other = "http://127.0.0.1:8001";
  leaguetest::LeagueProcess server;
  std::string why;
  ASSERT_TRUE(server.Start({"--db", dir + "/league.db", "--max-body", "4096", "--allow-origin", page,
                            "--allow-origin", "https://play.example.com"},
                           dir + "/server.log", why))
      << why;
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(60);
  struct Case {
    const char* what;
    std::string method, path, origin;
    int status;
    bool allowed;
  };
  const Case cases[] = {
      {"the page's preflight", "OPTIONS", "/matches", page, 204, true},
      {"the second origin's preflight", "OPTIONS", "/players", "https://play.example.com", 204, true},
      {"another origin's preflight", "OPTIONS", "/matches", other, 403, false},
      {"the page's request", "GET", "/health", page, 200, true},
      {"the page's refused request", "POST", "/players", page, 413, true},
      {"another origin's request", "GET", "/health", other, 200, false},
      {"a request of no browser", "GET", "/health", "", 200, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    httplib::Headers headers;
    if (!k.origin.empty()) headers.emplace("Origin", k.origin);
    if (k.method == "OPTIONS") {
      headers.emplace("Access-Control-Request-Method", "POST");
      headers.emplace("Access-Control-Request-Headers", "authorization,content-type");
    }
    httplib::Request req;
    req.method = k.method;
    req.path = k.path;
    req.headers = headers;
    if (k.method == "POST") req.body = std::string(8192, ' ');
    httplib::Result r = c.send(req);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), k.allowed ? k.origin : "");
    if (k.allowed && k.method == "OPTIONS") {
      EXPECT_NE(r->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
      EXPECT_NE(r->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    }
  }
  EXPECT_EQ(server.Stop(), 0);

  // Without an origin named, no browser page may call it; a malformed origin is a usage error.
  leaguetest::LeagueProcess closed;
  ASSERT_TRUE(closed.Start({"--db", dir + "/league.db"}, dir + "/closed.log", why)) << why;
  httplib::Client d("127.0.0.1", closed.port());
  httplib::Result r = d.Get("/health", {{"Origin", page}});
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
  EXPECT_EQ(closed.Stop(), 0);
  leaguetest::LeagueProcess misused;
  EXPECT_FALSE(misused.Start({"--db", dir + "/league.db", "--allow-origin", page + "/game/"}, dir + "/misused.log", why));
  EXPECT_NE(why.find("an origin is"), std::string::npos) << why;
}

// SIGTERM while an upload is still arriving: the server finishes it, answers, stores it, exits 0.
TEST(LeagueServer, SigtermFinishesTheRequestInFlight) {
  const std::string dir = Folder("sigterm");
  std::filesystem::remove(dir + "/league.db");
  leaguetest::LeagueProcess server;
  std::string why;
  ASSERT_TRUE(server.Start({"--db", dir + "/league.db"}, dir + "/server.log", why)) << why;
  Registered a;
  {
    Client c(server.port());
    a = Register(c, "Ann");
  }
  const std::string body = Upload(a, "", leaguetest::VersusReplay(31)).dump();
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(server.port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  auto send = [fd](const std::string& s) { return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size()); };
  // A first request on the connection makes sure the server has taken it before the signal.
  ASSERT_TRUE(send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
  std::string got;
  char buf[4096];
  while (got.find("\"ok\"") == std::string::npos) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<size_t>(n));
  }
  const std::string head = "POST /matches HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + a.secret +
                           "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
  ASSERT_TRUE(send(head + body.substr(0, body.size() / 2)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(server.pid(), SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(send(body.substr(body.size() / 2)));
  got.clear();
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(fd);
  EXPECT_EQ(got.rfind("HTTP/1.1 201", 0), 0u) << got;
  EXPECT_EQ(server.Stop(), 0) << server.Log();
  bool stopped = false;
  for (const json& line : server.Lines()) stopped |= line.value("event", "") == "stopped";
  EXPECT_TRUE(stopped) << server.Log();
  league::Store store(league::OpenDb(dir + "/league.db", 1));
  EXPECT_EQ(store.CountMatches(), 1);
}

}  // namespace
