// The outside services the game calls, as small interfaces with local
// implementations: advertising, analytics, the rating prompt, the
// reachability check and opening a web address. Every callback arrives on the
// main thread, in the input step of a later frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pf {

class World;

// An advertisement was asked for, a rewarded video or an interstitial (told to world.events()).
struct AdShown {
  bool rewarded;
};

// Each service traces what it was asked here, once, before the front-end's own
// implementation runs: the trace is the same whichever front-end answers.
class AdService {
 public:
  using RewardedDone = std::function<void(bool completed, std::string advertiser)>;
  explicit AdService(World& world) : world_(world) {}
  virtual ~AdService() = default;
  virtual void Initialize() {}
  // Shows an interstitial if one is ready and returns at once.
  void ShowInterstitial();
  void ShowRewarded(RewardedDone done);

 protected:
  virtual void DoShowInterstitial() = 0;
  virtual void DoShowRewarded(RewardedDone done) = 0;

 private:
  World& world_;
};

class Analytics {
 public:
  explicit Analytics(World& world) : world_(world) {}
  virtual ~Analytics() = default;
  virtual void Initialize() {}
  // status: 0 undefined, 1 start, 2 complete
  void Progression(int status, std::string_view name);
  void Design(std::string_view name);

 protected:
  virtual void DoProgression(int status, std::string_view name) = 0;
  virtual void DoDesign(std::string_view name) = 0;

 private:
  World& world_;
};

class RatingPrompt {
 public:
  explicit RatingPrompt(World& world) : world_(world) {}
  virtual ~RatingPrompt() = default;
  void ForceShow();

 protected:
  virtual void DoForceShow() = 0;

 private:
  World& world_;
};

// Traces nothing: what it answers reaches the game through its listeners.
class Reachability {
 public:
  using Listener = std::function<void(bool online)>;
  virtual ~Reachability() = default;
  virtual int AddListener(Listener listener) = 0;
  virtual void RemoveListener(int id) = 0;
  virtual void Check() = 0;
};

class WebOpener {
 public:
  explicit WebOpener(World& world) : world_(world) {}
  virtual ~WebOpener() = default;
  void Open(std::string_view url);

 protected:
  virtual void DoOpen(std::string_view url) = 0;

 private:
  World& world_;
};

// The versus league, when one is set. Its calls to the network run off the frame; what they
// bring is taken on a later frame. Null (no league): versus is the simulated search.
class League {
 public:
  enum class Answer { Waiting, Found, None };
  virtual ~League() = default;
  // Starts asking for an opponent, registering the player first if the profile has none.
  virtual void AskOpponent() = 0;
  // The answer so far; Found fills `ghost` with the league's JSON of it. Each answer is taken once.
  // `lastCall`: the search's wait of `waitSeconds` is over. A headless run's clock is not the
  // wall's, so there the league is given that wait in real time before it is given up on.
  virtual Answer TakeOpponent(std::string& ghost, bool lastCall = false, double waitSeconds = 0) = 0;
  // A versus match ended: its upload (the body of POST /matches) is queued and sent when it can be.
  virtual void MatchEnded(const std::string& upload) = 0;
  // The search is over and its versus match loads next: the league may keep it to be played again.
  virtual void VersusStarting() {}
  // The run is over (a headless one, whose clock outruns the league): what is in flight is
  // waited for, by its own time-outs, and its answer taken.
  virtual void Settle() {}
};

struct Services {
  std::unique_ptr<AdService> ads;
  std::unique_ptr<Analytics> analytics;
  std::unique_ptr<RatingPrompt> rating;
  std::unique_ptr<Reachability> reachability;
  std::unique_ptr<WebOpener> web;
  std::unique_ptr<League> league;  // null: no league
};

// How the local advertising service ends the rewarded videos it is asked for.
enum class RewardedOutcome { Complete, Skip, None };

// Local implementations: they answer on the frame after a request. Front-ends replace what they show for real.
std::unique_ptr<AdService> MakeLocalAds(World& world);
std::unique_ptr<Analytics> MakeLocalAnalytics(World& world);
std::unique_ptr<RatingPrompt> MakeLocalRating(World& world);
std::unique_ptr<Reachability> MakeLocalReachability(World& world);
std::unique_ptr<WebOpener> MakeLocalWeb(World& world);

// Settings of the local implementations (the headless runner's script uses these).
void SetLocalRewardedOutcome(AdService& ads, RewardedOutcome outcome);
void SetLocalOnline(Reachability& reachability, bool online);

}  // namespace pf
