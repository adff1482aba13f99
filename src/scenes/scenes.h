// The game's content: the scenes in build order, built from code.
#pragma once

#include <vector>

namespace pf {
class World;
}

namespace scenes {

struct Flags {
  bool dev = false;  // place the developer aids on the fighters
};

// Adds the main scene (build index 0, "Main") and "Multiplayer" to the world.
void Register(pf::World& world, Flags flags = {});

// What a scene's first build makes once a process and keeps (the fighters' and the audience's
// moves, the stands' meshes), in pieces that a start-up cut into short steps makes ahead, one a
// step. The build then finds them made and makes the same scene.
struct Preparation {
  const char* name;
  void (*make)();
};
const std::vector<Preparation>& Preparations();

}  // namespace scenes
