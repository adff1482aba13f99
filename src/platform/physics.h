// Physics: box and sphere colliders, trigger volumes with enter contacts,
// closest point on bounds, rigid bodies with impulses and gravity, stepped at
// a fixed rate of game time.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/scene.h"

namespace pf {

class World;
class Rigidbody;

struct Bounds {
  Vec3 center{};
  Vec3 extents{};
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  bool Intersects(const Bounds& o) const;
  Vec3 ClosestPoint(Vec3 p) const;
};

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{};
  virtual Bounds bounds() const = 0;
  Vec3 ClosestPointOnBounds(Vec3 p) const { return bounds().ClosestPoint(p); }
  Rigidbody* attachedRigidbody() const;

 protected:
  void OnAttached() override;
  void OnDetached() override;

 private:
  friend class PhysicsWorld;
  uint64_t contactId_ = 0;  // names this collider in trigger contacts; never reused
};

class BoxCollider : public Collider {
  PF_COMPONENT(BoxCollider)
 public:
  PF_CLONABLE(BoxCollider)
  Vec3 size = Vec3::One();
  Bounds bounds() const override;
};

class SphereCollider : public Collider {
  PF_COMPONENT(SphereCollider)
 public:
  PF_CLONABLE(SphereCollider)
  float radius = 0.5f;
  Bounds bounds() const override;
};

class Rigidbody : public Component {
  PF_COMPONENT(Rigidbody)
 public:
  PF_CLONABLE(Rigidbody)
  enum class ForceMode { Force, Impulse, VelocityChange };
  float mass = 1;
  float drag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  Vec3 velocity{};
  Vec3 angularVelocity{};  // degrees per second

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);

 protected:
  void OnAttached() override;
  void OnDetached() override;

 private:
  friend class PhysicsWorld;
  Vec3 pendingForce_{};
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(World& world) : world_(world) {}
  Vec3 gravity{0, -9.81f, 0};

  // Runs the fixed steps that the frame's game time makes due.
  void Advance(float deltaTime);
  void Step(float dt);
  // Owes no part of a step: the next Advance counts from nought, as in a world just made.
  void ResetClock() { accumulator_ = 0; }

  void Register(Collider* c, bool add);
  void Register(Rigidbody* b, bool add);
  const std::vector<Collider*>& colliders() const { return colliders_; }
  int stepsRun() const { return steps_; }

 private:
  World& world_;
  float accumulator_ = 0;
  int steps_ = 0;
  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> bodies_;
  uint64_t nextContactId_ = 1;
  std::set<std::pair<uint64_t, uint64_t>> touching_;  // contact ids of (trigger, other) colliders touching
  // A step's working lists, kept so that a step allocates nothing once they have grown.
  struct Move {
    int depth;
    Rigidbody* body;
    Vec3 position;
    Quat rotation;
  };
  struct Active {
    Collider* c;
    Bounds b;
    bool hasBody;
  };
  std::vector<Move> moves_;
  std::vector<Active> active_;
};

}  // namespace pf
