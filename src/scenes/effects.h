// Particle effect objects of the arena, made inactive: the game switches them on when they play.
#pragma once

#include <string>

#include "platform/render.h"
#include "platform/world.h"

namespace scenes {

struct EffectLook {
  pf::ParticleEffect::Kind kind = pf::ParticleEffect::Kind::Sparks;
  pf::Color color = pf::Color::White();
  pf::Color color2 = pf::Color::White();
  int count = 30;
  float size = 0.3f;
  float lifetime = 1;
  float radius = 1;
  bool loop = false;
};

pf::Object& InactiveEffect(pf::World& w, pf::Object* parent, std::string name, const EffectLook& look);

}  // namespace scenes
