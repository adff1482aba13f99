/*
 * Drives the match HUD and the end panel, and registers by name the handlers that buttons and
 * delayed calls reach. Match state is read from GameManager when needed, so its Instance must be
 * set by the first OnAfterFrame. Taps are passed on to GameManager or its meter, and results are
 * drawn through the Show and Set methods. OnGameEnd writes the reward into eReward and binds the
 * end button to one of two handlers; both lead to EndAction, which reads that label back, pays it
 * and loads scene 0.
 */
#include "ui/ui_manager.h"

#include "content/pack.h"
#include "match/game_manager.h"
#include "match/number_format.h"
#include "match/player_meter.h"
#include "match/saturating.h"
#include "platform/tween.h"
#include "platform/world.h"
#include "ui/player_name.h"

namespace Korvane {

// Invoke, Bind, Unbind and IsBound find a method by the string given here, so a string changed in
// this table must change in those calls as well, for example "HideMessage" or "OnGamaEndClaim".
const pf::HandlerTable* UIManager::Handlers() const {
  return pf::RegisteredTable<UIManager>([] {
    pf::HandlerTable t;
    t.Add("OnAttack", &UIManager::OnAttack)
        .Add("OnPowerAttack", &UIManager::OnPowerAttack)
        .Add("OnShield", &UIManager::OnShield)
        .Add("TapToStart", &UIManager::TapToStart)
        .Add("HideMessage", &UIManager::HideMessage)
        .Add("HideAISearchComplete", &UIManager::HideAISearchComplete)
        .Add("ShowMessage", &UIManager::ShowMessage)
        .Add("OnGameEnd", &UIManager::OnGameEnd)
        .Add("ShowUpgrade", &UIManager::ShowUpgrade)
        .Add("HideUpgrade", &UIManager::HideUpgrade)
        .Add("UpgradeHealth", &UIManager::UpgradeHealth)
        .Add("UpgradeSlapPower", &UIManager::UpgradeSlapPower)
        .Add("BuySpecialAttack", &UIManager::BuySpecialAttack)
        .Add("BuyShield", &UIManager::BuyShield)
        .Add("OnSoundButtonClick", &UIManager::OnSoundButtonClick)
        .Add("OnVibrationButtonClick", &UIManager::OnVibrationButtonClick)
        .Add("OnReducedMotionButtonClick", &UIManager::OnReducedMotionButtonClick)
        .Add("OnLanguageButtonClick", &UIManager::OnLanguageButtonClick)
        .Add("ShowSettings", &UIManager::ShowSettings)
        .Add("OnResumeClick", &UIManager::OnResumeClick)
        .Add("OnRestartClick", &UIManager::OnRestartClick)
        .Add("StoreName", &UIManager::StoreName)
        .Add("CloseNamePanel", &UIManager::CloseNamePanel)
        .Add("OnCharacterSelectionPanelPressed", &UIManager::OnCharacterSelectionPanelPressed)
        .Add("OnShowCharacters", &UIManager::OnShowCharacters)
        .Add("rateUs", &UIManager::rateUs)
        .Add("VersusModePressed", &UIManager::VersusModePressed)
        .Add("OnGamaEndClaim", &UIManager::OnGamaEndClaim)
        .Add("OnGameEndRestart", &UIManager::OnGameEndRestart);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(UIManager);

void UIManager::OnCreate() {
  // Online is assumed until the reachability listener, first registered from OnAfterFrame, reports
  // otherwise.
  isInternetConnected = true;
}

void UIManager::OnFirstFrame() {
  SetSound();
  SetComfortSwitches();
  if (world().ActiveSceneName() != "Multiplayer") {
    GameManager& gm = *GameManager::Instance;
    // Stage 3 is still locked; stage 4 is the first to open versus mode.
    bool unlocked = gm.LevelNo() > 3;
    if (MultiplayerLock) MultiplayerLock->SetActive(!unlocked);
    if (MultiplayerButton)
      if (auto* b = MultiplayerButton->GetComponent<pf::Button>()) b->SetInteractable(unlocked);
    // Stays hidden until TapToStart shows it; OnAfterFrame can only hide it or make it tappable.
    InGameAttack->object().SetActive(false);
    ShowUpgrade();
  }
  // Runs in both kinds of scene, since it also fills in the opponent's name in "Multiplayer".
  SetUserName();
}

void UIManager::OnAfterFrame() {
  // Cash and stock can change while the panel is open, so the badges are worked out again each
  // frame it is visible.
  if (upgradePanel && upgradePanel->activeInHierarchy()) RefreshVideoBadges();
  GameManager& gm = *GameManager::Instance;
  // Never shows a hidden button: the start of a match and the meter do that.
  if (gm.TotalAttacks() <= 0) {
    InGameAttack->object().SetActive(false);
  } else {
    InGameAttack->SetInteractable(true);
  }
  if (gm.TotalShields() <= 0) {
    InGameShield->object().SetActive(false);
  } else {
    InGameShield->SetInteractable(true);
  }
  // The call registers the listener once, asks again, and returns the last answer MyListener
  // stored.
  isInternetConnected = CheckInternetConnection();
}

void UIManager::OnDestroy() {
  // No reachability answer may reach a controller that is gone.
  if (listenerId_ != 0) world().services().reachability->RemoveListener(listenerId_);
  // Zero marks "not registered", the same test CheckInternetConnection uses before adding a
  // listener.
  listenerId_ = 0;
}

void UIManager::ShowCash(int value) { cash->SetText(Decimal(value)); }

void UIManager::SetPlayerLevel() { StageNumber->SetText(pf::Tr("Stage %d", {Decimal(GameManager::Instance->LevelNo())})); }

// Here min is the current health and max the full value, which must not be zero: 30 of 120 fills
// the bar to 0.25.
void UIManager::ShowPlayerHealth(float min, float max) {
  pHealth->SetText(HealthText(min));
  pHealthFiller->SetFillAmount(min / max);
}

void UIManager::ShowAIHealth(float min, float max) {
  aHealth->SetText(HealthText(min));
  aHealthFiller->SetFillAmount(min / max);
}

void UIManager::SetPlayerIcon(std::shared_ptr<pf::Sprite> p) { pIcon->SetSprite(std::move(p)); }
void UIManager::SetAIIcon(std::shared_ptr<pf::Sprite> p) { aIcon->SetSprite(std::move(p)); }

void UIManager::ShowMessage(const std::string& title, const std::string& _msg) {
  msg->SetActive(true);
  // The message box speaks the game's words: what the game raises is in the catalogue.
  msgTitle->SetText(pf::Tr(title));
  msgDetail->SetText(pf::Tr(_msg));
  // The callback holds its own Ref to the panel and tests it, because the panel may be gone when
  // the 2.5 seconds are up.
  pf::Ref<pf::Object> panel = msg;
  world().tweens().DelayedCall(object(), 2.5f, [panel] {
    if (panel) panel->SetActive(false);
  });
}

// Closes the notices that VersusModePressed and a missed rewarded video open for 1.5 seconds; the
// ShowMessage box has its own timer.
void UIManager::HideMessage() {
  if (msgVersusMode) msgVersusMode->SetActive(false);
  if (AdNotAvailable) AdNotAvailable->SetActive(false);
}

void UIManager::HideAISearchComplete() { AISearchComplete->SetActive(false); }

void UIManager::OnAttack() { GameManager::Instance->playerMeter->OnClicked(); }
void UIManager::OnPowerAttack() { GameManager::Instance->OnPowerAttack(); }

void UIManager::OnShield() {
  // Hidden at once, and OnAfterFrame will not bring it back even if shields remain.
  InGameShield->object().SetActive(false);
  GameManager::Instance->OnShieldPressed();
}

void UIManager::TapToStart() {
  pf::Store& store = world().store();
  AIName->SetText(store.GetString("AIName"));
  PlayerName->SetText(ShownName(store.GetString("UserName")));
  GameManager::Instance->TapToStart();
  AISearchComplete->SetActive(true);
  Invoke("HideAISearchComplete", 1.5f);
  InGameAttack->object().SetActive(true);
  InGameShield->object().SetActive(false);
  main->SetActive(false);
}

void UIManager::OnGameEnd(bool isWin) {
  gameEnd->SetActive(true);
  int stage = GameManager::Instance->LevelNo();
  eTitle->SetText(isWin ? pf::Tr("YOU WIN !") : pf::Tr("YOU LOSE !"));
  eType->SetText(isWin ? pf::Tr("CLAIM") : pf::Tr("HOME"));
  const content::Pack& pack = content::PackOf(world());
  int reward = isWin ? pack.winReward.At(stage) : pack.lossReward.At(stage);
  // EndAction parses this text to pay the player, so the format must stay one that ParseInteger
  // accepts.
  eReward->SetText(Format00(reward));
  // Bound once however often the panel opens: the upgrade buttons may already
  // carry these bindings from the scene, and a second one would buy twice per
  // tap. The end button keeps only the action of the result it now shows.
  pf::Ref<pf::Component> self(this);
  if (healthButton && !healthButton->IsBound(*this, "UpgradeHealth")) healthButton->Bind(self, "UpgradeHealth");
  if (powerButton && !powerButton->IsBound(*this, "UpgradeSlapPower")) powerButton->Bind(self, "UpgradeSlapPower");
  const char* action = isWin ? "OnGamaEndClaim" : "OnGameEndRestart";
  eButton->Unbind(*this, isWin ? "OnGameEndRestart" : "OnGamaEndClaim");
  if (!eButton->IsBound(*this, action)) eButton->Bind(self, action);
}

void UIManager::OnGamaEndClaim() { EndAction(true); }
void UIManager::OnGameEndRestart() { EndAction(false); }

void UIManager::EndAction(bool raiseStage) {
  pf::Store::Transaction claim(world().store());  // the reward and the stage saved as one
  GameManager& gm = *GameManager::Instance;
  int stage = gm.LevelNo();
  const content::Pack& pack = content::PackOf(world());
  // The stage is the one just played, before any raise. With interstitialAfterStage 3 and
  // interstitialEvery 2, stages 4, 6 and 8 would show one; interstitialEvery must not be zero.
  if (isFree && stage > pack.interstitialAfterStage && stage % pack.interstitialEvery == 0)
    world().services().ads->ShowInterstitial();
  int reward = 0;
  bool parsed = ParseInteger(eReward->text(), reward);
  // An unreadable label pays nothing, but a win still raises the stage.
  if (!parsed) reward = 0;
  world().log().Info(parsed ? "True" : "False");
  gm.SetCash(SaturatingAdd(gm.Cash(), reward));
  // A versus win pays its reward without advancing the single-player stage.
  if (raiseStage && world().ActiveSceneName() != "Multiplayer") gm.SetLevelNo(gm.LevelNo() + 1);
  world().LoadScene(0);
}

}  // namespace Korvane
