// The page's league over the browser's fetch: registering, asking for a ghost, recording each
// versus match for the league to play again and sending the profile's queued uploads (kept in
// IndexedDB with the rest of the profile, so a closed tab loses none), then showing how the
// rating moved and the rank. Answers come between frames and are taken on a later frame.
#include "web/web_league.h"

#include <emscripten.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "league/client.h"
#include "league/versus_record.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/world.h"

// clang-format off
EM_JS(char*, dialbrawl_league_given, (), {
  var v = new URLSearchParams(location.search).get('league');
  return v === null ? 0 : allocateUTF8(v);
});
EM_JS(int, dialbrawl_league_online, (), { return navigator.onLine ? 1 : 0; });
// One request; its status (0: no answer, a time-out included) and body come back to
// dialbrawl_league_answer. No cookies: the secret is the only credential.
EM_JS(void, dialbrawl_league_fetch, (int id, const char* method, const char* url, const char* secret, const char* body,
                                     int seconds), {
  var init = {method: UTF8ToString(method), headers: {}, cache: 'no-store', credentials: 'omit'};
  var s = UTF8ToString(secret);
  if (s) init.headers['Authorization'] = 'Bearer ' + s;
  if (body) {
    init.body = UTF8ToString(body);
    init.headers['Content-Type'] = 'application/json';
  }
  if (typeof AbortController === 'function') {
    var abort = new AbortController();
    init.signal = abort.signal;
    setTimeout(function () { abort.abort(); }, seconds * 1000);
  }
  var answer = function (status, text) {
    Module.ccall('dialbrawl_league_answer', null, ['number', 'number', 'string'], [id, status, text]);
  };
  fetch(UTF8ToString(url), init)
    .then(function (r) { return r.text().then(function (t) { return [r.status, t]; }); })
    .then(function (a) { answer(a[0], a[1]); }, function () { answer(0, ""); });
});
// clang-format on

namespace {

struct Reply {
  bool done = false;
  int status = 0;
  std::string body;
};

// The requests in flight, by number; an answer waits here until the game takes it.
std::map<int, Reply> gReplies;
int gNextRequest = 1;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void dialbrawl_league_answer(int id, int status, const char* body) {
  auto it = gReplies.find(id);
  if (it == gReplies.end()) return;
  it->second = {true, status, body ? body : ""};
}

namespace web {

namespace {

using nlohmann::json;

// Seconds a request may take, connecting and answering together: the search waits 5 to 19 s
// of its own, and an upload not answered by then is tried again later.
constexpr int kRequestSeconds = 15;
// After an upload the league could not take now (no answer, 429, 5xx): the next try.
constexpr double kRetrySeconds = 30;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

int Fetch(const std::string& method, const std::string& url, const std::string& secret, const std::string* body) {
  const int id = gNextRequest++;
  gReplies[id] = {};
  dialbrawl_league_fetch(id, method.c_str(), url.c_str(), secret.c_str(), body ? body->c_str() : nullptr,
                         kRequestSeconds);
  return id;
}

// The answer to request `id` once it has come (and then forgotten); false while it has not.
bool Take(int id, Reply& reply) {
  auto it = gReplies.find(id);
  if (it == gReplies.end() || !it->second.done) return false;
  reply = std::move(it->second);
  gReplies.erase(it);
  return true;
}

class PageLeague : public pf::League {
 public:
  PageLeague(pf::World& world, std::string address)
      : world_(world), address_(std::move(address)), versus_(world, [this](json upload) { Queue(upload); }),
        rating_(world) {
    while (!address_.empty() && address_.back() == '/') address_.pop_back();
  }

  void AskOpponent() override {
    Tick();
    // A search closed before its end leaves its answer untaken: it is not this one's.
    if (opponent_) gReplies.erase(opponent_);
    opponent_ = 0;
    asking_ = true;
    if (!registering_) AskWhenRegistered();
  }

  Answer TakeOpponent(std::string& ghost, bool lastCall, double) override {
    Tick();
    if (!asking_) return Answer::None;
    Reply reply;
    if (opponent_ && Take(opponent_, reply)) {
      opponent_ = 0;
      asking_ = false;
      const json g = reply.status == 200 ? json::parse(reply.body, nullptr, false) : json();
      if (!league::GhostIsWhole(g)) return Answer::None;
      ghost = g.dump();
      return Answer::Found;
    }
    if (!lastCall) return Answer::Waiting;
    // Given up on: a late ghost is dropped; a late registration is still kept (Tick).
    if (opponent_) gReplies.erase(opponent_);
    opponent_ = 0;
    asking_ = false;
    return Answer::None;
  }

  void MatchEnded(const std::string& upload) override {
    const json body = json::parse(upload, nullptr, false);
    if (body.is_object()) Queue(body);
  }

  void VersusStarting() override { versus_.Arm(); }

  // The player's rank on the board, kept for the settings panel.
  void AskRank() {
    pf::Store& store = world_.store();
    const std::string player = store.GetString(league::kPlayerKey), secret = store.GetString(league::kSecretKey);
    if (player.empty() || rank_) return;
    rank_ = Fetch("GET", address_ + "/leaderboard?player=" + Encoded(player), secret, nullptr);
  }

