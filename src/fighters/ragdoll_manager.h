// RagdollManager: a fighter's loose physics body that can take over from the
// animated one in a single step, posed as the fighter stood, and thrown.
#pragma once

#include "platform/math.h"
#include "platform/scene.h"

namespace Korvane {

class RagdollManager : public pf::Component {
  PF_COMPONENT(RagdollManager)
 public:
  PF_CLONABLE(RagdollManager)
  float hitForce = 100;               // content: impulse scale given to every part at the swap
  pf::Ref<pf::Object> cameraFollow;   // content: the point the match camera chases afterwards

  void OnCloned(const pf::CloneMap& map) override { cameraFollow = map.Map(cameraFollow); }

  // `parent` is the animated fighter; its first child is the body root.
  void SetRagdoll(pf::Transform& parent, pf::Vec3 hitDirection);
  // Copies the local pose of `source`'s subtree onto the same-named subtree of `target`.
  static void MatchChildrenTransform(pf::Transform& source, pf::Transform& target);
};

}  // namespace Korvane
