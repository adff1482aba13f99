#include "platform/physics.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/world.h"

namespace pf {

bool Bounds::Intersects(const Bounds& o) const {
  Vec3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
  return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

Vec3 Bounds::ClosestPoint(Vec3 p) const {
  Vec3 lo = min(), hi = max();
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
}

namespace {
Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
// World-aligned extents of a rotated box.
Vec3 RotatedExtents(Quat q, Vec3 e) {
  return Abs(q * Vec3{e.x, 0, 0}) + Abs(q * Vec3{0, e.y, 0}) + Abs(q * Vec3{0, 0, e.z});
}
Vec3 LossyScale(const Transform& t) {
  Vec3 s = t.localScale();
  for (Transform* p = t.parent(); p; p = p->parent()) s = Scale(s, p->localScale());
  return Abs(s);
}
}  // namespace

Bounds BoxCollider::bounds() const {
  const Transform& t = transform();
  Vec3 half = Scale(size, LossyScale(t)) * 0.5f;
  return {t.TransformPoint(center), RotatedExtents(t.rotation(), half)};
}

Bounds SphereCollider::bounds() const {
  const Transform& t = transform();
  Vec3 s = LossyScale(t);
  float r = radius * std::max({s.x, s.y, s.z});
  return {t.TransformPoint(center), {r, r, r}};
}

Rigidbody* Collider::attachedRigidbody() const {
  for (Object* o = &object(); o; o = o->parent())
    if (auto* b = o->GetComponent<Rigidbody>()) return b;
  return nullptr;
}

void Collider::OnAttached() { world().physics().Register(this, true); }
void Collider::OnDetached() { world().physics().Register(this, false); }
void Rigidbody::OnAttached() { world().physics().Register(this, true); }
void Rigidbody::OnDetached() { world().physics().Register(this, false); }

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force:
      pendingForce_ += force;
      break;
    case ForceMode::Impulse:
      velocity += force / std::max(1e-4f, mass);
      break;
    case ForceMode::VelocityChange:
      velocity += force;
      break;
  }
}

void PhysicsWorld::Register(Collider* c, bool add) {
  // Attached and detached once each: a second entry would push a body out twice a step.
  assert((std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end()) == add &&
         "a collider registered twice, or unregistered without being registered");
  if (add) {
    c->contactId_ = nextContactId_++;
    colliders_.push_back(c);
  } else {
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
  }
}

void PhysicsWorld::Register(Rigidbody* b, bool add) {
  assert((std::find(bodies_.begin(), bodies_.end(), b) == bodies_.end()) == add &&
         "a body registered twice, or unregistered without being registered");
  if (add) {
    bodies_.push_back(b);
  } else {
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), b), bodies_.end());
  }
}

void PhysicsWorld::Advance(float deltaTime) {
  float fixed = world_.time().fixedDeltaTime;
  if (fixed <= 0) return;
  accumulator_ += deltaTime;
  // A long frame runs at most a few steps; the rest of the backlog is dropped.
  int budget = 8;
  while (accumulator_ + 1e-6f >= fixed && budget-- > 0) {
    accumulator_ -= fixed;
    Step(fixed);
  }
  if (budget <= 0) accumulator_ = 0;
}

