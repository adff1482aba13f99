// AI: the computer opponent. It grows with the stage (or draws its strength
// around the stage in versus mode) and attacks by itself one second into its turn.
#pragma once

#include "fighters/character.h"

namespace Korvane {

class AI : public Character {
  PF_COMPONENT(AI)
 public:
  int RandomHealth = 0;
  int RandomPower = 0;

  // maxMeteDamage + 10 x (stage, or RandomPower in versus) - 10.
  int MeterDamage() const;

  void OnCreate() override;
  void OnFirstFrame() override;
  const pf::HandlerTable* Handlers() const override;
  void StartHealthPower() override;
  void SetAttack() override;
  void OnDamage(int playerID, float damage, int attackID) override;
  void SetLevelBody() override;

  // The opponent thinks this long into its turn before it swings.
  static constexpr float kThinkSeconds = 1;

 protected:
  double PlannedWindUp() const override { return IsSequenceRunning("Action") ? plannedWindUp_ : -1; }

 private:
  pf::Sequence Action();
  double plannedWindUp_ = -1;
};

}  // namespace Korvane
