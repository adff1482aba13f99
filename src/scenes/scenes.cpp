/*
 * Registers two scenes that share one arena builder and differ in its versus argument, and lists
 * the work that can be done ahead of the first build.
 */
#include "scenes/scenes.h"

#include "platform/world.h"
#include "scenes/arena_content.h"
#include "scenes/art.h"
#include "scenes/fighter_content.h"
#include "scenes/life_content.h"

namespace scenes {

void Register(pf::World& world, Flags flags) {
  // The flags are captured by value, because the builder runs after Register has returned.
  world.AddScene({"Main", [flags](pf::World& w) { BuildArenaScene(w, false, flags); }});
  world.AddScene({"Multiplayer", [flags](pf::World& w) { BuildArenaScene(w, true, flags); }});
}

const std::vector<Preparation>& Preparations() {
  static const std::vector<Preparation> pieces = {
      {"fighter moves", [] { FighterController(); }},
      {"audience moves", PrepareAudience},
      {"stands", art::PrepareScenery},
  };
  return pieces;
}

}  // namespace scenes
