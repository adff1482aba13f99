// PlayerMeter: the timing meter. A needle swings across a half dial and the
// number under it is the damage a tap would deal right now.
#pragma once

#include "platform/scene.h"
#include "platform/ui.h"

namespace Korvane {

class PlayerMeter : public pf::Component {
  PF_COMPONENT(PlayerMeter)
 public:
  // --- content ---
  pf::Ref<pf::Object> rotate;        // the needle
  pf::Ref<pf::Object> PowerButton;   // the special-attack control
  pf::Ref<pf::Object> ShieldButton;  // the shield control
  pf::Ref<pf::Text> damage;          // the number shown, and where a tap's damage is read from

  const pf::HandlerTable* Handlers() const override;

  void SetValue(int _damage, float _speed);
  void StartMeter();
  void HideMeter();
  void OnClicked();

  float speed = 0;
  int meterDamage = 0;
  float temp = -90;  // phase of the swing, radians
  bool IsClicked = false;

 private:
  pf::Sequence OnMeter();
};

}  // namespace Korvane
