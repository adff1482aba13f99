// The native game's league: registering, asking for a ghost and sending the queued uploads,
// each on a thread of its own over cpp-httplib; the profile is written only on the main thread.
#include "league/net.h"

#include <chrono>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <httplib.h>

#include "league/client.h"
#include "league/versus_record.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/world.h"

namespace league {

namespace {

using nlohmann::json;

// The league's address cut into what the client connects to and the path its requests go under.
struct Address {
  std::string origin, base;
};

Address Split(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  Address a{url.substr(0, path), path == std::string::npos ? "" : url.substr(path)};
  while (!a.base.empty() && a.base.back() == '/') a.base.pop_back();
  return a;
}

std::unique_ptr<httplib::Client> Connect(const Address& a) {
  auto http = std::make_unique<httplib::Client>(a.origin);
  http->set_connection_timeout(kConnectSeconds);
  http->set_read_timeout(kAnswerSeconds);
  http->set_write_timeout(kAnswerSeconds);
  return http;
}

httplib::Headers Bearer(const std::string& secret) { return {{"Authorization", "Bearer " + secret}}; }

// What a search's request brings back to the main thread.
struct Asking {
  std::mutex m;
  std::condition_variable answered;
  bool done = false;
  bool found = false;
  std::string ghost;
  std::string player, secret;  // a registration made on the way, to be kept in the profile
};

class NetworkLeague : public pf::League {
 public:
  NetworkLeague(pf::World& world, std::string address, bool headless)
      : world_(world), address_(Split(address)), headless_(headless),
        versus_(world, [this](json upload) { Queue(upload); }), rating_(world) {}

  // Requests in flight end by their own time-outs, on threads that hold what they fill.
  ~NetworkLeague() override { closing_ = true; }

  // A headless run's uploads in flight, and the rank asked after them, are waited for and
  // taken: its frames outrun the league. Whatever is not answered stays queued.
  void Settle() override {
    for (int round = 0; round <= kMaxQueuedUploads + 1; ++round) {
      std::shared_ptr<Sending> s = sending_ ? sending_ : asking_rank_;
      if (!s) return;
      {
        std::unique_lock<std::mutex> lock(s->m);
        s->answered.wait_for(lock, std::chrono::seconds(kConnectSeconds + 2 * kAnswerSeconds), [&] { return s->done; });
        if (!s->done) return;
      }
      if (s == sending_) Sent(*s);
      else RankTaken(*s);
    }
  }

