// UIManager's upgrade panel: health and power levels, special attacks and
// shields for cash, or for a rewarded video when the cash is short.
#include <algorithm>
#include <limits>

#include "content/pack.h"
#include "match/game_manager.h"
#include "match/number_format.h"
#include "match/saturating.h"
#include "platform/world.h"
#include "ui/ui_manager.h"
#include "fighters/character.h"
#include "game_events.h"

namespace Korvane {

namespace {
const std::string& FighterName() { return GameManager::Instance->player->myName; }
}  // namespace

int UIManager::getPowerCash(int lvl) const { return content::PackOf(world()).upgradePrice.At(lvl); }

void UIManager::ShowUpgrade() {
  upgradePanel->SetActive(true);
  GameManager& gm = *GameManager::Instance;
  int h = gm.HealthLevel(FighterName());
  int p = gm.PowerLevel(FighterName());
  int a = gm.TotalAttacks();
  int s = gm.TotalShields();
  healthPrice->SetText(Format00(getPowerCash(h + 1)));
  healthTitle->SetText(pf::Tr("HEALTH(%d)", {Decimal(h + 1)}));
  powerPrice->SetText(Format00(getPowerCash(p + 1)));
  powerTitle->SetText(pf::Tr("POWER(%d)", {Decimal(p + 1)}));
  specialAttackPrice->SetText(Decimal(content::PackOf(world()).consumablePrice));
  specialAttackTitle->SetText(pf::Tr("Attacks(%d)", {Decimal(a)}));
  shieldPrice->SetText(Decimal(content::PackOf(world()).consumablePrice));
  shieldTitle->SetText(pf::Tr("Shields(%d)", {Decimal(s)}));
  RefreshVideoBadges();
}

void UIManager::HideUpgrade() { upgradePanel->SetActive(false); }

namespace {
// What a tap on an item at its top does: nothing, so it offers no video either.
bool LevelOnSale(int level) { return level < kLevelBound; }
bool StockOnSale(int count) { return count < std::numeric_limits<int>::max(); }
}  // namespace

void UIManager::RefreshVideoBadges() {
  GameManager& gm = *GameManager::Instance;
  int c = gm.Cash();
  int h = gm.HealthLevel(FighterName());
  int p = gm.PowerLevel(FighterName());
  videoadHealth->SetActive(LevelOnSale(h) && c < getPowerCash(h + 1));
  videoad->SetActive(LevelOnSale(p) && c < getPowerCash(p + 1));
  specialAttackvideoad->SetActive(StockOnSale(gm.TotalAttacks()) && c < content::PackOf(world()).consumablePrice);
  shieldvideoad->SetActive(StockOnSale(gm.TotalShields()) && c < content::PackOf(world()).consumablePrice);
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

namespace {

// The two level upgrades and the two consumables differ only in names and in
// which profile value they raise; one path each keeps them from drifting apart.
struct LevelItem {
  game::Item item;
  const char* tapped;      // design event of every tap
  const char* boughtGold;  // design event of a cash purchase
  const char* boughtVideo; // design event of a video grant
  int (GameManager::*get)(const std::string&) const;
  void (GameManager::*set)(const std::string&, int);
};
const LevelItem kHealth{game::Item::Health, "Health upgraded", "Health bought using gold", "Health bought using video",
                        &GameManager::HealthLevel, &GameManager::HealthLevel};
const LevelItem kPower{game::Item::Power, "Power upgraded", "Power bought using gold", "Power bought using video",
                       &GameManager::PowerLevel, &GameManager::PowerLevel};

struct StockItem {
  game::Item item;
  const char* boughtGold;
  const char* boughtVideo;
  int (GameManager::*get)() const;
  void (GameManager::*set)(int);
};
const StockItem kSpecialAttack{game::Item::SpecialAttack, "Special Attack bought using gold", "Special Attack bought using video",
                               &GameManager::TotalAttacks, &GameManager::TotalAttacks};
const StockItem kShield{game::Item::Shield, "Shield bought using gold", "Shield bought using video", &GameManager::TotalShields,
                        &GameManager::TotalShields};

void LogClosed(pf::World& w, bool completed, const std::string& advertiser) {
  w.log().Info("Closed rewarded from: " + advertiser + " -> Completed " + (completed ? "True" : "False"));
}

// Taps that find too little cash ask for a video instead; the answer comes back here.
bool ShowMissedVideo(UIManager& ui, bool completed) {
  if (completed) return false;
  ui.AdNotAvailable->SetActive(true);
  ui.Invoke("HideMessage", 1.5f);
  return true;
}

void BuyLevel(UIManager& ui, const LevelItem& item, void (UIManager::*onVideo)(bool, std::string)) {
  GameManager& gm = *GameManager::Instance;
  gm.GA_DesignEvent(item.tapped);
  int level = (gm.*item.get)(FighterName());
  // A level at the top is not sold: the cash would go and the level stay.
  if (!LevelOnSale(level)) return;
  int price = ui.getPowerCash(level + 1);
  if (gm.Cash() < price) {
    ui.world().services().ads->ShowRewarded(Callback(&ui, onVideo));
    return;
  }
  gm.GA_DesignEvent(item.boughtGold);
  {
    // The cash and the level are one purchase: saved together or not at all.
    pf::Store::Transaction purchase(ui.world().store());
    gm.SetCash(gm.Cash() - price);
    (gm.*item.set)(FighterName(), level + 1);
  }
  ui.world().events().Emit(game::Purchased{item.item, price, game::PaidBy::Cash});
  ui.ShowUpgrade();
  gm.player->StartHealthPower();
}

void GrantLevel(UIManager& ui, const LevelItem& item) {
  GameManager& gm = *GameManager::Instance;
  gm.GA_DesignEvent(item.boughtVideo);
  (gm.*item.set)(FighterName(), std::min((gm.*item.get)(FighterName()) + 1, kLevelBound));
  ui.world().events().Emit(game::Purchased{item.item, 0, game::PaidBy::Video});
  ui.ShowUpgrade();
  gm.player->StartHealthPower();
}

void BuyStock(UIManager& ui, const StockItem& item, void (UIManager::*onVideo)(bool, std::string)) {
  GameManager& gm = *GameManager::Instance;
  if (!StockOnSale((gm.*item.get)())) return;
  const int price = content::PackOf(ui.world()).consumablePrice;
  if (gm.Cash() < price) {
    ui.world().services().ads->ShowRewarded(Callback(&ui, onVideo));
    return;
  }
  {
    pf::Store::Transaction purchase(ui.world().store());
    gm.SetCash(gm.Cash() - price);
    (gm.*item.set)(SaturatingAdd((gm.*item.get)(), 1));
  }
  ui.world().events().Emit(game::Purchased{item.item, price, game::PaidBy::Cash});
  ui.ShowUpgrade();
  gm.GA_DesignEvent(item.boughtGold);
}

void GrantStock(UIManager& ui, const StockItem& item) {
  GameManager& gm = *GameManager::Instance;
  gm.GA_DesignEvent(item.boughtVideo);
  (gm.*item.set)(SaturatingAdd((gm.*item.get)(), 1));
  ui.world().events().Emit(game::Purchased{item.item, 0, game::PaidBy::Video});
  ui.ShowUpgrade();
}

}  // namespace

void UIManager::UpgradeHealth() { BuyLevel(*this, kHealth, &UIManager::CompleteMethodHealth); }
void UIManager::UpgradeSlapPower() { BuyLevel(*this, kPower, &UIManager::CompleteMethodPower); }
void UIManager::BuySpecialAttack() { BuyStock(*this, kSpecialAttack, &UIManager::CompleteMethodSpecialAttack); }
void UIManager::BuyShield() { BuyStock(*this, kShield, &UIManager::CompleteMethodShield); }

void UIManager::CompleteMethodHealth(bool completed, std::string advertiser) {
  LogClosed(world(), completed, advertiser);
  if (!ShowMissedVideo(*this, completed)) GrantLevel(*this, kHealth);
}

void UIManager::CompleteMethodPower(bool completed, std::string advertiser) {
  LogClosed(world(), completed, advertiser);
  if (!ShowMissedVideo(*this, completed)) GrantLevel(*this, kPower);
}

// The special attack's callback writes no log line.
void UIManager::CompleteMethodSpecialAttack(bool completed, std::string) {
  if (!ShowMissedVideo(*this, completed)) GrantStock(*this, kSpecialAttack);
}

void UIManager::CompleteMethodShield(bool completed, std::string advertiser) {
  LogClosed(world(), completed, advertiser);
  if (!ShowMissedVideo(*this, completed)) GrantStock(*this, kShield);
}

}  // namespace Korvane