void PhysicsWorld::Step(float dt) {
  assert(dt > 0);
  ++steps_;
  world_.RunPhysicsHooks();

  // Integrate free bodies, then keep them out of solid colliders that have no body.
  std::vector<Move>& moves = moves_;
  moves.clear();
  for (size_t i = 0; i < bodies_.size(); ++i) {
    Rigidbody* b = bodies_[i];
    if (!b->isActiveAndEnabled() || b->isKinematic) continue;
    if (b->useGravity) b->velocity += gravity * dt;
    b->velocity += b->pendingForce_ * (dt / std::max(1e-4f, b->mass));
    b->pendingForce_ = {};
    b->velocity *= std::max(0.0f, 1.0f - b->drag * dt);
    Transform& t = b->transform();
    Quat rot = t.rotation();
    if (Length(b->angularVelocity) > 0) rot = Quat::Euler(b->angularVelocity * dt) * rot;
    int depth = 0;
    for (Object* o = b->object().parent(); o; o = o->parent()) ++depth;
    moves.push_back({depth, b, t.position() + b->velocity * dt, rot});
  }
  // A body under another body (a ragdoll's limbs) moves by its own velocity alone:
  // place parents first, so that a child placed after them lands where it should.
  std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.depth < b.depth; });
  for (const Move& m : moves) {
    m.body->transform().SetPosition(m.position);
    m.body->transform().SetRotation(m.rotation);
  }
  // Only a collider with a body (its own or an ancestor's) is pushed out or
  // makes a contact, and a collider that takes part sits under active objects
  // only. With no body under an active object (the ragdolls wait switched off
  // until a knock-out), nothing can touch: the contacts of the last step end.
  bool anyBody = false;
  for (Rigidbody* b : bodies_) anyBody = anyBody || (b->object().activeInHierarchy() && !b->object().destroyed());
  if (!anyBody) {
    touching_.clear();
    return;
  }
  // The step's view of the colliders that take part: bounds and bodies found once.
  std::vector<Active>& active = active_;
  active.clear();
  for (Collider* c : colliders_)
    if (c->isActiveAndEnabled()) active.push_back({c, c->bounds(), c->attachedRigidbody() != nullptr});

  for (Rigidbody* b : bodies_) {
    if (!b->isActiveAndEnabled() || b->isKinematic) continue;
    auto* own = b->object().GetComponent<Collider>();
    if (!own || own->isTrigger || !own->isActiveAndEnabled()) continue;
    for (const Active& s : active) {
      if (s.c->isTrigger || s.hasBody) continue;
      Bounds a = own->bounds();
      const Bounds& w = s.b;
      if (!a.Intersects(w)) continue;
      // Push out along the axis of least overlap and stop motion into the surface.
      float ox = std::min(a.max().x - w.min().x, w.max().x - a.min().x);
      float oy = std::min(a.max().y - w.min().y, w.max().y - a.min().y);
      float oz = std::min(a.max().z - w.min().z, w.max().z - a.min().z);
      Vec3 push{};
      if (oy <= ox && oy <= oz) {
        push.y = a.center.y >= w.center.y ? oy : -oy;
        b->velocity.y = 0;
        b->velocity.x *= 0.8f;
        b->velocity.z *= 0.8f;
        b->angularVelocity *= 0.8f;
      } else if (ox <= oz) {
        push.x = a.center.x >= w.center.x ? ox : -ox;
        b->velocity.x = -b->velocity.x * 0.2f;
      } else {
        push.z = a.center.z >= w.center.z ? oz : -oz;
        b->velocity.z = -b->velocity.z * 0.2f;
      }
      b->transform().SetPosition(b->transform().position() + push);
    }
  }
  // Bodies may have moved: their bounds are taken again for the contacts.
  for (Active& a : active)
    if (a.hasBody) a.b = a.c->bounds();

  // Trigger contacts: an enter is reported once per pair of colliders, until the two
  // separate; a body with several colliders reports each one that enters.
  std::set<std::pair<uint64_t, uint64_t>> now;
  std::vector<std::pair<Collider*, Collider*>> enters;
  for (size_t i = 0; i < active.size(); ++i) {
    const Active& trig = active[i];
    if (!trig.c->isTrigger) continue;
    for (size_t j = 0; j < active.size(); ++j) {
      const Active& other = active[j];
      if (i == j || &other.c->object() == &trig.c->object()) continue;
      if (other.c->isTrigger && j < i) continue;  // two triggers: one report per pair
      if (!trig.hasBody && !other.hasBody) continue;
      if (!trig.b.Intersects(other.b)) continue;
      auto key = std::make_pair(trig.c->contactId_, other.c->contactId_);
      now.insert(key);
      if (!touching_.count(key)) enters.emplace_back(trig.c, other.c);
    }
  }
  touching_ = std::move(now);
  for (auto& [trig, other] : enters) {
    Ref<Collider> t(trig), o(other);
    for (size_t k = 0; t && o && k < trig->object().components().size(); ++k)
      trig->object().components()[k]->OnTriggerEnter(*o);
    for (size_t k = 0; t && o && k < other->object().components().size(); ++k)
      other->object().components()[k]->OnTriggerEnter(*t);
  }
}

}  // namespace pf
