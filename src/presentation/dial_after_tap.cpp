#include "presentation/dial_after_tap.h"

#include <algorithm>

#include "match/player_meter.h"
#include "platform/world.h"

PF_REGISTER_BEHAVIOUR(DialAfterTap);

void DialAfterTap::OnAfterFrame() {
  if (!meter) return;
  const float want = meter->IsClicked ? kFadedAlpha : 1;
  const float step = world().time().unscaledDeltaTime / kFadeSeconds;
  alpha_ = want < alpha_ ? std::max(want, alpha_ - step) : std::min(want, alpha_ + step);
  // A new turn's dial shows whole at once: the needle swings from its first frame.
  if (!meter->IsClicked) alpha_ = 1;
  for (const pf::Ref<pf::Image>& img : faded)
    if (img) img->color.a = alpha_;
}
