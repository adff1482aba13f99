// The game's content: the scenes in build order, built from code.
#pragma once

namespace pf {
class World;
}

namespace scenes {

struct Flags {
  bool dev = false;  // place the developer aids on the fighters
};

// Adds the main scene (build index 0, "Main") and "Multiplayer" to the world.
void Register(pf::World& world, Flags flags = {});

}  // namespace scenes
