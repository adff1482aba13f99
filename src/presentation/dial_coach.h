// DialCoach: teaches a new player the dial. On their turn a short prompt by
// the dial says when to tap, until two of their taps have come with the needle
// well placed (closeness above 60, the blows that hit hardest); three lost
// matches in a row at stage 1 bring it back. The start panel carries a
// one-line hint for as long as the coaching lasts.
//
// Kept in keys of its own: "DialCoachGood" (well-timed taps so far, 0 to 2)
// and "DialCoachLosses" (lost matches in a row at stage 1).
#pragma once

#include <optional>
#include <vector>

#include "platform/events.h"
#include "platform/scene.h"

namespace Korvane {
class PlayerMeter;
}

class DialCoach : public pf::Component {
  PF_COMPONENT(DialCoach)
 public:
  static constexpr const char* kGoodKey = "DialCoachGood";
  static constexpr const char* kLossesKey = "DialCoachLosses";
  static constexpr int kGoodTapsToLearn = 2;
  static constexpr int kLossesToRelearn = 3;
  static constexpr float kWellTimed = 60;  // closeness above which the fighter picks its best blows

  // --- content ---
  pf::Ref<Korvane::PlayerMeter> meter;
  pf::Ref<pf::Object> prompt;  // by the dial, on the player's turn
  pf::Ref<pf::Object> hint;    // on the start panel; may be absent
  std::vector<pf::Ref<pf::Object>> covers;  // panels over the match (the pause, a message): the prompt hides under them

  void OnFirstFrame() override;
  void OnAfterFrame() override;

  bool Coaching();

 private:
  void OnTap(float closeness);
  void OnMatchEnd(bool won, int stage);
  pf::Subscription taps_, end_;
  std::optional<float> tapped_;  // the closeness of a tap the dial takes this frame
  std::optional<bool> ended_;    // the match ended this frame: won or lost
};
