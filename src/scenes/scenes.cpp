#include "scenes/scenes.h"

#include "platform/world.h"
#include "scenes/arena_content.h"

namespace scenes {

void Register(pf::World& world, Flags flags) {
  world.AddScene({"Main", [flags](pf::World& w) { BuildArenaScene(w, false, flags); }});
  world.AddScene({"Multiplayer", [flags](pf::World& w) { BuildArenaScene(w, true, flags); }});
}

}  // namespace scenes
