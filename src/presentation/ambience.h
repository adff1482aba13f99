// The arena's audience and small props: crowd members and prisoners that react
// at random, skeleton spectators, the bobbing skull umpire, spinning props and
// objects with a lifetime. None of them takes part in the fight.
#pragma once

#include <memory>
#include <vector>

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace Korvane {

// A crowd member on the stands: cheers at random and falls dead when a ragdoll hits it.
class Crowd : public pf::Component {
  PF_COMPONENT(Crowd)
 public:
  PF_CLONABLE(Crowd)
  pf::Ref<pf::Animator> animator;  // found when enabled
  bool IsDeath = false;            // only the member's set-up can silence it

  void OnEnable() override;
  void OnTriggerEnter(pf::Collider& other) override;
  const pf::HandlerTable* Handlers() const override;
  // Animation events named like the fighter's ground impact find a receiver here too.
  void OnGroundSound() {}

 private:
  void Act();
};

}  // namespace Korvane

// A prisoner: reacts at random like the crowd and keeps turning to face the player.
class Prisoners : public pf::Component {
  PF_COMPONENT(Prisoners)
 public:
  PF_CLONABLE(Prisoners)
  pf::Ref<pf::Animator> animator;  // found when enabled
  pf::Ref<pf::Object> player;      // looked up by the tag "Player" while unset

  void OnEnable() override;
  void OnFrame() override;
  const pf::HandlerTable* Handlers() const override;
  void OffMusic(bool status);

 private:
  void Act();
};

// A skeleton spectator: switches between idle clips at a steady pace.
class Spectators : public pf::Component {
  PF_COMPONENT(Spectators)
 public:
  PF_CLONABLE(Spectators)
  std::vector<std::shared_ptr<pf::AnimationClip>> Clips;  // content
  pf::Ref<pf::ClipPlayer> anim;                           // found on the first frame

  void OnFirstFrame() override;
  const pf::HandlerTable* Handlers() const override;

 private:
  void ChangeAnimation();
};

// The skull umpire: bobs up and down above the ring for as long as it exists.
class SkullMovement : public pf::Component {
  PF_COMPONENT(SkullMovement)
 public:
  PF_CLONABLE(SkullMovement)
  void OnFirstFrame() override;
};

class RotateOverTime : public pf::Component {
  PF_COMPONENT(RotateOverTime)
 public:
  PF_CLONABLE(RotateOverTime)
  pf::Vec3 DegreesPerFrame{};  // content: about the object's own axes, per physics step
  void OnPhysicsStep() override;
};

class SelfDestruct : public pf::Component {
  PF_COMPONENT(SelfDestruct)
 public:
  PF_CLONABLE(SelfDestruct)
  float selfdestruct_in = 4;  // seconds; 0 keeps the object for good
  void OnFirstFrame() override;
};

// Not to be confused with the world's Destroy: this is the behaviour that calls it.
class Destroy : public pf::Component {
  PF_COMPONENT(Destroy)
 public:
  PF_CLONABLE(Destroy)
  float lifetime = 2;  // seconds, counted from creation
  void OnCreate() override;
};
