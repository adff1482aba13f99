// The audience, the ragdolls and the developer aids (to be filled in).
#include "scenes/life_content.h"

namespace scenes {

void BuildAudience(pf::World&, pf::Object&) {}
void BuildRagdolls(pf::World&, Korvane::Character&, Korvane::Character&) {}
void PlaceDeveloperAids(pf::World&, Korvane::Character&, Korvane::Character&) {}

}  // namespace scenes
