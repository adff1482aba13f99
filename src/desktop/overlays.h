// What the desktop's own services show over the game: the rewarded video card
// with its countdown, the interstitial, the rating dialog, and a notice about the
// profile (a player who started the game from an icon never reads its log). Plain logic and
// draw items in canvas pixels; the UI renderer draws them, taps reach them first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/language.h"
#include "platform/ui.h"
#include "render/draw_item.h"

namespace pf {
class World;
}
namespace runner {
struct ScriptCommand;
class ReplayRecorder;
}  // namespace runner

namespace desktop {

class Overlays {
 public:
  enum class Kind { None, Rewarded, Interstitial, Rating, Notice };
  enum class RatingChoice { Rate, Later, Never };

  static constexpr float kRewardedSeconds = 5;

  // A rewarded video ends with `done(true)` only when it ran to its end and was closed then.
  void ShowRewarded(std::function<void(bool completed)> done);
  void ShowInterstitial();
  void ShowRating(std::function<void(RatingChoice)> choice);
  // Words for the player, closed with its OK button (or Escape).
  void ShowNotice(std::string text);

  bool active() const { return !queue_.empty(); }
  Kind kind() const { return queue_.empty() ? Kind::None : queue_.front().kind; }
  // Real seconds, so the card counts down also while the game is paused.
  void Advance(float seconds);
  // A tap on the canvas; true when an overlay took it (every tap does while one is shown).
  bool Tap(float cx, float cy);
  // Escape or the gamepad's B: closes what is shown, as its close button would.
  void Back();
  std::vector<render::DrawItem> Items() const;
  float remaining() const;

  // The replay that keeps the outcomes the overlays hand to the game (how a video ended, the
  // rating's choice), stamped with the world's frame; the services built on them record there.
  void SetRecorder(runner::ReplayRecorder* recorder, const pf::World* world) {
    recorder_ = recorder;
    world_ = world;
  }
  void RecordOutcome(const runner::ScriptCommand& c) const;
  // The language the overlays' own words are said in (null: English).
  void SetLanguage(const pf::Language* language) { language_ = language; }

 private:
  struct Entry {
    Kind kind = Kind::None;
    float elapsed = 0;
    std::function<void(bool)> rewardedDone;
    std::function<void(RatingChoice)> ratingChoice;
    std::string text;
  };
  void Close(bool completed);
  void Choose(RatingChoice c);
  std::vector<Entry> queue_;
  runner::ReplayRecorder* recorder_ = nullptr;
  const pf::World* world_ = nullptr;
  const pf::Language* language_ = nullptr;
};

// Button rectangles of the overlays, shared by drawing and tapping.
pf::UIRect::Rect OverlayCloseRect();
pf::UIRect::Rect RatingButtonRect(int index);  // 0 rate, 1 later, 2 never
pf::UIRect::Rect NoticeOkRect();

}  // namespace desktop
