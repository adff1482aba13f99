// The game as the league's client: the real game, headless, against the real server on the
// loopback (and, for the faults, a stand-in written here that hangs, answers garbage or drops
// the connection). With a league the versus search fields a ghost; anything else is today's
// simulated search. The player's secret never reaches the trace or the game's output.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "league/verify.h"
#include "league_process.h"
#include "league_support.h"

namespace {

using nlohmann::json;

using leaguetest::Folder;

std::string Read(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A returning player at stage 4 who opens the versus search at once.
const char* kVersusScript =
    "0 store set IsNameEntered int 99\n"
    "0 store set IsFirstCharacterSelected int 99\n"
    "0 store set UserName string Bob\n"
    "0 store set GameLevel int 4\n"
    "1 click MultiplayerButton\n";

struct Played {
  int status = -1;
  std::string trace, err;
  std::vector<json> events;
  // The last value the run stored under `key`, or "(none)".
  std::string Stored(const std::string& key) const {
    std::string v = "(none)";
    for (const json& e : events)
      if (e.value("kind", "") == "store" && e.value("key", "") == key && e["value"].is_string()) v = e["value"];
    return v;
  }
  double SceneAt(const std::string& name) const {
    for (const json& e : events)
      if (e.value("kind", "") == "scene" && e.value("name", "") == name) return e["t"].get<double>();
    return -1;
  }
};

// The versus script for the player named `name`.
std::string VersusScript(const std::string& name) {
  std::string script = kVersusScript;
  script.replace(script.find("Bob"), 3, name);
  return script;
}

// The game's executable, headless, with `args` after the script, profile and trace of `dir`.
Played Play(const std::string& dir, const std::string& args, double seconds = 24, const std::string& before = "",
            const std::string& name = "Bob") {
  std::ofstream(dir + "/script.txt") << before << VersusScript(name);
  const std::string cmd = std::string(DIALBRAWL_EXE) + " --headless --script " + dir + "/script.txt --profile " +
                          dir + "/profile.db --trace " + dir + "/trace.jsonl --seconds " + std::to_string(seconds) +
                          " " + args + " 2>" + dir + "/stderr.txt";
  Played p;
  const int rc = std::system(cmd.c_str());
  p.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  p.trace = Read(dir + "/trace.jsonl");
  p.err = Read(dir + "/stderr.txt");
  std::istringstream lines(p.trace);
  for (std::string line; std::getline(lines, line);) {
    json j = json::parse(line, nullptr, false);
    if (j.is_object()) p.events.push_back(std::move(j));
  }
  return p;
}

// A string the profile file holds under `key` ("" if none).
std::string ProfileString(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_blob(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(db);
  return value;
}

std::string Url(int port) { return "http://127.0.0.1:" + std::to_string(port); }

// An int the profile file holds under `key` (-1 if none).
int ProfileInt(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  int value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 1000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_blob(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(db);
  return value;
}

// A player registered with the league by hand, and the script lines that give a profile them.
struct Registered {
  std::string id, secret;
  std::string Lines() const;
};

Registered Register(httplib::Client& c, const std::string& name) {
  auto r = c.Post("/players", json{{"name", name}}.dump(), "application/json");
  EXPECT_TRUE(r && r->status == 201);
  if (!r || r->status != 201) return {};
  const json j = json::parse(r->body);
  return {j["player"], j["secret"]};
}

// The league's view of a player: rating, games and rank.
json PlayerOf(httplib::Client& c, const std::string& id) {
  auto r = c.Get(("/players/" + id).c_str());
  return r && r->status == 200 ? json::parse(r->body, nullptr, false) : json();
}

// How many uploads the league answered with `status` (0: any).
int Uploads(leaguetest::LeagueProcess& server, int status = 0) {
  int n = 0;
  for (const json& line : server.Lines())
    if (line.value("path", "") == "/matches" && (status == 0 || line.value("status", 0) == status)) ++n;
  return n;
}

TEST(LeagueGame, AnAddressAgainstTheRuleIsRefusedWithStatusTwo) {
  const std::string dir = Folder("game_refused");
  for (const char* bad : {"http://example.com", "ftp://127.0.0.1", "https://", "http://user:pw@127.0.0.1"}) {
    SCOPED_TRACE(bad);
    Played p = Play(dir, std::string("--league '") + bad + "'", 1);
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find("--league"), std::string::npos) << p.err;
  }
}

TEST(LeagueGame, TheSearchFieldsARealPlayersGhostAndKeepsTheSecretOutOfTheTrace) {
  const std::string dir = Folder("game_ghost");
  leaguetest::LeagueProcess server;
  std::string why;
  ASSERT_TRUE(server.Start({"--db", dir + "/league.db"}, dir + "/server.log", why)) << why;

  // Alice's verified versus match leaves her ghost in the league.
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(60);
  auto r = c.Post("/players", json{{"name", "Alice"}}.dump(), "application/json");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201);
  const json alice = json::parse(r->body);
  const std::string replay = leaguetest::VersusReplay(11);
  const league::Verification v = league::Verify(replay);
  ASSERT_EQ(v.verdict, league::Verdict::Played) << v.error;
  const json upload = leaguetest::UploadBody(alice["player"], "", replay, v);
  auto up = c.Post("/matches", {{"Authorization", "Bearer " + alice["secret"].get<std::string>()}}, upload.dump(),
                   "application/json");
  ASSERT_TRUE(up);
  ASSERT_EQ(up->status, 201) << up->body;

  Played p = Play(dir, "--league " + Url(server.port()));
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.Stored("LeagueAddress"), Url(server.port()));
  EXPECT_EQ(p.Stored("OpponentName"), "Alice");
  const json ghost = json::parse(p.Stored("LeagueGhost"), nullptr, false);
  ASSERT_TRUE(ghost.is_object()) << p.Stored("LeagueGhost");
  EXPECT_EQ(ghost["player"], alice["player"]);
  EXPECT_GT(p.SceneAt("Multiplayer"), 0) << "the versus match starts after the search";

  // Bob registered once: his id and secret are in the profile, the secret in no output.
  const std::string player = p.Stored("LeaguePlayer");
  ASSERT_NE(player, "(none)");
  auto me = c.Get(("/players/" + player).c_str());
  ASSERT_TRUE(me);
  EXPECT_EQ(json::parse(me->body).value("name", ""), "Bob");
  EXPECT_EQ(p.Stored("LeagueSecret"), "(secret)");
  const std::string secret = ProfileString(dir + "/profile.db", "LeagueSecret");
  ASSERT_EQ(secret.size(), 64u);
  // The profile holds the secret: a second run uses it and registers nobody new.
  Played again = Play(dir, "");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.Stored("LeaguePlayer"), "(none)") << "registered once";
  EXPECT_EQ(again.Stored("OpponentName"), "Alice") << "the stored address is used without --league";
  for (const Played* run : {&p, &again}) {
    EXPECT_EQ(run->trace.find(secret), std::string::npos);
    EXPECT_EQ(run->err.find(secret), std::string::npos);
  }
}

