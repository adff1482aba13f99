// The scene a front-end starts with, as a player names it: one reading of the
// scene argument for the command line, the window and the browser page.
#pragma once

#include <string>

namespace pf {
class World;
}

namespace runner {

// The build index of the scene named by `scene` (a name or a build index; empty: 0),
// or false with why in `error`. The world's scenes must be registered.
bool ResolveScene(const pf::World& world, const std::string& scene, int& index, std::string& error);

}  // namespace runner
