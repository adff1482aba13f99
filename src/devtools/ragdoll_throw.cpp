#include "devtools/ragdoll_throw.h"

#include <limits>
#include <vector>

#include "fighters/character.h"
#include "platform/physics.h"
#include "platform/world.h"
#include "presentation/ambience.h"

const pf::HandlerTable* RagdollThrow::Handlers() const {
  return pf::RegisteredTable<RagdollThrow>([] {
    pf::HandlerTable t;
    t.Add("Throw", &RagdollThrow::Throw);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(RagdollThrow);

void RagdollThrow::OnFrame() {
  if (world().input().GetKeyDown(key)) Throw();
}

namespace {
pf::Vec3 CentreOf(const pf::Object& o) {
  if (auto* c = o.GetComponent<pf::Collider>()) return c->bounds().center;
  return o.transform().position();
}
}  // namespace

void RagdollThrow::Throw() {
  if (!ragdoll || !object().activeInHierarchy()) return;
  pf::Object& fighter = object();

  // The swap takes the fighter's first child for the body, and a fighter keeps every
  // body it can wear as a child: bring the one it wears to the front.
  if (auto* c = fighter.GetComponent<Korvane::Character>()) {
    int worn = c->ActiveBodyIndex();
    pf::Object* body = worn >= 0 ? c->levelBodies[static_cast<size_t>(worn)].Get() : nullptr;
    if (body && body->parent() == &fighter) {
      std::vector<pf::Object*> before;
      for (pf::Object* child : fighter.children()) {
        if (child == body) break;
        before.push_back(child);
      }
      for (pf::Object* child : before) {
        child->SetParent(nullptr, false);
        child->SetParent(&fighter, false);
      }
    }
  }

  // Aim at the nearest crowd member: a lob that arrives after flightTime under gravity.
  pf::Vec3 from = CentreOf(fighter);
  pf::Vec3 to = from - fighter.transform().forward() * 6 + pf::Vec3{0, 1, 0};
  float best = std::numeric_limits<float>::max();
  for (Korvane::Crowd* member : world().FindObjectsOfType<Korvane::Crowd>()) {
    pf::Vec3 at = CentreOf(member->object());
    float d = pf::Distance(from, at);
    if (d < best) {
      best = d;
      to = at;
    }
  }
  float t = flightTime > 0.05f ? flightTime : 0.05f;
  pf::Vec3 velocity = (to - from) / t - world().physics().gravity * (0.5f * t);
  // Every part gets the same impulse, so the whole body flies at this velocity.
  auto* part = ragdoll->object().GetComponentInChildren<pf::Rigidbody>(true);
  float mass = part ? part->mass : 1;
  float force = ragdoll->hitForce != 0 ? ragdoll->hitForce : 1;
  ragdoll->SetRagdoll(fighter.transform(), velocity * (mass / force));
}
