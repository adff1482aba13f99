/*
 * Runs one match as a chain of timed sequences. A tap starts the first round, OnStartRound gives
 * the turn to a fighter, a blow comes in through OnAttack, and OnGameEnd plays the ending once.
 * currentPlayer, Input and IsGameEnd carry the turn between these steps, while the versus
 * countdown runs on timers called by name that share the static counter. The accessors at the end
 * go straight to the store, and the stage and fighter levels are clamped when read, not when
 * written.
 */
#include "match/game_manager.h"

#include "game_events.h"

#include <algorithm>

#include <cmath>

#include "content/pack.h"
#include "fighters/character.h"
#include "match/number_format.h"
#include "match/player_meter.h"
#include "platform/world.h"
#include "presentation/camera_controller.h"
#include "presentation/sound_controller.h"
#include "ui/experience.h"
#include "ui/ui_manager.h"

namespace Korvane {

pf::Ref<GameManager> GameManager::Instance;
// Only a starting value: OnCreate replaces it with the content pack's countdown length.
int GameManager::counter = 5;

namespace {
const char* const kVersusScene = "Multiplayer";
}

// StartCountDown and DecrementCounter are also named as strings in the Invoke and CancelInvoke
// calls below, so a rename has to reach both places.
const pf::HandlerTable* GameManager::Handlers() const {
  return pf::RegisteredTable<GameManager>([] {
    pf::HandlerTable t;
    t.Add("TapToStart", &GameManager::TapToStart)
        .Add("SwitchRound", &GameManager::SwitchRound)
        .Add("OnAttack", &GameManager::OnAttack)
        .Add("OnPowerAttack", &GameManager::OnPowerAttack)
        .Add("OnShieldPressed", &GameManager::OnShieldPressed)
        .Add("OnGameEnd", &GameManager::OnGameEnd)
        .Add("StartCountDown", &GameManager::StartCountDown)
        .Add("DecrementCounter", &GameManager::DecrementCounter)
        .Add("SetLevelNo", &GameManager::SetLevelNo)
        .Add("SetCash", &GameManager::SetCash);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(GameManager);

bool GameManager::InMultiplayer() const { return world().ActiveSceneName() == kVersusScene; }

void GameManager::OnCreate() {
  Instance = this;
  // The count outlives the scene: a countdown cut short by a reload must not
  // carry its stale value into the next match's first countdown.
  counter = content::PackOf(world()).countdownSeconds;
  world().services().analytics->Initialize();
  DamageText->GetComponent<pf::Text>()->SetText("");
  pf::Random& rnd = world().random();
  // The list's size is the upper bound and the result is used as an index, so each of the three
  // lists drawn from here needs at least one entry. The draws share the world's random stream:
  // adding or reordering one changes what later draws give for the same seed.
  int i = rnd.Range(0, static_cast<int>(skyBoxMaterials.size()));
  world().render().skybox = skyBoxMaterials[static_cast<size_t>(i)];
  int j = rnd.Range(0, static_cast<int>(EnvironmentTextures.size()));
  EnvironmentMat->mainTexture = EnvironmentTextures[static_cast<size_t>(j)];
  if (LevelText) {
    // The first and third skyboxes take the text colour set in content; the others get white.
    if (i == 0 || i == 2) {
      pf::Color c = LevelTextColor;
      c.a += 255;  // fully opaque once clamped
      LevelText->color = c;
    } else {
      LevelText->color = pf::Color::White();
    }
  }
  int k = rnd.Range(0, static_cast<int>(IntroParticles.size()));
  IntroParticles[static_cast<size_t>(k)]->SetActive(true);
}

void GameManager::OnFirstFrame() {
  world().services().ads->Initialize();
  // Hidden before TapToStart can run, because that call switches the meter on; the other way round
  // a versus match would open with its dial hidden.
  playerMeter->HideMeter();
  // A versus match starts by itself, without waiting for a tap.
  if (InMultiplayer()) {
    TapToStart();
  } else if (LevelNo() > 0 && LevelNo() % content::PackOf(world()).ratingEvery == 0 &&
             world().store().GetInt("FirstShow", 0) != 2) {
    // Reached when the stage is a positive multiple of ratingEvery, and not once FirstShow is
    // stored as 2. With ratingEvery at 5, that means stages 5, 10, 15 and so on; the test for
    // above 0 keeps out stage 0, which also divides evenly.
    world().services().rating->ForceShow();
  }
  GA_ProgressionEvent(1, "Level No: " + Decimal(LevelNo()));
}

void GameManager::TapToStart() {
  // "Start Pressed" goes to the analytics from the event (MatchAnalytics).
  world().events().Emit(game::MatchStarted{InMultiplayer()});
  SwitchRound();
  StartSequence("StartBell", StartBell());
  playerMeter->StartMeter();
  player->SetLevelBody();
  // Writing the balance back looks idle, but it stores the default of 100 in a profile that has
  // none and makes the UI show the amount.
  SetCash(Cash());
}

void GameManager::SwitchRound() {
  // Two calls close together must pass the turn once. If the waiting sequence were left to run,
  // each would flip currentPlayer and the turn would come back to the same fighter.
  StopSequence("OnStartRound");
  StartSequence("OnStartRound", OnStartRound());
}

pf::Sequence GameManager::OnStartRound() {
  // currentPlayer is still null in the first round, which therefore opens after 0.5 seconds
  // instead of 1.5.
  co_await pf::Wait(currentPlayer ? 1.5 : 0.5);
  // The match may have ended during the wait, and then the turn must not pass on.
  if (IsGameEnd) co_return;
  // The fighter who has just attacked goes on the defence before currentPlayer changes hands.
  if (currentPlayer) currentPlayer->SetDefend();
  // From null the turn goes to the player, then to the enemy, then back to the player.
  if (!currentPlayer || currentPlayer != player) {
    currentPlayer = player;
    IsPlayer = true;
  } else {
    currentPlayer = enemy;
    IsPlayer = false;
  }
  world().events().Emit(game::TurnChanged{IsPlayer});
  // Counted from the change of turn, while Input opens 2 seconds after it, so the player has about
  // 3 seconds to act before the countdown appears.
  if (InMultiplayer() && IsPlayer) Invoke("StartCountDown", 5);
  if (cameraController) cameraController->SetTarget(IsPlayer);
  co_await pf::Wait(2);
  if (cameraController) cameraController->SetNoramlFOV();
  if (currentPlayer && currentPlayer->object().activeSelf()) currentPlayer->SetAttack();
  // Opens on the enemy's turn too, which is why OnPowerAttack also checks whose turn it is.
  Input = true;
}

pf::Sequence GameManager::StartBell() {
  if (uiManager) uiManager->HideUpgrade();
  co_await pf::Wait(2);
  if (SoundController::Instance) SoundController::Instance->PlayMatchStart();
  co_await pf::Wait(0);
  if (SoundController::Instance) SoundController::Instance->AmbianceSound();
}

void GameManager::OnAttack(float damage, float angle) {
  // No one holds the turn until the first OnStartRound has passed its wait.
  if (!currentPlayer) return;
  pf::Text* text = DamageText->GetComponent<pf::Text>();
  text->color = currentPlayer == player ? pf::Color::Green() : pf::Color::Red();
  // The number is what the blow takes off the target's health as its bar
  // shows it, so the two never disagree by a rounding.
  Character* target = currentPlayer == player ? enemy.Get() : player.Get();
  // Must be worked out before the attacker's OnAttack below, while currentHealth is still the
  // health from before the blow. Without a target the health counts as 0, and the number is simply
  // the damage rounded.
  text->SetText(Decimal(ShownDamage(target ? target->currentHealth : 0, damage)));
  currentPlayer->OnAttack(damage, angle);
  // Closes the power attack until the next round opens it again.
  Input = false;
  if (InMultiplayer()) ResetCountdown();
}

void GameManager::ResetCountdown() {
  counter = content::PackOf(world()).countdownSeconds;
  // Both timers are cancelled because the attack may come before the countdown has appeared, with
  // StartCountDown still pending, or while it is already ticking.
  CancelInvoke("DecrementCounter");
  CancelInvoke("StartCountDown");
  CountDonwText->SetActive(false);
}

void GameManager::OnPowerAttack() {
  if (!Input || !currentPlayer || currentPlayer != player) return;
  player->OnPowerAttack();
  GA_ProgressionEvent(1, "Power Punch Pressed");
  if (InMultiplayer()) ResetCountdown();
  Input = false;
}

void GameManager::OnShieldPressed() {
  GA_ProgressionEvent(1, "Shield Pressed");
  if (currentPlayer) currentPlayer->OnShieldPressed();
}

void GameManager::StartCountDown() {
  GA_ProgressionEvent(1, "Multiplayer Countdown started");
  CountDonwText->SetActive(true);
  // The first tick comes without delay, so the number shows as soon as the text does.
  InvokeRepeating("DecrementCounter", 0, 1);
}

// Shows the count before lowering it, so 0 is shown too. From 5 the ticks show 5, 4, 3, 2, 1 and
// 0, and the tick that shows 0 taps the meter on the player's behalf, five seconds after the
// first.
void GameManager::DecrementCounter() {
  CountDonwText->GetComponent<pf::Text>()->SetText(Decimal(counter));
  world().events().Emit(game::CountdownTicked{counter});
  --counter;
  if (counter >= 0) return;
  counter = content::PackOf(world()).countdownSeconds;
  playerMeter->OnClicked();
  CountDonwText->SetActive(false);
  CancelInvoke("DecrementCounter");
  CancelInvoke("StartCountDown");
}

void GameManager::OnGameEnd(bool HasPlayerWon) {
  if (IsGameEnd) return;
  // Set before the event goes out, so a listener that reports the end again is turned away by the
  // check above.
  IsGameEnd = true;
  // "Match Ended" goes to the analytics from the event (MatchAnalytics).
  world().events().Emit(game::MatchEnded{HasPlayerWon});
  StartSequence("GameEnd", GameEnd(HasPlayerWon));
}

// The outcome's sound and experience come after 1 second, the camera turns to the winner after 2,
// and the end panel opens after 4, when the experience has already been granted.
pf::Sequence GameManager::GameEnd(bool HasPlayerWon) {
  co_await pf::Wait(1);
  if (HasPlayerWon) {
    GA_ProgressionEvent(2, "Player Won");
    if (SoundController::Instance) SoundController::Instance->OnGameWin();
    player->OnGameWin();
    if (WinParticle) WinParticle->SetActive(true);
    Experience::GainExp(world(), content::PackOf(world()).winExperience);
  } else {
    GA_ProgressionEvent(2, "Player Lost");
    if (SoundController::Instance) SoundController::Instance->OnGameOver();
    enemy->OnGameWin();
    Experience::GainExp(world(), content::PackOf(world()).lossExperience);
  }
  co_await pf::Wait(1);
  if (cameraController) {
    cameraController->SetTarget(HasPlayerWon);
    cameraController->SetNoramlFOV();
  }
  co_await pf::Wait(2);
  if (uiManager) uiManager->OnGameEnd(HasPlayerWon);
}

// The first band that holds the angle wins. The lower edge is excluded, so for bands 0 to 30 and
// 30 to 60 an angle of 30 belongs to the first. An angle outside the bands gets a random target,
// which uses up a draw and needs Targets not to be empty.
int GameManager::getAttackID(float Angle) {
  for (const AttackTarget& t : Targets)
    if (t.minAngle < Angle && Angle <= t.maxAngle) return t.attackID;
  int i = world().random().Range(0, static_cast<int>(Targets.size()));
  return Targets[static_cast<size_t>(i)].attackID;
}

// Matches pvName anywhere in the icon's name and takes the first hit. With no hit it falls back to
// the first icon, or to null when there are none.
std::shared_ptr<pf::Sprite> GameManager::getIcon(const std::string& pvName) const {
  std::shared_ptr<pf::Sprite> answer = characterIcons.empty() ? nullptr : characterIcons.front();
  for (const auto& icon : characterIcons)
    if (icon && icon->name.find(pvName) != std::string::npos) return icon;
  return answer;
}

void GameManager::GA_ProgressionEvent(int status, const std::string& s) {
  world().services().analytics->Progression(status, s);
}
void GameManager::GA_DesignEvent(const std::string& s) { world().services().analytics->Design(s); }

// --- profile accessors: every read goes to the store ---

int GameManager::LevelNo() const { return std::clamp(world().store().GetInt("GameLevel", 1), -kStageBound, kStageBound); }
// Stored as given; LevelNo applies the bound when it reads the value back.
void GameManager::SetLevelNo(int value) {
  world().store().SetInt("GameLevel", value);
  if (uiManager) uiManager->SetPlayerLevel();
}
int GameManager::Cash() const { return world().store().GetInt("GameCash", 100); }
void GameManager::SetCash(int value) {
  world().store().SetInt("GameCash", value);
  if (uiManager) uiManager->ShowCash(value);
}
// The fighter's name is part of the store key, so renaming a fighter would make its level read as
// 0.
int GameManager::HealthLevel(const std::string& pName) const {
  return std::clamp(world().store().GetInt(pName + "HealthLevel", 0), 0, kLevelBound);
}
void GameManager::HealthLevel(const std::string& pName, int hLevel) { world().store().SetInt(pName + "HealthLevel", hLevel); }
int GameManager::PowerLevel(const std::string& pName) const {
  return std::clamp(world().store().GetInt(pName + "PowerLevel", 0), 0, kLevelBound);
}
void GameManager::PowerLevel(const std::string& pName, int pLevel) { world().store().SetInt(pName + "PowerLevel", pLevel); }
int GameManager::TotalAttacks() const { return world().store().GetInt("SpecialAttacksCount", 0); }
void GameManager::TotalAttacks(int n) { world().store().SetInt("SpecialAttacksCount", n); }
int GameManager::TotalShields() const { return world().store().GetInt("ShieldsCount", 0); }
void GameManager::TotalShields(int n) { world().store().SetInt("ShieldsCount", n); }
int GameManager::SelectedPlayer() const { return world().store().GetInt("SelectedPlayer", 0); }
void GameManager::SetSelectedPlayer(int value) {
  // Compared before the write, since SelectedPlayer reads the store and would afterwards return
  // the new value. Choosing the same fighter again sends no event.
  const bool changed = SelectedPlayer() != value;
  world().store().SetInt("SelectedPlayer", value);
  if (changed) world().events().Emit(game::FighterSelected{value});
}

}  // namespace Korvane
