// The life around the fight: the audience of the arena, the fighters'
// ragdolls, and the developer aids that only a developer flag places.
#pragma once

#include "platform/world.h"

namespace Korvane {
class Character;
}

namespace scenes {

// The audience's moves, made once a process: made ahead where start-up is cut into steps.
void PrepareAudience();
// Crowd members, prisoners, skeleton spectators, the skull umpire and the props, under `arena`.
void BuildAudience(pf::World& w, pf::Object& arena);
// One ragdoll per fighter, each a top-level object, wired to the fighter.
void BuildRagdolls(pf::World& w, Korvane::Character& player, Korvane::Character& enemy);
// The developer aids on the fighters (the command line's --dev).
void PlaceDeveloperAids(pf::World& w, Korvane::Character& player, Korvane::Character& enemy);

}  // namespace scenes