// A script line that stores `value` as a string in the profile at the start.
std::string StoreLine(const std::string& key, const std::string& value) {
  std::string quoted;
  for (char ch : value) {
    if (ch == '"' || ch == '\\') quoted += '\\';
    quoted += ch;
  }
  return "0 store set " + key + " string \"" + quoted + "\"\n";
}

std::string Registered::Lines() const { return StoreLine("LeaguePlayer", id) + StoreLine("LeagueSecret", secret); }

TEST(LeagueGame, AHeadlessStartSendsTheQueuedUploadsOnceAndTheLeagueKeepsTheirGhost) {
  const std::string dir = Folder("game_queue");
  leaguetest::LeagueProcess server;
  std::string why;
  ASSERT_TRUE(server.Start({"--db", dir + "/league.db"}, dir + "/server.log", why)) << why;
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(60);
  auto r = c.Post("/players", json{{"name", "Bob"}}.dump(), "application/json");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201);
  const json bob = json::parse(r->body);
  const std::string replay = leaguetest::VersusReplay(12);
  const league::Verification v = league::Verify(replay);
  ASSERT_EQ(v.verdict, league::Verdict::Played) << v.error;
  const json upload = leaguetest::UploadBody(bob["player"], "", replay, v);
  // Bob's profile: registered, one match waiting from a game that ended before it was sent.
  const std::string queued = StoreLine("LeaguePlayer", bob["player"]) + StoreLine("LeagueSecret", bob["secret"]) +
                             StoreLine("LeagueUpload.0", upload.dump()) + "0 store set LeagueUploadNext int 1\n";
  Played p = Play(dir, "--league " + Url(server.port()), 1, queued);
  ASSERT_EQ(p.status, 0) << p.err;
  auto me = c.Get(("/players/" + bob["player"].get<std::string>()).c_str());
  ASSERT_TRUE(me);
  EXPECT_TRUE(json::parse(me->body).contains("ghost")) << me->body;
  EXPECT_NE(p.trace.find("\"key\":\"LeagueUploadFirst\",\"type\":\"int\",\"value\":1"), std::string::npos);

  // The next start finds nothing waiting: the league saw the match once.
  Played again = Play(dir, "", 1);
  ASSERT_EQ(again.status, 0) << again.err;
  int uploads = 0;
  for (const json& line : server.Lines())
    if (line.value("path", "") == "/matches") ++uploads;
  EXPECT_EQ(uploads, 1);
}

