// What the arena renderer's files (renderer3d*.cpp) share among themselves.
#pragma once

#include <GLES3/gl3.h>

#include "platform/math.h"

namespace render::arena {

inline pf::Color LerpColor(pf::Color a, pf::Color b, float t) {
  t = pf::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline void SetVec3(GLint location, pf::Color c) { glUniform3f(location, c.r, c.g, c.b); }

}  // namespace render::arena
