// How often the window draws: every display frame while something the player watches moves,
// every other one when only the menus' idle crowd does (30 a second on a 60 Hz display: half
// the work and battery in the menus, where nobody is timing a tap).
#pragma once

namespace pf {
class World;
}
namespace runner {
class MatchWatch;
}

namespace desktop {

// Display frames per drawn frame: 1 while an overlay is shown, in a match (from its start to
// its end) and outside one while a tween runs (a camera glide, a panel sliding in); 2 in the
// pause (the settings panel) and the idle menus. Fixed-step runs (--frames, --seconds) do not
// ask: they step as fast as they can.
int DisplayFramesPerDraw(pf::World& world, bool overlayShown, const runner::MatchWatch& match);

}  // namespace desktop