  // Once a frame: a registration kept, the next queued upload sent, an upload's answer and the
  // rank taken.
  void Tick() {
    pf::Store& store = world_.store();
    Reply reply;
    if (registering_ && Take(registering_, reply)) {
      registering_ = 0;
      const json body = reply.status == 201 ? json::parse(reply.body, nullptr, false) : json();
      if (body.is_object() && body.contains("player") && body["player"].is_string() && body.contains("secret") &&
          body["secret"].is_string()) {
        pf::Store::Transaction registered(store);
        store.SetString(league::kPlayerKey, body["player"].get<std::string>());
        store.SetSecret(league::kSecretKey, body["secret"].get<std::string>());
        if (asking_) AskWhenRegistered();
      } else {
        asking_ = false;  // this search is the simulated one; the next asks again
      }
    }
    if (rank_ && Take(rank_, reply)) {
      rank_ = 0;
      league::TakeRank(store, reply.status, reply.body);
    }
    if (uploading_ && Take(uploading_, reply)) {
      uploading_ = 0;
      Answered(reply);
    }
    if (uploading_ || league::QueuedUploads(store) == 0 || Now() < nextUpload_) return;
    const std::string player = store.GetString(league::kPlayerKey), secret = store.GetString(league::kSecretKey);
    if (player.empty() || secret.empty() || !dialbrawl_league_online()) return;
    std::string body;
    if (!league::OldestUpload(store, sentNumber_, body)) return;
    body = league::WithPlayer(body, player);
    uploading_ = Fetch("POST", address_ + "/matches", secret, &body);
  }

 private:
  void AskWhenRegistered() {
    pf::Store& store = world_.store();
    const std::string player = store.GetString(league::kPlayerKey), secret = store.GetString(league::kSecretKey);
    if (player.empty() || secret.empty()) {
      if (registering_) return;
      const std::string name = json{{"name", league::LeagueName(store.GetString("UserName"))}}.dump();
      registering_ = Fetch("POST", address_ + "/players", "", &name);
      return;
    }
    opponent_ = Fetch("GET", address_ + "/opponent?player=" + Encoded(player), secret, nullptr);
  }

  void Queue(const json& upload) {
    league::QueueUpload(world_.store(), world_.log(), upload);
    rating_.Queued(world_.store().GetInt(league::kQueueNextKey, 0) - 1);
  }

  // The league's answer to the upload sent goes through the queue's own rules: accepted and
  // refused ones leave it (a refusal with a log line), the rest wait for a later try. An
  // accepted one of the match just played shows how the rating moved, and the rank is asked.
  void Answered(const Reply& reply) {
    const league::Fate fate = league::Answered(world_.store(), world_.log(), sentNumber_, reply.status);
    nextUpload_ = fate == league::Fate::Kept ? Now() + kRetrySeconds : 0;
    if (fate != league::Fate::Accepted) return;
    world_.log().Info("league: an upload was accepted");
    rating_.Accepted(sentNumber_, reply.body);
    AskRank();
  }

  static std::string Encoded(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
      else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
  }

  pf::World& world_;
  std::string address_;
  bool asking_ = false;
  int registering_ = 0, opponent_ = 0, uploading_ = 0, rank_ = 0;
  int sentNumber_ = 0;  // the queue's number of the upload in flight
  double nextUpload_ = 0;
  league::VersusRecorder versus_;
  league::RatingShown rating_;
};

void TickEachFrame(pf::World& world, PageLeague& league) {
  league.Tick();
  world.Post([&world, &league] { TickEachFrame(world, league); });
}

std::string Given() {
  char* v = dialbrawl_league_given();
  if (!v) return "";
  std::string s = v;
  std::free(v);
  return s;
}

}  // namespace

bool AttachLeague(pf::World& world, std::string& why) {
  pf::Store& store = world.store();
  const std::string given = Given();
  if (given == "none") {
    if (!store.GetString(league::kLeagueAddressKey).empty()) store.SetString(league::kLeagueAddressKey, "");
  } else if (!given.empty()) {
    if (!league::LeagueAddressAllowed(given, why)) return false;
    if (store.GetString(league::kLeagueAddressKey) != given) store.SetString(league::kLeagueAddressKey, given);
  }
  const std::string address = store.GetString(league::kLeagueAddressKey);
  if (address.empty()) return true;
  if (std::string refused; !league::LeagueAddressAllowed(address, refused)) {
    world.log().Warning("league: the profile's league address is not used: " + refused);
    return true;
  }
  auto page = std::make_unique<PageLeague>(world, address);
  PageLeague& league = *page;
  world.services().league = std::move(page);
  // From the start, as a window does: what waits is sent (by the first frame's tick) and the
  // rank asked.
  league.AskRank();
  world.Post([&world, &league] { TickEachFrame(world, league); });
  return true;
}

}  // namespace web
