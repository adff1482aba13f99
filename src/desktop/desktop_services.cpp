// Desktop services. Their callbacks reach the game in the input step of a later
// frame, like every service's.
#include "desktop/desktop_services.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/world.h"
#include "runner/replay.h"

namespace desktop {

namespace {

class DesktopAds : public pf::AdService {
 public:
  DesktopAds(pf::World& w, Overlays& o) : AdService(w), world_(w), overlays_(o) {}

 protected:
  void DoShowInterstitial() override { overlays_.ShowInterstitial(); }
  void DoShowRewarded(RewardedDone done) override {
    pf::World* w = &world_;
    Overlays* o = &overlays_;
    overlays_.ShowRewarded([w, o, done = std::move(done)](bool completed) {
      runner::ScriptCommand ended;
      ended.kind = runner::ScriptCommand::Kind::AdEnded;
      ended.handler = completed ? "complete" : "skip";
      o->RecordOutcome(ended);
      if (done) w->Post([done, completed] { done(completed, "desktop"); });
    });
  }

 private:
  pf::World& world_;
  Overlays& overlays_;
};

class FileAnalytics : public pf::Analytics {
 public:
  FileAnalytics(pf::World& w, std::string path) : Analytics(w), world_(w), path_(std::move(path)) {}

 protected:
  void DoProgression(int status, std::string_view name) override { Append(status, "progression", name); }
  void DoDesign(std::string_view name) override { Append(-1, "design", name); }

 private:
  void Append(int status, std::string_view event, std::string_view name) {
    if (path_.empty()) return;
    // Opened per event: a crash or a kill loses nothing that was reported.
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (out) out << AnalyticsLine(now, status, event, name) << '\n';
    if (!out && !warned_) {
      warned_ = true;
      world_.log().Warning("analytics events cannot be written to " + path_);
    }
  }
  pf::World& world_;
  std::string path_;
  bool warned_ = false;
};

class DesktopRating : public pf::RatingPrompt {
 public:
  DesktopRating(pf::World& w, Overlays& o, std::string url)
      : RatingPrompt(w), world_(w), overlays_(o), url_(std::move(url)) {}

 protected:
  void DoForceShow() override {
    pf::World* w = &world_;
    Overlays* o = &overlays_;
    std::string url = url_;
    runner::RatingShown(*w);
    overlays_.ShowRating([w, o, url](Overlays::RatingChoice c) {
      runner::ScriptCommand chosen;
      chosen.kind = runner::ScriptCommand::Kind::Rating;
      chosen.handler = c == Overlays::RatingChoice::Never ? "never" : c == Overlays::RatingChoice::Rate ? "rate" : "later";
      chosen.args.push_back(pf::Value(url));
      o->RecordOutcome(chosen);
      runner::RatingChosen(*w, chosen.handler, url);
    });
  }

 private:
  pf::World& world_;
  Overlays& overlays_;
  std::string url_;
};

// Asks `probe` whether the machine is online; the answer reaches the listeners a frame later.
class ProbeReachability : public pf::Reachability {
 public:
  ProbeReachability(pf::World& w, runner::ReplayRecorder* r, std::function<bool()> probe)
      : world_(w), recorder_(r), probe_(std::move(probe)) {}
  int AddListener(Listener l) override {
    listeners_[next_] = std::move(l);
    return next_++;
  }
  void RemoveListener(int id) override { listeners_.erase(id); }
  void Check() override {
    bool online = probe_();
    // The replay keeps the answer in the frame it was asked, where a replay's "net" line sets it
    // before the game asks; only changes, from the headless default of online.
    if (recorder_ && online != recorded_) {
      recorded_ = online;
      runner::ScriptCommand net;
      net.kind = runner::ScriptCommand::Kind::Net;
      net.args.push_back(pf::Value(online));
      recorder_->Record(world_, net);
    }
    world_.Post([this, online] {
      auto copy = listeners_;
      for (auto& [id, l] : copy)
        if (listeners_.count(id)) l(online);
    });
  }

 private:
  pf::World& world_;
  runner::ReplayRecorder* recorder_;
  std::function<bool()> probe_;
  bool recorded_ = true;
  std::map<int, Listener> listeners_;
  int next_ = 1;
};

class DesktopWeb : public pf::WebOpener {
 public:
  explicit DesktopWeb(pf::World& w) : WebOpener(w), world_(w) {}

 protected:
  void DoOpen(std::string_view url) override {
    // SDL hands the address to the desktop's opener as an argument; no shell sees it.
    std::string u(url);
    if (SDL_OpenURL(u.c_str()) != 0) world_.log().Warning("the web page could not be opened: " + u);
  }

 private:
  pf::World& world_;
};

// Online means some interface other than loopback is up and running; no traffic is sent.
bool AnInterfaceIsUp() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a && !up; a = a->ifa_next)
    up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
  freeifaddrs(list);
  return up;
}

}  // namespace

std::string AnalyticsLine(double unixSeconds, int status, std::string_view event, std::string_view name) {
  nlohmann::ordered_json j;
  j["time"] = std::round(unixSeconds * 1000) / 1000;
  j["event"] = event;
  if (status >= 0) j["status"] = status == 0 ? "undefined" : status == 1 ? "start" : "complete";
  j["name"] = name;
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::unique_ptr<pf::AdService> MakeDesktopAds(pf::World& world, Overlays& overlays) {
  return std::make_unique<DesktopAds>(world, overlays);
}
std::unique_ptr<pf::Analytics> MakeFileAnalytics(pf::World& world, std::string path) {
  return std::make_unique<FileAnalytics>(world, std::move(path));
}
std::unique_ptr<pf::RatingPrompt> MakeDesktopRating(pf::World& world, Overlays& overlays, std::string storeUrl) {
  return std::make_unique<DesktopRating>(world, overlays, std::move(storeUrl));
}
std::unique_ptr<pf::Reachability> MakeInterfaceReachability(pf::World& world, runner::ReplayRecorder* recorder) {
  // The game asks every frame; listing the interfaces is a round trip to the kernel, so they are
  // listed at most once a second (a pulled cable shows within one).
  using Clock = std::chrono::steady_clock;
  return MakeProbeReachability(world, recorder, [asked = std::optional<Clock::time_point>(), up = false]() mutable {
    const Clock::time_point now = Clock::now();
    if (!asked || now - *asked >= std::chrono::seconds(1)) {
      up = AnInterfaceIsUp();
      asked = now;
    }
    return up;
  });
}
std::unique_ptr<pf::Reachability> MakeProbeReachability(pf::World& world, runner::ReplayRecorder* recorder,
                                                        std::function<bool()> probe) {
  return std::make_unique<ProbeReachability>(world, recorder, std::move(probe));
}
std::unique_ptr<pf::WebOpener> MakeDesktopWeb(pf::World& world) { return std::make_unique<DesktopWeb>(world); }

}  // namespace desktop
