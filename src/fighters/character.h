// Character: what both fighters share: health, the attack from wind-up to the
// landed hit, taking damage, death, the power punch and the shield.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace Korvane {

class AI;
class Player;

class Character : public pf::Component {
 public:
  // Controller ids of the fighter's animation parameters, filled once.
  struct AnimationIds {
    int AttackID, IdleID, Attack, Hit, OnAttack, Win, StartPositon, Dead;
  };
  static const AnimationIds& vAnimation();

  // --- fields, in declaration order ---
  std::string myName;                                     // content
  std::vector<pf::Ref<pf::Object>> hitEffects;            // content, kept inactive
  pf::Ref<pf::Object> groundHitParticle;                  // content
  std::vector<pf::Ref<pf::Object>> levelBodies;           // content
  std::vector<std::shared_ptr<pf::Avatar>> levelAvatars;  // content
  // content: the moves of each body (its attack clips); bodies of the same clips share one
  std::vector<std::shared_ptr<pf::AnimatorController>> levelControllers;
  bool IsDeath = false;
  int maxMeteDamage = 50;  // content default
  float maxHealh = 100;    // content default
  float currentHealth = 100;
  int currentAttackID = 0;
  int currentPowerID = 41;
  float currentDamage = 0;
  pf::Ref<pf::Animator> animator;
  pf::Ref<pf::Collider> myCollider;
  int myID = 0;
  pf::Ref<pf::AudioSource> audioSource;
  pf::Vec3 startPosition{};
  pf::Vec3 startRotationAngle{};
  bool IsReseting = false;
  pf::Ref<Korvane::AI> AI;
  pf::Ref<Korvane::Player> Player;
  pf::Ref<pf::Object> PowerParticlePosition;      // content
  static bool isShieldPressed;                    // one flag for all fighters
  std::vector<pf::Ref<pf::Object>> powerProjectiles;  // content: templates, one per roster character
  pf::Ref<pf::Object> ShieldPrefab;               // content: template
  pf::Ref<pf::Object> currentPower;
  pf::Ref<pf::Object> currentShield;

  void OnCreate() override;
  void OnFirstFrame() override;  // set-up; derived fighters add their own steps after it
  const pf::HandlerTable* Handlers() const override;

  virtual void OnAttack(float damage, float Angle);
  virtual void SetAttack();
  virtual void SetDefend();
  virtual void StartHealthPower() {}
  virtual void OnDamage(int playerID, float damage, int attackID);
  virtual void OnGameWin();
  virtual void SetLevelBody() {}
  virtual void OnPowerAttack();
  virtual void OnShieldPressed();

  void OnTriggerAction();
  void ShowHitEffect(pf::Vec3 pos);
  void OnAttack(bool isPowerPunch);
  void OnAttackNew();
  void OnCurrentToStart();
  void OnGroundSound();
  void OnPowerShow(int id);
  void DestroyProjectile();
  void DestroyShield();

  // Which body is showing: the first active entry of levelBodies, or -1.
  int ActiveBodyIndex() const;
  // The health a match starts with: maxHealh and the pack's extra health on top.
  float FullHealth() const;

  // Every swing winds up this long before it is launched.
  static constexpr float kWindUpSeconds = 0.5f;
  // How long after its launch a swing's hit lands, from the length of the state playing then.
  static float HitDelay(float stateLength);
  // Game time at which this fighter's next blow will land, or -1 if none is coming: exact once
  // the swing is launched, a forecast from the state playing now before that. Read by the HUD to
  // show when a raised shield would cover the blow; it changes nothing.
  double NextBlowLands() const;

 protected:
  static pf::HandlerTable MakeHandlers();
  // Switches every body off but `index`, and hands the animator that body's avatar.
  void WearBody(int index);
  // "Intro1".."Intro3", drawn at random.
  void StartIntroPose();
  pf::Sequence SetIdle();
  pf::Sequence SetPowerAttack();
  pf::Sequence SetShielActive();
  pf::Sequence Grow(pf::Ref<pf::Object> what);
  // When a swing this fighter has decided on but not yet begun will start its wind-up, or -1.
  virtual double PlannedWindUp() const { return -1; }

 private:
  // A swing or a hit waiting for its timed call, with the attack id and damage
  // it was queued with. A tap soon after a power punch queues its own swing
  // while the punch's is still winding up; each must land as it was made.
  struct QueuedBlow {
    int attackID;
    float damage;
    double due;  // game time of its timed call
  };
  std::deque<QueuedBlow> pendingSwings_;
  std::vector<QueuedBlow> pendingHits_;
};

}  // namespace Korvane
