// ShieldCoach: teaches the shield as the dial coach teaches the dial. On the opponent's turn the
// SHIELD button glows for exactly as long as a shield raised then would still be up when the
// blow lands; until the player's first blocked blow a line by the dial says so. A blocked blow
// shows a "BLOCKED" burst with its own sound.
//
// It reads the opponent's forecast of its next blow and changes nothing in the fight.
// Kept in a key of its own: "ShieldCoachLearnt" (1 once the player has blocked a blow).
#pragma once

#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/events.h"
#include "platform/scene.h"
#include "platform/ui.h"

class ShieldCoach : public pf::Component {
  PF_COMPONENT(ShieldCoach)
 public:
  static constexpr const char* kLearntKey = "ShieldCoachLearnt";
  // A raised shield stays up this long (the fighters' own rule); a blow that lands before it
  // drops is blocked.
  static constexpr float kShieldSeconds = 2;
  static constexpr float kBurstSeconds = 0.9f;

  // --- content ---
  pf::Ref<pf::Object> button;   // the HUD's shield button
  pf::Ref<pf::Image> glow;      // over the button, lit while a press would block
  pf::Ref<pf::Object> prompt;   // the coach's line; may be absent
  pf::Ref<pf::Object> blocked;  // the "BLOCKED" burst
  std::vector<pf::Ref<pf::Object>> covers;  // panels over the match: the prompt hides under them
  pf::Ref<pf::AudioSource> source;
  std::shared_ptr<pf::AudioClip> Blocked;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnAfterFrame() override;

  // Whether a shield raised now would be up when the opponent's next blow lands.
  bool WouldBlock() const;

 private:
  void OnBlocked();
  pf::Subscription hits_;
  float burstLeft_ = 0;
};
