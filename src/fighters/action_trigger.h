// ActionTrigger: a trigger volume under a fighter that knows its owner. Hits
// are landed by the fighter's timed hit, so a contact here changes nothing.
#pragma once

#include "fighters/character.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace Korvane {

class ActionTrigger : public pf::Component {
  PF_COMPONENT(ActionTrigger)
 public:
  PF_CLONABLE(ActionTrigger)
  pf::Ref<Character> character;  // the nearest fighter among this object and its parents
  pf::Ref<pf::Collider> col;     // the volume on this object

  void OnFirstFrame() override;
  void OnTriggerEnter(pf::Collider& other) override {}
};

}  // namespace Korvane
