// UIManager: the one controller of everything the player sees around the
// fight: the match HUD and end panel (ui_manager.cpp), the upgrade panel
// (ui_manager_upgrades.cpp) and the menus and settings (ui_manager_menus.cpp).
#pragma once

#include <memory>
#include <string>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace Korvane {

class UIManager : public pf::Component {
  PF_COMPONENT(UIManager)
 public:
  // --- content, in declaration order ---
  pf::Ref<pf::Text> pHealth;
  pf::Ref<pf::Image> pHealthFiller;
  pf::Ref<pf::Text> StageNumber;
  pf::Ref<pf::Image> pIcon;
  pf::Ref<pf::Text> UserName;
  // Written just in the Multiplayer scene, by SetUserName; TapToStart fills AIName instead.
  pf::Ref<pf::Text> OpponentName;
  // Hidden on the first frame outside Multiplayer, shown by TapToStart, and hidden again when no
  // attacks are left.
  pf::Ref<pf::Button> InGameAttack;
  pf::Ref<pf::Button> InGameShield;
  pf::Ref<pf::Text> aHealth;
  pf::Ref<pf::Image> aHealthFiller;
  pf::Ref<pf::Image> aIcon;
  pf::Ref<pf::Object> gameEnd;
  pf::Ref<pf::Text> eTitle;
  // Both display and storage: EndAction reads the amount to pay from this text.
  pf::Ref<pf::Text> eReward;
  pf::Ref<pf::Text> eType;
  // Carries one of two actions, OnGamaEndClaim after a win or OnGameEndRestart after a loss;
  // OnGameEnd removes the other.
  pf::Ref<pf::Button> eButton;
  pf::Ref<pf::Text> cash;
  pf::Ref<pf::Object> main;
  pf::Ref<pf::Object> characterSelection;
  pf::Ref<pf::Object> upgradePanel;
  pf::Ref<pf::Text> healthTitle;
  pf::Ref<pf::Text> healthPrice;
  pf::Ref<pf::Button> healthButton;
  pf::Ref<pf::Object> videoadHealth;
  pf::Ref<pf::Text> powerTitle;
  pf::Ref<pf::Text> powerPrice;
  pf::Ref<pf::Button> powerButton;
  pf::Ref<pf::Object> videoad;
  pf::Ref<pf::Text> specialAttackTitle;
  pf::Ref<pf::Text> specialAttackPrice;
  pf::Ref<pf::Button> specialAttackButton;
  pf::Ref<pf::Object> specialAttackvideoad;
  pf::Ref<pf::Text> shieldTitle;
  pf::Ref<pf::Text> shieldPrice;
  pf::Ref<pf::Button> shieldButton;
  pf::Ref<pf::Object> shieldvideoad;
  pf::Ref<pf::Object> msg;
  // Shown when versus mode is pressed while offline; HideMessage closes it 1.5 seconds later.
  pf::Ref<pf::Object> msgVersusMode;
  pf::Ref<pf::Object> AISearchComplete;
  pf::Ref<pf::Object> AdNotAvailable;
  pf::Ref<pf::Text> msgTitle;
  pf::Ref<pf::Text> msgDetail;
  pf::Ref<pf::Text> PlayerName;
  pf::Ref<pf::Text> AIName;
  pf::Ref<pf::Object> settings;
  // Child 0 of its object is the "on" icon and child 1 the "off" icon; the comfort switches use
  // the same order.
  pf::Ref<pf::Button> soundOnOff;
  pf::Ref<pf::Object> NamePanel;
  pf::Ref<pf::Object> CharacterSelectionPanel;
  pf::Ref<pf::Object> LoadingPanel;
  // Carries the InputField; without it, CloseNamePanel falls back to a generated name.
  pf::Ref<pf::Object> InputF;
  pf::Ref<pf::Object> MultiplayerButton;
  pf::Ref<pf::Object> MultiplayerLock;
  pf::Ref<pf::Button> vibrationOnOff;      // content, may be absent: the comfort switches,
  pf::Ref<pf::Button> reducedMotionOnOff;  // kept in keys of their own (presentation/comfort.h)
  // The last answer from the reachability listener. It starts as true, so versus mode isn't
  // refused before an answer has come.
  bool isInternetConnected = true;
  bool isFree = true;  // the scene may store false: then the end panel shows no interstitials

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnAfterFrame() override;
  void OnDestroy() override;
  const pf::HandlerTable* Handlers() const override;

  // --- HUD and end panel ---
  void ShowCash(int value);
  void SetPlayerLevel();
  void ShowPlayerHealth(float min, float max);
  void ShowAIHealth(float min, float max);
  void SetPlayerIcon(std::shared_ptr<pf::Sprite> p);
  void SetAIIcon(std::shared_ptr<pf::Sprite> p);
  void ShowMessage(const std::string& title, const std::string& _msg);
  void HideMessage();
  void HideAISearchComplete();
  void OnGameEnd(bool isWin);
  void OnAttack();
  void OnPowerAttack();
  void OnShield();
  void TapToStart();

  // --- upgrades and consumables ---
  void ShowUpgrade();
  void HideUpgrade();
  void UpgradeHealth();
  void UpgradeSlapPower();
  void BuySpecialAttack();
  void BuyShield();
  void CompleteMethodHealth(bool completed, std::string advertiser);
  void CompleteMethodPower(bool completed, std::string advertiser);
  void CompleteMethodSpecialAttack(bool completed, std::string advertiser);
  void CompleteMethodShield(bool completed, std::string advertiser);
  int getPowerCash(int lvl) const;  // the pack's upgrade price of level lvl
  void RefreshVideoBadges();

  // --- menus and settings ---
  void SetSound();
  void OnSoundButtonClick();
  void SetComfortSwitches();
  void OnVibrationButtonClick();
  void OnReducedMotionButtonClick();
  // The next of the shipped languages, stored as the player's choice (platform/language.h) and spoken at once.
  void OnLanguageButtonClick();
  void ShowSettings();
  void ShowLeague();
  void OnResumeClick();
  void OnRestartClick();
  void SetUserName();
  void StoreName(std::string name);
  void CloseNamePanel();
  void OnCharacterSelectionPanelPressed(int Index);
  void OnShowCharacters();
  void rateUs();
  void VersusModePressed();
  bool CheckInternetConnection();
  void MyListener(bool isInternetAvailable);

 private:
  void OnGamaEndClaim();
  void OnGameEndRestart();
  // `raiseStage` is true for a win and false for a loss; the reward is paid in both cases.
  void EndAction(bool raiseStage);
  int listenerId_ = 0;  // the reachability registration, 0 before the first check
};

}  // namespace Korvane
