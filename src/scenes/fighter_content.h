// The fighters' content: the animation controller every fighter shares, and
// the fighter objects with their bodies, effects, projectiles and shield.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/world.h"

namespace Korvane {
class Character;
}
namespace content {
struct FighterDef;
}

namespace scenes {

// Idle variant lengths span the three hit timings: 2 s or more, 1 to 2 s, under 1 s.
inline constexpr float kIdleLengths[7] = {2.5f, 2.0f, 1.4f, 1.2f, 1.0f, 0.8f, 0.6f};

// The controller of a fighter wearing `row`'s body, keying the body roots of the roster's `bodies`.
std::shared_ptr<pf::AnimatorController> FighterController(const content::FighterDef& row,
                                                          const std::vector<std::string>& bodies);
// The built-in roster's first character's: made ahead by a start-up cut into short steps.
std::shared_ptr<pf::AnimatorController> FighterController();
// The attack clips a character's row may name.
const std::vector<std::string>& AttackClipNames();

// isPlayer: the person's fighter "Player" (tag "Player"), else the opponent "AI".
Korvane::Character& BuildFighter(pf::World& w, bool isPlayer, pf::Vec3 position, float yaw);

}  // namespace scenes
