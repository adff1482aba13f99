// The native game's league: registering, asking for a ghost and sending the queued uploads,
// each on a thread of its own over cpp-httplib; the profile is written only on the main thread.
#include "league/net.h"

#include <memory>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <httplib.h>

#include "league/client.h"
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

// A name the league takes: the game's own, or a stand-in while the player has none.
std::string LeagueName(const std::string& userName) {
  if (userName.empty()) return "Player";
  for (unsigned char c : userName)
    if (c < 0x20 || c == 0x7f) return "Player";
  return userName;
}

class NetworkLeague : public pf::League {
 public:
  NetworkLeague(pf::World& world, std::string address, bool headless)
      : world_(world), address_(Split(address)), headless_(headless) {}

  void AskOpponent() override {
    Keep();
    pf::Store& store = world_.store();
    auto asking = std::make_shared<Asking>();
    asking_ = asking;
    // No thread to be had (the system's limit): this search is the simulated one.
    try {
      std::thread([asking, address = address_, player = store.GetString(kPlayerKey),
                   secret = store.GetString(kSecretKey), name = LeagueName(store.GetString("UserName"))]() mutable {
        auto http = Connect(address);
        std::string newPlayer, newSecret;
        if (player.empty() || secret.empty()) {
          httplib::Result r = http->Post((address.base + "/players").c_str(), json{{"name", name}}.dump(), "application/json");
          json body = r && r->status == 201 ? json::parse(r->body, nullptr, false) : json();
          if (body.is_object() && body.contains("player") && body["player"].is_string() && body.contains("secret") &&
              body["secret"].is_string()) {
            newPlayer = player = body["player"].get<std::string>();
            newSecret = secret = body["secret"].get<std::string>();
          }
        }
        json ghost;
        if (!player.empty()) {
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
      if (lastCall) asking_.reset();  // given up on; its thread ends by its own time-outs
      return lastCall ? Answer::None : Answer::Waiting;
    }
    KeepRegistration(*a);
    const bool found = a->found;
    if (found) ghost = a->ghost;
    asking_.reset();
    return found ? Answer::Found : Answer::None;
  }

  void MatchEnded(const std::string& upload) override {
    json body = json::parse(upload, nullptr, false);
    if (!body.is_object()) return;
    QueueUpload(world_.store(), world_.log(), body);
  }

 private:
  // A search given up on may still have registered the player: that is kept when it ends.
  void Keep() {
    const std::shared_ptr<Asking> a = asking_;
    if (!a) return;
    std::lock_guard<std::mutex> lock(a->m);
    if (a->done) KeepRegistration(*a);
  }
  void KeepRegistration(Asking& a) {
    if (a.player.empty()) return;
    pf::Store::Transaction registered(world_.store());
    world_.store().SetString(kPlayerKey, a.player);
    world_.store().SetSecret(kSecretKey, a.secret);
    a.player.clear();
    a.secret.clear();
  }

  pf::World& world_;
  Address address_;
  bool headless_;
  std::shared_ptr<Asking> asking_;
};

}  // namespace

bool GhostIsWhole(const json& g) {
  if (!g.is_object()) return false;
  auto integer = [&](const char* k) { return g.contains(k) && g[k].is_number_integer(); };
  if (!g.contains("name") || !g["name"].is_string() || g["name"].get<std::string>().empty()) return false;
  if (!integer("character") || !integer("healthLevel") || !integer("powerLevel")) return false;
  if (!g.contains("closeness") || !g["closeness"].is_array() || g["closeness"].size() != 10) return false;
  for (const json& c : g["closeness"])
    if (!c.is_number_integer() || c.get<long long>() < 0) return false;
  return true;
}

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
  world.services().league = std::make_unique<NetworkLeague>(world, address, headless);
  // A headless run sends what its profile holds queued before its first frame: nothing of it
  // is interactive, and its clock would outrun an answer taken on a later frame.
  const std::string player = store.GetString(kPlayerKey), secret = store.GetString(kSecretKey);
  if (headless && QueuedUploads(store) > 0 && !player.empty() && !secret.empty()) {
    const Address a = Split(address);
    auto http = Connect(a);
    const SendReport sent = SendQueued(store, world.log(), [&](const std::string& body) {
      httplib::Result r = http->Post((a.base + "/matches").c_str(), Bearer(secret), body, "application/json");
      return r ? r->status : 0;
    });
    world.log().Info("league: " + std::to_string(sent.accepted) + " uploads accepted, " + std::to_string(sent.refused) +
                     " refused, " + std::to_string(sent.kept) + " kept for later");
  }
  return true;
}

}  // namespace league