// A stand-in for a failing league on the loopback: it takes every connection and then hangs,
// answers garbage, or drops it.
class FailingLeague {
 public:
  enum class Fault { Hang, Garbage, NotAGhost, Drop };
  explicit FailingLeague(Fault fault) : fault_(fault) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FailingLeague() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    for (int c : held_) ::close(c);
  }
  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  void Serve() {
    while (!stop_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      ++connections_;
      char buf[4096];
      if (fault_ != Fault::Drop) (void)::recv(c, buf, sizeof buf, 0);
      std::string answer;
      if (fault_ == Fault::Garbage) answer = "\x16\x03garbage, not HTTP at all\r\n\r\n";
      if (fault_ == Fault::NotAGhost)
        answer = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\n{\"name\":1";
      if (!answer.empty()) (void)::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
      if (fault_ == Fault::Hang) held_.push_back(c);
      else ::close(c);
    }
  }
  Fault fault_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::vector<int> held_;
  std::thread thread_;
};

TEST(LeagueGame, ALeagueThatHangsAnswersGarbageOrDropsGivesTheSimulatedOpponentInTheSearchsTime) {
  const struct {
    const char* name;
    FailingLeague::Fault fault;
  } cases[] = {{"hang", FailingLeague::Fault::Hang},
               {"garbage", FailingLeague::Fault::Garbage},
               {"not a ghost", FailingLeague::Fault::NotAGhost},
               {"drop", FailingLeague::Fault::Drop}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = Folder(std::string("game_fault_") + std::to_string(static_cast<int>(c.fault)));
    FailingLeague league(c.fault);
    Played p = Play(dir, "--league " + Url(league.port()));
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_GE(league.connections(), 1) << "the game asked";
    const std::string name = p.Stored("OpponentName");
    EXPECT_NE(name, "(none)");
    EXPECT_EQ(p.Stored("LeagueGhost"), "(none)") << "no ghost fielded";
    EXPECT_EQ(p.Stored("LeaguePlayer"), "(none)") << "no registration kept";
    const double found = p.SceneAt("Multiplayer");
    EXPECT_GT(found, 1 + 5) << "after the search's own wait";
    EXPECT_LE(found, 1 + 19 + 2 + 0.1) << "within it";
  }
}

