// The window's drawing pace (see pacing.h).
#include "desktop/pacing.h"

#include "platform/tween.h"
#include "platform/world.h"
#include "runner/match_watch.h"

namespace desktop {

int DisplayFramesPerDraw(pf::World& world, bool overlayShown, const runner::MatchWatch& match) {
  if (overlayShown) return 1;
  // The pause stops the game's clock: what tweens there is frozen with the rest.
  if (match.Paused()) return 2;
  if (match.InMatch()) return 1;
  return world.tweens().running() > 0 ? 1 : 2;
}

}  // namespace desktop
