// Player: the person's fighter. Its power and health come from the upgrades,
// its meter grows faster with the stage, and it wears the chosen character.
#pragma once

#include "fighters/character.h"

namespace Korvane {

class Player : public Character {
  PF_COMPONENT(Player)
 public:
  float meterSpeed = 2.25f;

  void OnFirstFrame() override;
  const pf::HandlerTable* Handlers() const override;
  void StartHealthPower() override;
  void SetAttack() override;
  void SetDefend() override;
  void OnDamage(int playerID, float damage, int attackID) override;
  void SetLevelBody() override;

 private:
  int statsOf_ = 0;  // the character whose growth the health and dial were last set from
};

}  // namespace Korvane