  void AskOpponent() override {
    Keep();
    pf::Store& store = world_.store();
    auto asking = std::make_shared<Asking>();
    asking_ = asking;
    // A search given up on while it was registering may register yet: this one does not
    // register a second time (it meets the simulated opponent), the next keeps the first.
    const bool mayRegister = !givenUp_;
    // No thread to be had (the system's limit): this search is the simulated one.
    try {
      std::thread([asking, address = address_, player = store.GetString(kPlayerKey), mayRegister,
                   secret = store.GetString(kSecretKey), name = LeagueName(store.GetString("UserName"))]() mutable {
        auto http = Connect(address);
        std::string newPlayer, newSecret;
        if ((player.empty() || secret.empty()) && mayRegister) {
          httplib::Result r = http->Post((address.base + "/players").c_str(), json{{"name", name}}.dump(), "application/json");
          json body = r && r->status == 201 ? json::parse(r->body, nullptr, false) : json();
          if (body.is_object() && body.contains("player") && body["player"].is_string() && body.contains("secret") &&
              body["secret"].is_string()) {
            newPlayer = player = body["player"].get<std::string>();
            newSecret = secret = body["secret"].get<std::string>();
          }
        }
        json ghost;
        if (!player.empty() && !secret.empty()) {
          httplib::Result r = http->Get((address.base + "/opponent?player=" + httplib::detail::encode_query_param(player)).c_str(),
                                        Bearer(secret));
          if (r && r->status == 200) ghost = json::parse(r->body, nullptr, false);
        }
        std::lock_guard<std::mutex> lock(asking->m);
        asking->player = newPlayer;
        asking->secret = newSecret;
        asking->found = GhostIsWhole(ghost);
        if (asking->found) asking->ghost = ghost.dump();
        asking->done = true;
        asking->answered.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      asking->done = true;
    }
  }

  Answer TakeOpponent(std::string& ghost, bool lastCall, double waitSeconds) override {
    // Held here too: the asking may be let go below while its lock is held.
    const std::shared_ptr<Asking> a = asking_;
    if (!a) return Answer::None;
    std::unique_lock<std::mutex> lock(a->m);
    if (lastCall && headless_) a->answered.wait_for(lock, std::chrono::duration<double>(waitSeconds), [&] { return a->done; });
    if (!a->done) {
      if (!lastCall) return Answer::Waiting;
      // Given up on; its thread ends by its own time-outs, and a registration it makes is kept.
      if (!givenUp_) givenUp_ = a;
      asking_.reset();
      return Answer::None;
    }
    KeepRegistration(*a);
    const bool found = a->found;
    if (found) ghost = a->ghost;
    asking_.reset();
    return found ? Answer::Found : Answer::None;
  }

  void MatchEnded(const std::string& upload) override {
    json body = json::parse(upload, nullptr, false);
    if (body.is_object()) Queue(body);
  }

  void VersusStarting() override { versus_.Arm(); }

  // Sends the oldest upload waiting, on a thread; its answer is taken on a later frame, then
  // the next is sent. Nothing is sent before the player is registered (the search does that).
  void SendNext() {
    Keep();
    pf::Store& store = world_.store();
    const std::string player = store.GetString(kPlayerKey), secret = store.GetString(kSecretKey);
    if (closing_ || sending_ || retrying_ || player.empty() || secret.empty()) return;
    auto s = std::make_shared<Sending>();
    if (!OldestUpload(store, s->number, s->body)) return;
    try {
      std::thread([s, address = address_, secret, text = WithPlayer(s->body, player)] {
        auto http = Connect(address);
        httplib::Result r = http->Post((address.base + "/matches").c_str(), Bearer(secret), text, "application/json");
        std::lock_guard<std::mutex> lock(s->m);
        s->status = r ? r->status : 0;
        if (r) s->answer = r->body;
        s->done = true;
        s->answered.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      return;  // no thread to be had: sent at a later try
    }
    sending_ = s;
    Await(&NetworkLeague::sending_, s, &NetworkLeague::Sent);
  }

 private:
  // A search given up on may still have registered the player: that is kept once it ends.
  void Keep() {
    const std::shared_ptr<Asking> a = givenUp_;
    if (!a) return;
    {
      std::lock_guard<std::mutex> lock(a->m);
      if (!a->done) return;
    }
    givenUp_.reset();
    KeepRegistration(*a);  // its thread is done with it
  }
  void KeepRegistration(Asking& a) {
    if (!a.player.empty()) {
      pf::Store::Transaction registered(world_.store());
      world_.store().SetString(kPlayerKey, a.player);
      world_.store().SetSecret(kSecretKey, a.secret);
      a.player.clear();
      a.secret.clear();
    }
    // Registered now, or before: what waits can go.
    SendNext();
  }

  // What one upload's request brings back to the main thread.
  struct Sending {
    std::mutex m;
    std::condition_variable answered;
    bool done = false;
    int number = 0;
    std::string body;
    int status = 0;
    std::string answer;
  };

  void Queue(const json& upload) {
    QueueUpload(world_.store(), world_.log(), upload);
    rating_.Queued(world_.store().GetInt(kQueueNextKey, 0) - 1);
    SendNext();
  }

  // Looks once a frame whether the request held in `slot` has its answer, then hands it to
  // `taken`; a request let go of in the meantime is not looked at again.
  void Await(std::shared_ptr<Sending> NetworkLeague::*slot, const std::shared_ptr<Sending>& s,
             void (NetworkLeague::*taken)(Sending&)) {
    world_.Post([this, slot, s, taken] {
      if (s != this->*slot) return;
      {
        std::lock_guard<std::mutex> lock(s->m);
        if (!s->done) return Await(slot, s, taken);
      }
      (this->*taken)(*s);
    });
  }

  void Sent(Sending& s) {
    sending_.reset();
    const Fate fate = Answered(world_.store(), world_.log(), s.number, s.status);
    if (fate == Fate::Kept) {
      // The league could not take it now (offline, busy, failing): tried again later.
      world_.log().Info("league: an upload is kept for later (" +
                        (s.status ? "HTTP " + std::to_string(s.status) : std::string("no answer")) + ")");
      retrying_ = true;
      world_.Post([this] {
        retrying_ = false;
        SendNext();
      }, kRetryFrames);
      return;
    }
    if (fate == Fate::Accepted) {
      rating_.Accepted(s.number, s.answer);
      AskRank();
    }
    SendNext();
  }

public:
  // The player's rank on the board, kept for the settings panel.
  void AskRank() {
    pf::Store& store = world_.store();
    const std::string player = store.GetString(kPlayerKey), secret = store.GetString(kSecretKey);
    if (closing_ || player.empty() || asking_rank_) return;
    auto r = std::make_shared<Sending>();
    try {
      std::thread([r, address = address_, player, secret] {
        auto http = Connect(address);
        httplib::Result a = http->Get(
            (address.base + "/leaderboard?player=" + httplib::detail::encode_query_param(player)).c_str(), Bearer(secret));
        std::lock_guard<std::mutex> lock(r->m);
        r->status = a ? a->status : 0;
        if (a) r->answer = a->body;
        r->done = true;
        r->answered.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      return;
    }
    asking_rank_ = r;
    Await(&NetworkLeague::asking_rank_, r, &NetworkLeague::RankTaken);
  }

 private:
  void RankTaken(Sending& r) {
    asking_rank_.reset();
    TakeRank(world_.store(), r.status, r.answer);
  }

  // Frames before an upload the league could not take is tried again (about half a minute in a window).
  static constexpr int kRetryFrames = 1800;

  pf::World& world_;
  Address address_;
  bool headless_;
  std::shared_ptr<Asking> asking_;
  std::shared_ptr<Asking> givenUp_;  // the first search given up on while still asking
  VersusRecorder versus_;
  std::shared_ptr<Sending> sending_;
  std::shared_ptr<Sending> asking_rank_;
  bool retrying_ = false;
  bool closing_ = false;
  RatingShown rating_;
};

}  // namespace

bool AttachLeague(pf::World& world, const std::string& given, bool headless, std::string& why) {
  pf::Store& store = world.store();
  if (given == "none") {
    if (!store.GetString(kLeagueAddressKey).empty()) store.SetString(kLeagueAddressKey, "");
  } else if (!given.empty()) {
    if (!LeagueAddressAllowed(given, why)) return false;
    if (store.GetString(kLeagueAddressKey) != given) store.SetString(kLeagueAddressKey, given);
  }
  const std::string address = store.GetString(kLeagueAddressKey);
  if (address.empty()) return true;
  if (std::string refused; !LeagueAddressAllowed(address, refused)) {
    world.log().Warning("league: the profile's league address is not used: " + refused);
    return true;
  }
  auto league = std::make_unique<NetworkLeague>(world, address, headless);
  NetworkLeague* attached = league.get();
  world.services().league = std::move(league);
  // A headless run sends what its profile holds queued before its first frame: nothing of it
  // is interactive, and its clock would outrun an answer taken on a later frame.
  const std::string player = store.GetString(kPlayerKey), secret = store.GetString(kSecretKey);
  if (headless && QueuedUploads(store) > 0 && !player.empty() && !secret.empty()) {
    const Address a = Split(address);
    auto http = Connect(a);
    const SendReport sent = SendQueued(store, world.log(), [&](const std::string& body) {
      httplib::Result r = http->Post((a.base + "/matches").c_str(), Bearer(secret), WithPlayer(body, player), "application/json");
      return r ? r->status : 0;
    });
    world.log().Info("league: " + std::to_string(sent.accepted) + " uploads accepted, " + std::to_string(sent.refused) +
                     " refused, " + std::to_string(sent.kept) + " kept for later");
    return true;
  }
  // A window sends what waits from its first frame on, off the frame, and asks the rank.
  if (!headless) {
    attached->SendNext();
    attached->AskRank();
  }
  return true;
}

}  // namespace league
