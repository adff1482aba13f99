/*
 * Swings the needle along a sine and turns how upright it stands into damage, once a frame in
 * OnMeter. OnClicked only raises a flag; the loop sees it on its next pass, hands the blow to
 * GameManager and ends, so StartMeter has to run again for another tap.
 */
#include "match/player_meter.h"

#include <cmath>

#include "game_events.h"
#include "match/game_manager.h"
#include "match/number_format.h"
#include "platform/world.h"

namespace Korvane {

const pf::HandlerTable* PlayerMeter::Handlers() const {
  return pf::RegisteredTable<PlayerMeter>([] {
    pf::HandlerTable t;
    t.Add("StartMeter", &PlayerMeter::StartMeter)
        .Add("HideMeter", &PlayerMeter::HideMeter)
        .Add("OnClicked", &PlayerMeter::OnClicked)
        .Add("SetValue", &PlayerMeter::SetValue);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(PlayerMeter);

void PlayerMeter::SetValue(int _damage, float _speed) {
  speed = _speed;
  meterDamage = _damage;
  temp = -90;
}

void PlayerMeter::StartMeter() {
  object().SetActive(true);
  PowerButton->SetActive(true);
  ShieldButton->SetActive(false);
  // Stops an earlier loop, so that two never drive the needle together.
  StopAllSequences();
  StartSequence("OnMeter", OnMeter());
}

void PlayerMeter::HideMeter() {
  StopAllSequences();
  object().SetActive(false);
  PowerButton->SetActive(false);
  ShieldButton->SetActive(true);
}

void PlayerMeter::OnClicked() {
  // The first tap on a running dial is the one it takes at the end of this frame, with the
  // needle where it stands now.
  if (!IsClicked && rotate && object().activeInHierarchy()) {
    float needle = rotate->transform().localEulerAngles().z;
    // Brings the angle to the range around zero: 350 becomes -10, and the event carries 80.
    if (needle > 180) needle -= 360;
    world().events().Emit(game::DialTapped{90 - std::fabs(needle)});
  }
  IsClicked = true;
}

pf::Sequence PlayerMeter::OnMeter() {
  // A tap registered while the meter was not running is discarded.
  IsClicked = false;
  float tempAngle = -90;
  while (true) {
    if (IsClicked) {
      float shown = 0;
      // Read back from the text, so the blow is the rounded number the player saw.
      ParseNumber(damage->text(), shown);
      GameManager::Instance->OnAttack(shown, tempAngle);
      co_return;
    }
    temp += world().time().deltaTime * speed;
    float needle = 90.0f * std::sin(temp);
    rotate->transform().SetLocalRotation(pf::Quat::Euler(0, 0, needle));
    // 90 when upright, 0 at either end. A needle at 30 or -30 gives 60, and with meterDamage 30
    // the text shows 20.
    tempAngle = needle > 0 ? 90 - needle : needle < 0 ? needle + 90 : 90;
    damage->SetText(Format00(tempAngle * static_cast<float>(meterDamage) / 90.0f));
    co_await pf::EndOfFrame();
  }
}

}  // namespace Korvane
