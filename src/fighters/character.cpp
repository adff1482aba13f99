/*
 * Runs what both fighters share: timed blows, damage and death, the special attack, the shield,
 * and the body worn. A blow passes through three stages: OnAttack queues a swing, OnAttackNew
 * launches it after the wind-up and hands the turn over, and OnTriggerAction lands it through the
 * other fighter's OnDamage. Each stage keeps a queue beside its Invoke timer, so a blow carries
 * its own attack number and damage while the current fields change under it. OnFirstFrame must
 * come first, since it finds the animator and the Player and AI references by which a fighter
 * tells its side.
 */
#include "fighters/character.h"

#include <algorithm>
#include <cmath>

#include "content/pack.h"
#include "fighters/ai.h"
#include "game_events.h"
#include "fighters/player.h"
#include "match/game_manager.h"
#include "match/saturating.h"
#include "platform/tween.h"
#include "platform/world.h"
#include "presentation/camera_controller.h"
#include "presentation/sound_controller.h"

namespace Korvane {

bool Character::isShieldPressed = false;

const Character::AnimationIds& Character::vAnimation() {
  // Filled by position, so this list must stay in the order of the fields of AnimationIds. The
  // hashes are computed once, on the first call.
  static const AnimationIds ids = {
      pf::Animator::StringToHash("AttackID"), pf::Animator::StringToHash("Idle"),
      pf::Animator::StringToHash("Attack"),   pf::Animator::StringToHash("Hit"),
      pf::Animator::StringToHash("OnAttack"), pf::Animator::StringToHash("Win"),
      pf::Animator::StringToHash("StartPositon"), pf::Animator::StringToHash("Dead")};
  return ids;
}

pf::HandlerTable Character::MakeHandlers() {
  pf::HandlerTable t;
  // The cast picks the two-argument OnAttack, leaving the bool overload without a name here.
  // Pointers to virtual members dispatch on the object, so AI, which builds its table from this
  // same function, still runs its own SetAttack, OnDamage and other overrides.
  t.Add("OnAttack", static_cast<void (Character::*)(float, float)>(&Character::OnAttack))
      .Add("SetAttack", &Character::SetAttack)
      .Add("SetDefend", &Character::SetDefend)
      .Add("StartHealthPower", &Character::StartHealthPower)
      .Add("OnDamage", &Character::OnDamage)
      .Add("OnGameWin", &Character::OnGameWin)
      .Add("SetLevelBody", &Character::SetLevelBody)
      .Add("OnPowerAttack", &Character::OnPowerAttack)
      .Add("OnShieldPressed", &Character::OnShieldPressed)
      .Add("OnTriggerAction", &Character::OnTriggerAction)
      .Add("OnAttackNew", &Character::OnAttackNew)
      .Add("OnCurrentToStart", &Character::OnCurrentToStart)
      .Add("OnGroundSound", &Character::OnGroundSound)
      .Add("OnPowerShow", &Character::OnPowerShow)
      .Add("DestroyProjectile", &Character::DestroyProjectile)
      .Add("DestroyShield", &Character::DestroyShield);
  return t;
}

const pf::HandlerTable* Character::Handlers() const {
  static const pf::HandlerTable table = MakeHandlers();
  return &table;
}

void Character::OnCreate() {
  // The shield flag is shared by all fighters and outlives a scene; a new arena
  // starts with it lowered, or a shield raised just before a reload would
  // protect both fighters through the whole next match.
  isShieldPressed = false;
}

void Character::OnFirstFrame() {
  animator = object().GetComponent<pf::Animator>();
  myCollider = object().GetComponent<pf::Collider>();
  audioSource = object().GetComponent<pf::AudioSource>();
  AI = world().FindObjectOfType<Korvane::AI>();
  Player = world().FindObjectOfType<Korvane::Player>();
  pf::Random& rnd = world().random();
  myID = rnd.Range(100, 500);
  animator->SetFloat(vAnimation().IdleID, static_cast<float>(rnd.Range(0, 7)));
  // SetIdle brings the fighter back to this place and rotation after swings and hits have moved
  // it.
  startPosition = transform().position();
  startRotationAngle = transform().localEulerAngles();
}

void Character::SetAttack() {
  animator->SetBool(vAnimation().OnAttack, true);
  world().events().Emit(game::AttackReady{this == Player.Get() ? game::Side::Player : game::Side::Opponent});
}
void Character::SetDefend() { animator->SetBool(vAnimation().OnAttack, false); }

// Angle is closeness to the middle, 0 to 90, and chooses the group of animations. The upper bound
// of an integer Range is excluded, so 75 draws from 0 to 14, while 60 or less draws from 21 to 35.
// Damage comes from the caller already scaled.
void Character::OnAttack(float damage, float Angle) {
  pf::Random& rnd = world().random();
  currentAttackID = Angle > 60 ? rnd.Range(0, 15) : rnd.Range(21, 36);
  currentDamage = damage;
  OnAttack(false);
}

// The caller must have set currentAttackID, and currentDamage too unless this is a power punch,
// which replaces it with twice the meter damage: 40 becomes 80.
void Character::OnAttack(bool isPowerPunch) {
  if (isPowerPunch) currentDamage = static_cast<float>(2 * maxMeteDamage);
  animator->SetBool(vAnimation().StartPositon, true);
  // Entries left with no swing pending belong to nothing any more.
  if (!IsInvoking("OnAttackNew")) pendingSwings_.clear();
  // The number and damage are copied because a hit taken during the wind-up makes OnDamage
  // overwrite currentAttackID.
  pendingSwings_.push_back({currentAttackID, currentDamage, world().time().time + kWindUpSeconds});
  Invoke("OnAttackNew", kWindUpSeconds);
}

// Launches one swing. With nothing queued, as when it is called by name, it falls back on the
// current attack fields.
void Character::OnAttackNew() {
  int attackID = currentAttackID;
  float damage = currentDamage;
  // Every wind-up lasts the same, so the swing due now is the oldest queued.
  if (!pendingSwings_.empty()) {
    attackID = pendingSwings_.front().attackID;
    damage = pendingSwings_.front().damage;
    pendingSwings_.pop_front();
  }
  const AnimationIds& ids = vAnimation();
  animator->SetBool(ids.StartPositon, false);
  animator->SetFloat(ids.AttackID, static_cast<float>(attackID));
  animator->SetTrigger(ids.Attack);
  world().events().Emit(game::SwingThrown{this == Player.Get() ? game::Side::Player : game::Side::Opponent});
  // The turn passes at the launch, before this swing's hit has landed.
  GameManager::Instance->SwitchRound();
  pf::Ref<pf::AudioSource> source = audioSource;
  world().tweens().DelayedCall(object(), attackID == 7 ? 0.4f : 0.2f, [source] {
    if (source && SoundController::Instance) SoundController::Instance->PlayHitSound(*source);
  });
  // The hit lands part-way through the swing; how far depends on the length of
  // the state playing now, before the Attack trigger takes effect.
  float L = animator->CurrentStateLength();
  // Without a measurable state no hit is scheduled, though the turn has already passed on.
  if (std::isnan(L)) return;
  float delay = HitDelay(L);
  if (!IsInvoking("OnTriggerAction")) pendingHits_.clear();
  // A state shorter than half a second gives a negative delay, so the recorded time is held to now
  // at the earliest.
  pendingHits_.push_back({attackID, damage, world().time().time + std::max(0.0f, delay)});
  Invoke("OnTriggerAction", delay);
}

float Character::HitDelay(float L) { return L >= 2 ? L / 5 : L >= 1 ? L / 7 : L - 0.5f; }

// World time at which this fighter's next blow lands, or -1 when none is foreseen. It looks at the
// nearest stage first: hits already launched, then queued swings, then a wind-up still planned. A
// wind-up planned for 10.0 in a state of 2.5 seconds lands at 10.5 plus kWindUpSeconds.
double Character::NextBlowLands() const {
  // The timer is checked along with the queue because entries can outlast their timer until the
  // next launch clears them.
  if (IsInvoking("OnTriggerAction") && !pendingHits_.empty()) {
    double first = pendingHits_.front().due;
    for (const QueuedBlow& h : pendingHits_) first = std::min(first, h.due);
    return first;
  }
  // Not launched yet: the state playing now is the one the launch will measure (a fighter holds
  // it through its turn until the swing), so the forecast is the landing to come.
  const float L = animator ? animator->CurrentStateLength() : NAN;
  if (std::isnan(L)) return -1;
  const double delay = std::max(0.0f, HitDelay(L));
  if (IsInvoking("OnAttackNew") && !pendingSwings_.empty()) return pendingSwings_.front().due + delay;
  if (double windUp = PlannedWindUp(); windUp >= 0) return windUp + kWindUpSeconds + delay;
  return -1;
}

void Character::OnTriggerAction() {
  int attackID = currentAttackID;
  float damage = currentDamage;
  // Each hit waits by the length of its own swing's state, so a later swing's
  // hit may come first: the hit landing now is the one due first.
  if (!pendingHits_.empty()) {
    // For example, a swing launched at 5.0 from a 0.9 second state is due at 5.4, and one launched
    // at 5.1 from a 1.4 second state at 5.3, so the second entry is taken.
    auto hit = std::min_element(pendingHits_.begin(), pendingHits_.end(),
                                [](const QueuedBlow& a, const QueuedBlow& b) { return a.due < b.due; });
    attackID = hit->attackID;
    damage = hit->damage;
    pendingHits_.erase(hit);
  }
  // A fighter that is neither the Player nor the AI found on the first frame hits nobody. The
  // queued hit is already removed by then, so a blow without a target is spent.
  Character* opponent = nullptr;
  if (this == Player.Get()) {
    opponent = AI.Get();
  } else if (this == AI.Get()) {
    opponent = Player.Get();
  }
  if (!opponent) return;
  pf::Collider* col = opponent->object().GetComponent<pf::Collider>();
  if (!col || col == myCollider.Get()) return;
  Character* target = col->object().GetComponent<Character>();
  if (!target) return;
  // The call is virtual, so a blow on the computer opponent also refreshes its health display.
  target->OnDamage(myID, damage, attackID);
  ShowHitEffect(col->ClosestPointOnBounds(transform().position()));
}

// The effects are existing objects moved and switched on for a second, not clones. An empty slot
// in the list shows nothing.
void Character::ShowHitEffect(pf::Vec3 pos) {
  if (hitEffects.empty()) return;
  int i = world().random().Range(0, static_cast<int>(hitEffects.size()));
  pf::Ref<pf::Object> effect = hitEffects[static_cast<size_t>(i)];
  if (!effect) return;
  effect->transform().SetPosition(pos);
  effect->SetActive(true);
  world().tweens().DelayedCall(object(), 1.0f, [effect] {
    if (effect) effect->SetActive(false);
  });
}

void Character::OnDamage(int playerID, float damage, int attackID) {
  // Blows that arrive after death are dropped without an event, so one death ends the game only
  // once.
  if (IsDeath) return;
  // Told as it lands: the one who threw it is the other fighter.
  const game::Side attacker = this == Player.Get() ? game::Side::Opponent : game::Side::Player;
  // A blocked blow is still reported, with damage 0, but leaves health, sound, camera and
  // animation alone.
  if (isShieldPressed) {
    world().events().Emit(game::HitLanded{attacker, 0, attackID, true});
    return;
  }
  // The event carries the whole blow rather than the health it took: 30 against 10 health reports
  // 30 and leaves 0.
  world().events().Emit(game::HitLanded{attacker, damage, attackID, false});
  float left = currentHealth - damage;
  currentHealth = left <= 0 ? 0 : left;
  IsDeath = currentHealth <= 0;
  if (SoundController::Instance && audioSource) SoundController::Instance->PlayDamageSound(*audioSource, attackID);
  if (GameManager::Instance && GameManager::Instance->cameraController)
    GameManager::Instance->cameraController->SetHitFOV();
  const AnimationIds& ids = vAnimation();
  if (IsDeath) {
    // Death plays number 45 whatever attack caused it.
    currentAttackID = 45;
    animator->applyRootMotion = true;
    animator->SetBool(ids.StartPositon, true);
    animator->SetFloat(ids.AttackID, 45);
    animator->SetTrigger(ids.Hit);
    animator->SetBool(ids.Dead, true);
    if (this == Player.Get()) {
      GameManager::Instance->OnGameEnd(false);
    } else if (this == AI.Get()) {
      GameManager::Instance->OnGameEnd(true);
    }
    return;
  }
  currentAttackID = attackID;
  animator->applyRootMotion = true;
  // False marks the fighter as off its starting place, which is what makes SetIdle slide it back.
  // Root motion, switched on above, lets the hit animation move it.
  animator->SetBool(ids.StartPositon, false);
  animator->SetFloat(ids.AttackID, static_cast<float>(attackID));
  animator->SetTrigger(ids.Hit);
}

void Character::OnGameWin() {
  animator->applyRootMotion = true;
  animator->SetTrigger(vAnimation().Win);
}

void Character::OnCurrentToStart() {
  // Calls during a return are ignored until SetIdle clears the flag at its end.
  if (IsReseting) return;
  IsReseting = true;
  StartSequence("SetIdle", SetIdle());
}

pf::Sequence Character::SetIdle() {
  // Root motion goes off before the slide, or the animation would move the fighter against it.
  animator->applyRootMotion = false;
  transform().SetLocalEulerAngles(startRotationAngle);
  if (!animator->GetBool(vAnimation().StartPositon)) {
    pf::Vec3 from = transform().position();
    float t = 0;
    while (t < 1) {
      // The slide takes about a sixth of a second: at 60 frames a second t grows by 0.1 a frame,
      // so about ten frames.
      t += 6 * world().time().deltaTime;
      transform().SetPosition(pf::Lerp(from, startPosition, t));
      co_await pf::EndOfFrame();
    }
  }
  animator->SetBool(vAnimation().StartPositon, true);
  IsReseting = false;
}

void Character::OnGroundSound() {
  if (SoundController::Instance) SoundController::Instance->OnGroudHitSound();
  if (!groundHitParticle) return;
  groundHitParticle->SetActive(true);
  pf::Ref<pf::Object> particle = groundHitParticle;
  world().tweens().DelayedCall(object(), 1.5f, [particle] {
    if (particle) particle->SetActive(false);
  });
}

void Character::OnPowerAttack() {
  GameManager& gm = *GameManager::Instance;
  gm.TotalAttacks(SaturatingAdd(gm.TotalAttacks(), -1));
  world().events().Emit(game::ItemUsed{game::Item::SpecialAttack});
  int selected = gm.SelectedPlayer();
  // An index outside the list or an empty slot means no projectile, but the item is spent and the
  // blow is thrown all the same.
  if (selected >= 0 && selected < static_cast<int>(powerProjectiles.size()) && powerProjectiles[static_cast<size_t>(selected)]) {
    pf::Object& at = *PowerParticlePosition;
    currentPower = &world().Clone(*powerProjectiles[static_cast<size_t>(selected)], at.transform().position(),
                                  at.transform().rotation());
  }
  Invoke("DestroyProjectile", 1.1f);
  // Must be set before OnAttack, which copies it into the queue.
  currentAttackID = currentPowerID;
  OnAttack(true);
}

void Character::DestroyProjectile() {
  if (currentPower) world().Destroy(*currentPower);
}

void Character::OnPowerShow(int) { StartSequence("SetPowerAttack", SetPowerAttack()); }

// Holds the animation still while the object swells to a scale of about 5, then lets it run on.
// Growth is 100 a second: at 60 frames a second a scale of 1 goes to 2.67, 4.33 and 6, so the last
// step can pass 5.
pf::Sequence Character::Grow(pf::Ref<pf::Object> what) {
  animator->speed = 0;
  // A projectile already removed has nothing to grow; the swing just goes on.
  if (what) {
    float s = what->transform().localScale().x;
    while (s < 5) {
      s += 100 * world().time().deltaTime;
      // Checked again after each wait, because a destroy timer may have removed the object
      // meanwhile. Leaving the loop still restores the animator's speed.
      if (!what) break;
      what->transform().SetLocalScale({s, s, s});
      co_await pf::EndOfFrame();
    }
  }
  animator->speed = 1;
}

pf::Sequence Character::SetPowerAttack() { return Grow(currentPower); }
pf::Sequence Character::SetShielActive() { return Grow(currentShield); }

void Character::OnShieldPressed() {
  GameManager& gm = *GameManager::Instance;
  gm.TotalShields(SaturatingAdd(gm.TotalShields(), -1));
  world().events().Emit(game::ItemUsed{game::Item::Shield});
  // The clone is only the visible part and hangs on the Player whichever fighter runs this. The
  // flag set below is what blocks blows, even with no prefab.
  if (ShieldPrefab && Player) {
    pf::Object& p = Player->object();
    pf::Object& shield = world().Clone(*ShieldPrefab, p.transform().position() + pf::Vec3{0, 4, 0},
                                       transform().rotation());
    shield.SetParent(&p, true);
    currentShield = &shield;
  }
  Invoke("DestroyShield", 2);
  isShieldPressed = true;
}

void Character::DestroyShield() {
  isShieldPressed = false;
  if (currentShield) world().Destroy(*currentShield);
}

// The pack's bonus comes on top of maxHealh, so 200 with a bonus of 50 starts at 250.
float Character::FullHealth() const {
  return maxHealh + static_cast<float>(content::PackOf(world()).extraHealth);
}

// Index of the first body switched on, skipping empty slots, or -1 when none is.
int Character::ActiveBodyIndex() const {
  for (size_t i = 0; i < levelBodies.size(); ++i)
    if (levelBodies[i] && levelBodies[i]->activeSelf()) return static_cast<int>(i);
  return -1;
}

// Leaves just the body at this index switched on; an index outside the list hides them all. The
// animator is tested because it is unset before OnFirstFrame, and a controller or avatar list too
// short for the index leaves the present one in place.
void Character::WearBody(int index) {
  for (size_t b = 0; b < levelBodies.size(); ++b)
    if (levelBodies[b]) levelBodies[b]->SetActive(static_cast<int>(b) == index);
  if (animator && index >= 0 && index < static_cast<int>(levelControllers.size()) &&
      animator->controller != levelControllers[static_cast<size_t>(index)])
    animator->controller = levelControllers[static_cast<size_t>(index)];
  if (animator && index >= 0 && index < static_cast<int>(levelAvatars.size()))
    animator->SetAvatar(levelAvatars[static_cast<size_t>(index)]);
}

void Character::StartIntroPose() {
  // Draws 1, 2 or 3, giving the parameter Intro1, Intro2 or Intro3.
  int n = world().random().Range(1, 4);
  animator->SetBool("Intro" + std::to_string(n), true);
}

}  // namespace Korvane
