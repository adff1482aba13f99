/*
 * Builds a world object carrying one particle component, copies each field of the look onto it,
 * and deactivates the object before handing back a reference.
 */
#include "scenes/effects.h"

namespace scenes {

pf::Object& InactiveEffect(pf::World& w, pf::Object* parent, std::string name, const EffectLook& look) {
  pf::Object& o = w.CreateObject(std::move(name), parent);
  auto& p = o.AddComponent<pf::ParticleEffect>();
  p.kind = look.kind;
  p.color = look.color;
  p.color2 = look.color2;
  p.count = look.count;
  p.size = look.size;
  p.lifetime = look.lifetime;
  p.radius = look.radius;
  p.loop = look.loop;
  o.SetActive(false);
  return o;
}

}  // namespace scenes
