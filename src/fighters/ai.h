// AI: the computer opponent. It grows with the stage (or draws its strength
// around the stage in versus mode) and attacks by itself one second into its turn.
#pragma once

#include <vector>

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

  // How close its next attack's needle stands to the middle, 0 to 90 (drawn for each attack).
  float DrawAngle();

 protected:
  double PlannedWindUp() const override { return IsSequenceRunning("Action") ? plannedWindUp_ : -1; }

 private:
  // The league's ghost fielded by the search (the profile's LeagueGhost), read at creation.
  struct Ghost {
    bool fielded = false;
    int character = 0, healthLevel = 0, powerLevel = 0;
    std::vector<long long> closeness;  // taps per tenth of closeness, the farthest from the middle first
    long long taps = 0;
  };
  pf::Sequence Action();
  Ghost ghost_;
  double plannedWindUp_ = -1;
};

}  // namespace Korvane