// A number the profile file holds under `key` (NaN if none).
double ProfileNumber(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  double value = std::nan("");
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_blob(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_double(st, 0);
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(db);
  return value;
}

// Game seconds enough for the search and a whole versus match of players who never tap (the
// countdown punches for them), with time to spare.
constexpr double kMatchSeconds = 900;

// Two games with profiles of their own, and the league on either store.
class LeagueGames : public leaguetest::OnEachStore {
 protected:
  void SetUp() override {
    if (!OpenStore("games")) return;
    std::string why;
    ASSERT_TRUE(server.Start({"--db", store.address}, dir + "/server.log", why)) << why;
    client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
    client->set_read_timeout(60);
  }
  std::string Profile(const std::string& name) {
    std::filesystem::create_directories(dir + "/" + name);
    return dir + "/" + name;
  }
  leaguetest::LeagueProcess server;
  std::unique_ptr<httplib::Client> client;
};

TEST_P(LeagueGames, TwoGamesFightEachOthersGhostsThroughTheLeagueAndTheirRatingsMove) {
  const std::string ann = Profile("ann"), bob = Profile("bob");
  const std::string league = "--league " + Url(server.port());

  // Ann comes first: no one has a ghost yet, so she meets the simulated opponent; her match,
  // played again by the league, leaves her ghost and rates nobody.
  Played first = Play(ann, league, kMatchSeconds, "", "Ann");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.Stored("LeagueGhost"), "(none)");
  ASSERT_EQ(Uploads(server, 201), 1) << server.Log();
  const std::string annId = ProfileString(ann + "/profile.db", "LeaguePlayer");
  EXPECT_TRUE(PlayerOf(*client, annId).contains("ghost"));

  // Bob, a stronger fighter than a fresh profile's, fights Ann's ghost: the league rates them
  // both, and fields Bob's ghost at the levels his profile gave his match.
  const std::string levels = "0 store set PlayerHealthLevel int 4\n0 store set PlayerPowerLevel int 2\n";
  Played second = Play(bob, league, kMatchSeconds, levels, "Bob");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.Stored("OpponentName"), "Ann");
  ASSERT_EQ(Uploads(server, 201), 2) << server.Log();
  const std::string bobId = ProfileString(bob + "/profile.db", "LeaguePlayer");
  const json annAfter1 = PlayerOf(*client, annId), bobAfter1 = PlayerOf(*client, bobId);
  EXPECT_EQ(annAfter1.value("games", 0), 1);
  EXPECT_EQ(bobAfter1.value("games", 0), 1);
  const double bobMoved = bobAfter1["rating"]["rating"].get<double>() - 1500;
  EXPECT_NE(bobMoved, 0);
  EXPECT_NEAR(ProfileNumber(bob + "/profile.db", "LeagueRatingChange"), bobMoved, 0.01) << "the end panel's change";
  ASSERT_TRUE(bobAfter1.contains("ghost")) << bobAfter1;
  EXPECT_EQ(bobAfter1["ghost"].value("healthLevel", -1), 4);
  EXPECT_EQ(bobAfter1["ghost"].value("powerLevel", -1), 2);

  // Ann again (the stored address): now Bob's ghost, and both move again.
  Played third = Play(ann, "", kMatchSeconds, "", "Ann");
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(third.Stored("OpponentName"), "Bob");
  ASSERT_EQ(Uploads(server, 201), 3) << server.Log();
  const json annAfter2 = PlayerOf(*client, annId), bobAfter2 = PlayerOf(*client, bobId);
  EXPECT_EQ(annAfter2.value("games", 0), 2);
  EXPECT_EQ(bobAfter2.value("games", 0), 2);
  const double annMoved = annAfter2["rating"]["rating"].get<double>() - annAfter1["rating"]["rating"].get<double>();
  EXPECT_NE(annMoved, 0);
  EXPECT_NE(bobAfter2["rating"]["rating"], bobAfter1["rating"]["rating"]);
  EXPECT_NEAR(ProfileNumber(ann + "/profile.db", "LeagueRatingChange"), annMoved, 0.01);
  EXPECT_GE(ProfileInt(ann + "/profile.db", "LeagueRank"), 1) << "the settings panel's rank";
  EXPECT_EQ(Uploads(server), 3) << "each match sent once";
}

// A port on the loopback where nothing listens: a league that is offline.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

TEST_P(LeagueGames, AMatchPlayedOfflineIsSentLaterAndTheSameMatchForgedIsRefused) {
  const std::string cara = Profile("cara");
  Played offline = Play(cara, "--league " + Url(ClosedPort()), kMatchSeconds, "", "Cara");
  ASSERT_EQ(offline.status, 0) << offline.err;
  const json upload = json::parse(ProfileString(cara + "/profile.db", "LeagueUpload.0"), nullptr, false);
  ASSERT_TRUE(upload.is_object()) << "the match waits in the profile";
  EXPECT_TRUE(upload["opponent"].is_null()) << "the simulated opponent";

  // Cara registers; her match with its result changed is refused, stores nothing.
  const Registered who = Register(*client, "Cara");
  struct Forgery {
    const char* what;
    std::function<void(json&)> change;
  } forgeries[] = {
      {"the winner", [](json& u) { u["result"]["won"] = !u["result"]["won"].get<bool>(); }},
      {"the damage", [](json& u) { u["result"]["damageDealt"] = u["result"]["damageDealt"].get<double>() + 25; }},
      {"the end", [](json& u) { u["result"]["endHash"] = "00000000"; }},
  };
  for (const Forgery& f : forgeries) {
    SCOPED_TRACE(f.what);
    json forged = upload;
    forged["player"] = who.id;
    f.change(forged);
    auto r = client->Post("/matches", {{"Authorization", "Bearer " + who.secret}}, forged.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 422) << r->body;
  }
  EXPECT_FALSE(PlayerOf(*client, who.id).contains("ghost")) << "nothing stored";

  // Online again, registered: the game's own upload is sent at its start and verified.
  Played online = Play(cara, "--league " + Url(server.port()), 1, who.Lines(), "Cara");
  ASSERT_EQ(online.status, 0) << online.err;
  EXPECT_EQ(Uploads(server, 201), 1) << server.Log();
  EXPECT_TRUE(PlayerOf(*client, who.id).contains("ghost"));
  EXPECT_EQ(ProfileString(cara + "/profile.db", "LeagueUpload.0"), "") << "answered, so gone";
}

