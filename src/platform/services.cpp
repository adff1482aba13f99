// The services' traced calls, and the local implementations the headless runner and the tests use.
#include "platform/services.h"

#include <map>

#include "platform/world.h"

namespace pf {

// The event goes out before the implementation is asked, so listeners hear of the request even
// when nothing is displayed, as with LocalAds.
void AdService::ShowInterstitial() {
  // Asking first spares building the fields when no trace is wanted.
  if (world_.trace().wanted()) world_.trace().Emit("ad", {{"type", "interstitial"}});
  world_.events().Emit(AdShown{false});
  DoShowInterstitial();
}

void AdService::ShowRewarded(RewardedDone done) {
  if (world_.trace().wanted()) world_.trace().Emit("ad", {{"type", "rewarded"}});
  // True marks a rewarded ad. It says nothing about completion, which is reported through the
  // callback alone.
  world_.events().Emit(AdShown{true});
  DoShowRewarded(std::move(done));
}

void Analytics::Progression(int status, std::string_view name) {
  if (world_.trace().wanted())
    world_.trace().Emit("analytics", {{"event", "progression"}, {"status", status}, {"name", name}});
  DoProgression(status, name);
}

void Analytics::Design(std::string_view name) {
  if (world_.trace().wanted()) world_.trace().Emit("analytics", {{"event", "design"}, {"name", name}});
  DoDesign(name);
}

void RatingPrompt::ForceShow() {
  if (world_.trace().wanted()) world_.trace().Emit("rating", Trace::Fields::object());
  DoForceShow();
}

void WebOpener::Open(std::string_view url) {
  if (world_.trace().wanted()) world_.trace().Emit("url", {{"value", url}});
  DoOpen(url);
}

namespace {

class LocalAds : public AdService {
 public:
  explicit LocalAds(World& w) : AdService(w), world_(w) {}
  RewardedOutcome outcome = RewardedOutcome::Complete;

 protected:
  void DoShowInterstitial() override {}
  void DoShowRewarded(RewardedDone done) override {
    // With None the callback is dropped, which lets a caller be tried against an ad that never
    // answers.
    if (outcome == RewardedOutcome::None || !done) return;
    // Fixed when the ad is requested, so changing the outcome afterwards affects only later ads.
    bool completed = outcome == RewardedOutcome::Complete;
    // Posted rather than called here, so the caller's own code after ShowRewarded does not find
    // the callback already run inside it.
    world_.Post([done = std::move(done), completed] { done(completed, "local"); });
  }

 private:
  World& world_;
};

// Sends nothing anywhere; the trace written by the base class is the visible result.
class LocalAnalytics : public Analytics {
 public:
  explicit LocalAnalytics(World& w) : Analytics(w) {}

 protected:
  void DoProgression(int, std::string_view) override {}
  void DoDesign(std::string_view) override {}
};

class LocalRating : public RatingPrompt {
 public:
  explicit LocalRating(World& w) : RatingPrompt(w) {}

 protected:
  void DoForceShow() override {}
};

class LocalReachability : public Reachability {
 public:
  explicit LocalReachability(World& w) : world_(w) {}
  // Ids count up from 1 and are not reused, so removing an old id cannot drop a newer listener.
  int AddListener(Listener l) override {
    listeners_[next_] = std::move(l);
    return next_++;
  }
  void RemoveListener(int id) override { listeners_.erase(id); }
  // The online state is captured now; a change made before the answer arrives shows up only in a
  // later check.
  void Check() override {
    // Answers on the next frame, to each listener still registered by then.
    world_.Post([this, online = online] {
      // Listeners may add or remove others while being called, so the loop walks a copy. The
      // lookup skips one removed by an earlier listener, and one added meanwhile waits for the
      // next check.
      auto copy = listeners_;
      for (auto& [id, l] : copy)
        if (listeners_.count(id)) l(online);
    });
  }
  bool online = true;

 private:
  World& world_;
  std::map<int, Listener> listeners_;
  int next_ = 1;
};

class LocalWeb : public WebOpener {
 public:
  explicit LocalWeb(World& w) : WebOpener(w) {}

 protected:
  void DoOpen(std::string_view) override {}
};

}  // namespace

// Callers get only the interface, as the local classes are private to this file; the two setters
// below reach their settings.
std::unique_ptr<AdService> MakeLocalAds(World& world) { return std::make_unique<LocalAds>(world); }
std::unique_ptr<Analytics> MakeLocalAnalytics(World& world) { return std::make_unique<LocalAnalytics>(world); }
std::unique_ptr<RatingPrompt> MakeLocalRating(World& world) { return std::make_unique<LocalRating>(world); }
std::unique_ptr<Reachability> MakeLocalReachability(World& world) {
  return std::make_unique<LocalReachability>(world);
}
std::unique_ptr<WebOpener> MakeLocalWeb(World& world) { return std::make_unique<LocalWeb>(world); }

// Does nothing for any other implementation, because the cast then yields null.
void SetLocalRewardedOutcome(AdService& ads, RewardedOutcome outcome) {
  if (auto* local = dynamic_cast<LocalAds*>(&ads)) local->outcome = outcome;
}

// Listeners are not told of the change until Check is called.
void SetLocalOnline(Reachability& reachability, bool online) {
  if (auto* local = dynamic_cast<LocalReachability*>(&reachability)) local->online = online;
}

}  // namespace pf
