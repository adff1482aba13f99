#include "fighters/ai.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "content/pack.h"
#include "league/client.h"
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
  // A real player's ghost brings its own levels, body and taps; the league checked its shape.
  const std::string fielded = Versus(world()) ? world().store().GetString(league::kGhostKey) : std::string();
  const nlohmann::json g = fielded.empty() ? nlohmann::json() : nlohmann::json::parse(fielded, nullptr, false);
  if (g.is_object() && g.value("closeness", nlohmann::json()).is_array()) {
    ghost_.fielded = true;
    ghost_.character = g.value("character", 0);
    RandomHealth = ghost_.healthLevel = g.value("healthLevel", 0);
    RandomPower = ghost_.powerLevel = g.value("powerLevel", 0);
    for (const nlohmann::json& c : g["closeness"]) {
      const long long n = c.is_number_integer() ? std::max<long long>(0, c.get<long long>()) : 0;
      ghost_.closeness.push_back(n);
      ghost_.taps += n;
    }
  }
}

void AI::OnFirstFrame() {
  // The base call comes first because it fetches the animator that the lines below and WearBody
  // use.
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
  // A ghost is as strong as its player was: its character's health and power for its levels.
  if (ghost_.fielded) {
    maxMeteDamage = pack.PowerOf(ghost_.character).At(ghost_.powerLevel);
    maxHealh = static_cast<float>(pack.HealthOf(ghost_.character).At(ghost_.healthLevel));
  }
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
  float angle = DrawAngle();
  float dmg = angle * static_cast<float>(maxMeteDamage) / 90.0f;
  GameManager::Instance->OnAttack(dmg, angle);
}

// How close the needle stands to the middle, 0 to 90: a whole number drawn uniformly for the
// computer, as the ghost's player tapped for a ghost (a tenth of the meter by their counts, then
// uniform in it). The computer's stays exactly the whole number: scaled to 0..1 and back, a
// fifth of them would come back a hair off and some blows a point off.
float AI::DrawAngle() {
  pf::Random& rnd = world().random();
  if (!ghost_.fielded || ghost_.taps <= 0) {
    int a = rnd.Range(-90, 90);
    return static_cast<float>(a <= 0 ? a + 90 : 90 - a);
  }
  long long pick = rnd.Range(0, static_cast<int>(std::min<long long>(ghost_.taps, 1 << 30)));
  size_t tenth = 0;
  while (tenth + 1 < ghost_.closeness.size() && pick >= ghost_.closeness[tenth]) pick -= ghost_.closeness[tenth++];
  return (static_cast<float>(tenth) + static_cast<float>(rnd.Range(0, 1000)) / 1000.0f) / 10.0f * 90.0f;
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
  if (ghost_.fielded) i = ghost_.character;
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