INSTANTIATE_TEST_SUITE_P(Stores, LeagueGames, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

// The game as a process of its own, to be killed.
pid_t Spawn(const std::string& dir, const std::string& args) {
  std::vector<std::string> all = {DIALBRAWL_EXE, "--headless", "--script", dir + "/script.txt", "--profile",
                                  dir + "/profile.db", "--seconds", std::to_string(kMatchSeconds)};
  std::istringstream more(args);
  for (std::string a; more >> a;) all.push_back(a);
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, (dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

TEST(LeagueGame, AGameKilledWhileItsUploadIsInFlightLosesNothingAndSendsItAtTheNextStart) {
  const std::string dir = Folder("game_killed");
  leaguetest::LeagueProcess server;
  std::string why;
  ASSERT_TRUE(server.Start({"--db", dir + "/league.db"}, dir + "/server.log", why)) << why;
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(60);
  const Registered who = Register(c, "Dee");

  // A league that takes the upload and never answers: the game is killed while it waits.
  {
    FailingLeague hanging(FailingLeague::Fault::Hang);
    std::ofstream(dir + "/script.txt") << who.Lines() << VersusScript("Dee");
    const pid_t game = Spawn(dir, "--league " + Url(hanging.port()));
    ASSERT_GT(game, 0);
    // The search's request, then the upload's, once the match is queued.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (std::chrono::steady_clock::now() < deadline &&
           !(hanging.connections() >= 2 && ProfileInt(dir + "/profile.db", "LeagueUploadNext") == 1))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(game, SIGKILL);
    int status = 0;
    ::waitpid(game, &status, 0);
    ASSERT_GE(hanging.connections(), 2) << Read(dir + "/stderr.txt");
  }
  ASSERT_NE(ProfileString(dir + "/profile.db", "LeagueUpload.0"), "") << "queued before it was sent";

  Played next = Play(dir, "--league " + Url(server.port()), 1, who.Lines(), "Dee");
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(Uploads(server, 201), 1) << server.Log();
  EXPECT_EQ(ProfileString(dir + "/profile.db", "LeagueUpload.0"), "");
}

TEST(LeagueGame, AnUploadTheLeagueRefusesIsDroppedWithALogLineAndNeverSentAgain) {
  const std::string dir = Folder("game_refused_upload");
  leaguetest::LeagueProcess server;
  std::string why;
  ASSERT_TRUE(server.Start({"--db", dir + "/league.db"}, dir + "/server.log", why)) << why;
  httplib::Client c("127.0.0.1", server.port());
  c.set_read_timeout(60);
  // A profile whose secret the league does not know: its match's upload is refused (401).
  Registered who = Register(c, "Eve");
  who.secret = std::string(64, '0');
  Played p = Play(dir, "--league " + Url(server.port()), kMatchSeconds, who.Lines(), "Eve");
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(Uploads(server, 401), 1) << server.Log();
  EXPECT_NE(p.trace.find("refused (HTTP 401) and is dropped"), std::string::npos) << "a log line";
  EXPECT_EQ(ProfileString(dir + "/profile.db", "LeagueUpload.0"), "");

  Played again = Play(dir, "", 1, "", "Eve");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Uploads(server), 1) << "dropped, not sent again";
}

}  // namespace
