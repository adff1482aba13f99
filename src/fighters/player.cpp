/*
 * Sets up the person's fighter from the content pack and the upgrade levels GameManager keeps, and
 * mirrors its state on screen. The first frame settles the dial speed, then health and damage,
 * then the body worn; the later steps read what the earlier ones stored. After that, the attack,
 * defend and damage overrides run the Character step first and then update the meter or the health
 * display.
 */
#include "fighters/player.h"

#include <algorithm>
#include <sstream>

#include "content/pack.h"
#include "game_events.h"
#include "match/game_manager.h"
#include "match/player_meter.h"
#include "platform/world.h"
#include "ui/ui_manager.h"

namespace Korvane {

const pf::HandlerTable* Player::Handlers() const { return pf::RegisteredTable<Player>(MakeHandlers); }
PF_REGISTER_BEHAVIOUR(Player);

namespace {
std::string FloatText(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
}  // namespace

void Player::OnFirstFrame() {
  Character::OnFirstFrame();
  GameManager& gm = *GameManager::Instance;
  const content::Pack& pack = content::PackOf(world());
  // Grows with the stage up to a cap: a base of 2 with 0.1 per stage gives 3 at stage 10, or 2.5
  // if that is fastestMeter.
  meterSpeed = std::min(pack.meterSpeed + pack.meterSpeedPerStage * static_cast<float>(gm.LevelNo()), pack.fastestMeter);
  world().log().Info("Meter Speed: " + FloatText(meterSpeed));
  // The player's fighter comes on with its arm raised, as for its attack.
  animator->SetBool(vAnimation().OnAttack, true);
  world().events().Emit(game::AttackReady{game::Side::Player});
  if (gm.uiManager) {
    gm.uiManager->SetPlayerLevel();
    gm.uiManager->ShowCash(gm.Cash());
  }
  StartHealthPower();
  SetLevelBody();
  animator = object().GetComponent<pf::Animator>();
  StartIntroPose();
}

void Player::StartHealthPower() {
  GameManager& gm = *GameManager::Instance;
  const content::Pack& pack = content::PackOf(world());
  statsOf_ = gm.SelectedPlayer();
  maxMeteDamage = pack.PowerOf(statsOf_).At(gm.PowerLevel(myName));
  maxHealh = static_cast<float>(pack.HealthOf(statsOf_).At(gm.HealthLevel(myName)));
  // Refills health completely, so a call in mid-match would heal the fighter. maxHealh has to be
  // set first, as FullHealth builds on it.
  currentHealth = FullHealth();
  if (gm.playerMeter) gm.playerMeter->SetValue(maxMeteDamage, meterSpeed);
  if (gm.uiManager) gm.uiManager->ShowPlayerHealth(currentHealth, FullHealth());
}

void Player::SetAttack() {
  Character::SetAttack();
  GameManager::Instance->playerMeter->StartMeter();
}

void Player::SetDefend() {
  Character::SetDefend();
  GameManager::Instance->playerMeter->HideMeter();
}

void Player::OnDamage(int playerID, float damage, int attackID) {
  Character::OnDamage(playerID, damage, attackID);
  if (GameManager::Instance && GameManager::Instance->uiManager)
    GameManager::Instance->uiManager->ShowPlayerHealth(currentHealth, FullHealth());
}

void Player::SetLevelBody() {
  if (levelBodies.empty()) return;
  GameManager& gm = *GameManager::Instance;
  int n = static_cast<int>(levelBodies.size());
  int i = gm.SelectedPlayer();
  // Selections past the last body wrap round: 7 with 5 bodies wears body 2.
  if (i >= n) i = i % n;
  // A negative selection cannot come from the game itself; treat it as the first character.
  if (i < 0) i = 0;
  WearBody(i);
  if (gm.uiManager) gm.uiManager->SetPlayerIcon(gm.getIcon(levelBodies[static_cast<size_t>(i)]->name()));
  // A character of a pack may grow otherwise than the one worn before: its own health and dial.
  const content::Pack& pack = content::PackOf(world());
  // Characters with equal growth skip this, which leaves the current health as it is.
  if (pack.PowerOf(i) != pack.PowerOf(statsOf_) || pack.HealthOf(i) != pack.HealthOf(statsOf_)) StartHealthPower();
}

}  // namespace Korvane
