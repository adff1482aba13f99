// UIManager's upgrade panel: health and power levels, special attacks and
// shields for cash, or for a rewarded video when the cash is short.
#include "match/game_manager.h"
#include "match/number_format.h"
#include "platform/world.h"
#include "ui/ui_manager.h"
#include "fighters/character.h"

namespace Korvane {

namespace {
constexpr int kConsumablePrice = 250;
const std::string& FighterName() { return GameManager::Instance->player->myName; }
}  // namespace

void UIManager::ShowUpgrade() {
  upgradePanel->SetActive(true);
  GameManager& gm = *GameManager::Instance;
  int h = gm.HealthLevel(FighterName());
  int p = gm.PowerLevel(FighterName());
  int a = gm.TotalAttacks();
  int s = gm.TotalShields();
  healthPrice->SetText(Format00(getPowerCash(h + 1)));
  healthTitle->SetText("HEALTH(" + Decimal(h + 1) + ")");
  powerPrice->SetText(Format00(getPowerCash(p + 1)));
  powerTitle->SetText("POWER(" + Decimal(p + 1) + ")");
  specialAttackPrice->SetText("250");
  specialAttackTitle->SetText("Attacks(" + Decimal(a) + ")");
  shieldPrice->SetText("250");
  shieldTitle->SetText("Shields(" + Decimal(s) + ")");
  RefreshVideoBadges();
}

void UIManager::HideUpgrade() { upgradePanel->SetActive(false); }

void UIManager::RefreshVideoBadges() {
  GameManager& gm = *GameManager::Instance;
  int c = gm.Cash();
  videoadHealth->SetActive(c < getPowerCash(gm.HealthLevel(FighterName()) + 1));
  videoad->SetActive(c < getPowerCash(gm.PowerLevel(FighterName()) + 1));
  specialAttackvideoad->SetActive(c < kConsumablePrice);
  shieldvideoad->SetActive(c < kConsumablePrice);
}

namespace {
// Rewarded-video callbacks may arrive after the scene is gone: they go through a Ref.
template <class Fn>
pf::AdService::RewardedDone Callback(UIManager* self, Fn fn) {
  pf::Ref<UIManager> ref(self);
  return [ref, fn](bool completed, std::string advertiser) {
    if (UIManager* ui = ref.Get()) (ui->*fn)(completed, std::move(advertiser));
  };
}
}  // namespace

void UIManager::UpgradeHealth() {
  GameManager& gm = *GameManager::Instance;
  gm.GA_DesignEvent("Health upgraded");
  int h = gm.HealthLevel(FighterName());
  int price = getPowerCash(h + 1);
  if (gm.Cash() < price) {
    world().services().ads->ShowRewarded(Callback(this, &UIManager::CompleteMethodHealth));
    return;
  }
  gm.GA_DesignEvent("Health bought using gold");
  gm.SetCash(gm.Cash() - price);
  gm.HealthLevel(FighterName(), h + 1);
  ShowUpgrade();
  gm.player->StartHealthPower();
}

void UIManager::UpgradeSlapPower() {
  GameManager& gm = *GameManager::Instance;
  gm.GA_DesignEvent("Power upgraded");
  int p = gm.PowerLevel(FighterName());
  int price = getPowerCash(p + 1);
  if (gm.Cash() < price) {
    world().services().ads->ShowRewarded(Callback(this, &UIManager::CompleteMethodPower));
    return;
  }
  gm.GA_DesignEvent("Power bought using gold");
  gm.SetCash(gm.Cash() - price);
  gm.PowerLevel(FighterName(), p + 1);
  ShowUpgrade();
  gm.player->StartHealthPower();
}

void UIManager::BuySpecialAttack() {
  GameManager& gm = *GameManager::Instance;
  if (gm.Cash() < kConsumablePrice) {
    world().services().ads->ShowRewarded(Callback(this, &UIManager::CompleteMethodSpecialAttack));
    return;
  }
  gm.SetCash(gm.Cash() - kConsumablePrice);
  gm.TotalAttacks(gm.TotalAttacks() + 1);
  ShowUpgrade();
  gm.GA_DesignEvent("Special Attack bought using gold");
}

void UIManager::BuyShield() {
  GameManager& gm = *GameManager::Instance;
  if (gm.Cash() < kConsumablePrice) {
    world().services().ads->ShowRewarded(Callback(this, &UIManager::CompleteMethodShield));
    return;
  }
  gm.SetCash(gm.Cash() - kConsumablePrice);
  gm.TotalShields(gm.TotalShields() + 1);
  ShowUpgrade();
  gm.GA_DesignEvent("Shield bought using gold");
}

namespace {
void LogClosed(pf::World& w, bool completed, const std::string& advertiser) {
  w.log().Info("Closed rewarded from: " + advertiser + " -> Completed " + (completed ? "True" : "False"));
}
}  // namespace

void UIManager::CompleteMethodHealth(bool completed, std::string advertiser) {
  LogClosed(world(), completed, advertiser);
  if (!completed) {
    AdNotAvailable->SetActive(true);
    Invoke("HideMessage", 1.5f);
    return;
  }
  GameManager& gm = *GameManager::Instance;
  gm.GA_DesignEvent("Health bought using video");
  gm.HealthLevel(FighterName(), gm.HealthLevel(FighterName()) + 1);
  ShowUpgrade();
  gm.player->StartHealthPower();
}

void UIManager::CompleteMethodPower(bool completed, std::string advertiser) {
  LogClosed(world(), completed, advertiser);
  if (!completed) {
    AdNotAvailable->SetActive(true);
    Invoke("HideMessage", 1.5f);
    return;
  }
  GameManager& gm = *GameManager::Instance;
  gm.GA_DesignEvent("Power bought using video");
  gm.PowerLevel(FighterName(), gm.PowerLevel(FighterName()) + 1);
  ShowUpgrade();
  gm.player->StartHealthPower();
}

void UIManager::CompleteMethodSpecialAttack(bool completed, std::string) {
  if (!completed) {
    AdNotAvailable->SetActive(true);
    Invoke("HideMessage", 1.5f);
    return;
  }
  GameManager& gm = *GameManager::Instance;
  gm.GA_DesignEvent("Special Attack bought using video");
  gm.TotalAttacks(gm.TotalAttacks() + 1);
  ShowUpgrade();
}

void UIManager::CompleteMethodShield(bool completed, std::string advertiser) {
  LogClosed(world(), completed, advertiser);
  if (!completed) {
    AdNotAvailable->SetActive(true);
    Invoke("HideMessage", 1.5f);
    return;
  }
  GameManager& gm = *GameManager::Instance;
  gm.GA_DesignEvent("Shield bought using video");
  gm.TotalShields(gm.TotalShields() + 1);
  ShowUpgrade();
}

}  // namespace Korvane
