#include "fighters/ai.h"

#include <algorithm>

#include "content/pack.h"
#include "match/game_manager.h"
#include "match/player_meter.h"
#include "platform/world.h"
#include "ui/ui_manager.h"

namespace Korvane {

const pf::HandlerTable* AI::Handlers() const { return pf::RegisteredTable<AI>(MakeHandlers); }
PF_REGISTER_BEHAVIOUR(AI);

namespace {
// The stage straight from the store: at creation the director may not be set up yet.
// Held to kStageBound either way, as GameManager::LevelNo is.
int Stage(pf::World& w) { return std::clamp(w.store().GetInt("GameLevel", 1), -kStageBound, kStageBound); }
bool Versus(pf::World& w) { return w.ActiveSceneName() == "Multiplayer"; }
}  // namespace

int AI::MeterDamage() const {
  int x = Versus(world()) ? RandomPower : Stage(world());
  const content::Line& growth = content::PackOf(world()).opponentMeter;
  return maxMeteDamage + growth.per * x + growth.base;
}

void AI::OnCreate() {
  Character::OnCreate();
  int s = Stage(world());
  pf::Random& rnd = world().random();
  const content::Pack& pack = content::PackOf(world());
  RandomHealth = rnd.Range(s - pack.healthBelow, s + pack.healthAbove);
  RandomPower = rnd.Range(s - pack.powerBelow, s + pack.powerAbove);
}

void AI::OnFirstFrame() {
  Character::OnFirstFrame();
  StartHealthPower();
  animator->SetBool(vAnimation().OnAttack, false);
  SetLevelBody();
  animator = object().GetComponent<pf::Animator>();
  StartIntroPose();
}

void AI::StartHealthPower() {
  const content::Pack& pack = content::PackOf(world());
  maxMeteDamage = MeterDamage() + world().random().Range(pack.opponentMeterLeast, pack.opponentMeterMost);
  int s = Stage(world());
  maxHealh = static_cast<float>(Versus(world()) ? pack.versusHealth.At(RandomHealth) : pack.opponentHealth.At(s));
  if (maxHealh < static_cast<float>(pack.opponentLeastHealth)) maxHealh = static_cast<float>(pack.opponentLeastHealth);
  currentHealth = FullHealth();
  if (GameManager::Instance && GameManager::Instance->uiManager)
    GameManager::Instance->uiManager->ShowAIHealth(currentHealth, FullHealth());
}

void AI::SetAttack() {
  Character::SetAttack();
  GameManager::Instance->playerMeter->HideMeter();
  StartSequence("Action", Action());
}

pf::Sequence AI::Action() {
  plannedWindUp_ = world().time().time + kThinkSeconds;
  co_await pf::Wait(kThinkSeconds);
  plannedWindUp_ = -1;
  int a = world().random().Range(-90, 90);
  float angle = static_cast<float>(a <= 0 ? a + 90 : 90 - a);
  float dmg = angle * static_cast<float>(maxMeteDamage) / 90.0f;
  GameManager::Instance->OnAttack(dmg, angle);
}

void AI::OnDamage(int playerID, float damage, int attackID) {
  Character::OnDamage(playerID, damage, attackID);
  if (GameManager::Instance && GameManager::Instance->uiManager)
    GameManager::Instance->uiManager->ShowAIHealth(currentHealth, FullHealth());
}

void AI::SetLevelBody() {
  if (levelBodies.empty()) return;
  int n = static_cast<int>(levelBodies.size());
  int i = Versus(world()) ? world().random().Range(0, n) : Stage(world());
  if (i >= n) i = i % n;
  if (i < 0) i = ((i % n) + n) % n;  // a stage below 0 still wears a body
  WearBody(i);
  const std::string& name = levelBodies[static_cast<size_t>(i)]->name();
  if (GameManager::Instance) {
    GameManager& gm = *GameManager::Instance;
    if (gm.uiManager) gm.uiManager->SetAIIcon(gm.getIcon(name));
  }
  world().store().SetString("AIName", name);
}

}  // namespace Korvane
