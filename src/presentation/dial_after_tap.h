// DialAfterTap: once the player has tapped, the stopped dial fades back so that the blow it chose
// can be seen: it stood over the fighters' legs until the turn passed.
#pragma once

#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace Korvane {
class PlayerMeter;
}

class DialAfterTap : public pf::Component {
  PF_COMPONENT(DialAfterTap)
 public:
  static constexpr float kFadedAlpha = 0.25f;
  static constexpr float kFadeSeconds = 0.2f;

  // --- content ---
  pf::Ref<Korvane::PlayerMeter> meter;
  std::vector<pf::Ref<pf::Image>> faded;  // the dial and its needle

  void OnAfterFrame() override;

 private:
  float alpha_ = 1;
};
