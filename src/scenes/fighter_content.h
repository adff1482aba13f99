// The fighters' content: the animation controller every fighter shares, and
// the fighter objects with their bodies, effects, projectiles and shield.
#pragma once

#include <memory>
#include <string>

#include "platform/animation.h"
#include "platform/world.h"

namespace Korvane {
class Character;
}

namespace scenes {

// Idle variant lengths span the three hit timings: 2 s or more, 1 to 2 s, under 1 s.
inline constexpr float kIdleLengths[7] = {2.5f, 2.0f, 1.4f, 1.2f, 1.0f, 0.8f, 0.6f};

std::shared_ptr<pf::AnimatorController> FighterController();

// isPlayer: the person's fighter "Player" (tag "Player"), else the opponent "AI".
Korvane::Character& BuildFighter(pf::World& w, bool isPlayer, pf::Vec3 position, float yaw);

}  // namespace scenes
