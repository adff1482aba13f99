// The character roster panel: the row of character buttons made from one
// template, the name, the price and buy control, the lock and the close control.
#include <algorithm>

#include "content/pack.h"
#include "fighters/character.h"
#include "roster/player_selection.h"
#include "roster/skin_item.h"
#include "scenes/art.h"
#include "scenes/menu_content.h"
#include "scenes/ui_builder.h"
#include "ui/purchase_confirm.h"
#include "ui/ui_manager.h"

namespace scenes {

namespace {

const pf::Color kCard{0.15f, 0.17f, 0.25f, 0.95f};

// Lays the buttons of the roster out in a centred row, in roster order, as they are added; a
// roster too long for the row at `spacing` closes up to fit its width.
class RowLayout : public pf::Component {
  PF_COMPONENT(RowLayout)
 public:
  float spacing = 88;
  void OnAfterFrame() override {
    std::vector<pf::UIRect*> rects;
    for (pf::Object* child : object().children())
      if (!child->destroyed() && child->activeSelf())
        if (auto* r = child->GetComponent<pf::UIRect>()) rects.push_back(r);
    float step = spacing;
    if (auto* row = object().GetComponent<pf::UIRect>(); row && !rects.empty())
      step = std::min(step, row->size.x / static_cast<float>(rects.size()));
    float first = -step * static_cast<float>(rects.size() - (rects.empty() ? 0 : 1)) / 2;
    for (size_t i = 0; i < rects.size(); ++i) rects[i]->offset = {first + step * static_cast<float>(i), 0};
  }
};

// One roster button: a card with the character's icon; the roster fills in the index and icon.
Korvane::SkinItem& ItemTemplate(pf::World& w) {
  pf::Object& item = w.CreateTemplate("SkinItem");
  auto& rect = item.AddComponent<pf::UIRect>();
  rect.size = {80, 80};
  item.AddComponent<pf::Image>().color = kCard;
  auto& button = item.AddComponent<pf::Button>();
  auto& skinItem = item.AddComponent<Korvane::SkinItem>();
  button.Bind(pf::Ref<pf::Component>(static_cast<pf::Component*>(&skinItem)), "OnButtonClick");
  pf::Object& icon = Panel(w, item, "SkinItemIcon", {{0.5f, 0.5f}, {}, {70, 70}}, pf::Color::White());
  skinItem.Icon = icon.GetComponent<pf::Image>();
  return skinItem;
}

}  // namespace

void BuildRosterPanel(pf::World& w, pf::Object& menu, Korvane::UIManager& ui, PurchaseConfirm& confirm) {
  // Full screen and clear: the fighter shows through, and no tap reaches the start panel behind.
  pf::Object& panel = Panel(w, menu, "characterSelection", {{0.5f, 0.5f}, {}, {720, 1280}}, {0, 0, 0, 0});
  ui.characterSelection = &panel;
  auto& roster = panel.AddComponent<Korvane::PlayerSelection>();
  pf::Ref<pf::Component> target(static_cast<pf::Component*>(&roster));

  pf::Object* fighter = w.FindByName("Player", true);
  if (fighter) roster.player = fighter->GetComponent<Korvane::Character>();
  // The pack's rows in roster order, one for every body the fighter carries.
  const std::vector<content::FighterDef>& rows = content::PackOf(w).characters;
  for (size_t i = 0; i < rows.size(); ++i) {
    Korvane::PlayerSelection::Skin skin;
    skin.Name = rows[i].name;
    skin.Price = rows[i].price;
    roster.skins.push_back(skin);
  }
  roster.itemPrefab = &ItemTemplate(w);
  roster.TapToStart = ui.main;
  roster.VersusMode = ui.MultiplayerButton;

  pf::Object& card = Panel(w, panel, "RosterCard", {{0.5f, 0}, {0, 210}, {720, 380}}, {0.06f, 0.07f, 0.1f, 0.9f});
  roster.Name = &Label(w, card, "Name", {{0.5f, 1}, {0, -45}, {500, 60}}, "", 44, kGold);
  roster.Name->bold = true;
  roster.Stats = &Label(w, card, "Stats", {{0.5f, 0}, {0, 145}, {600, 44}}, "", 28, pf::Color::White());
  pf::Object& row = w.CreateObject("viewContainer", &card);
  auto& rowRect = row.AddComponent<pf::UIRect>();
  rowRect.offset = {0, 40};
  rowRect.size = {704, 110};
  row.AddComponent<RowLayout>();
  roster.viewContainer = &row;

  pf::Button& buy = MakeButton(w, card, "Buy", {{0.5f, 0}, {0, 70}, {300, 90}}, kGreen, pf::Tr("BUY"), 34);
  buy.Bind(target, "OnBuyButtonClick");
  pf::Object& buyCaption = *buy.object().FindChild("BuyCaption");
  buyCaption.GetComponent<pf::UIRect>()->offset = {-70, 0};
  Panel(w, buy.object(), "BuyCoin", {{0.5f, 0.5f}, {20, 0}, {30, 30}}, kGold);
  roster.buyPrice = &Label(w, buy.object(), "buyPrice", {{0.5f, 0.5f}, {85, 0}, {110, 60}}, "", 34, kGold);
  roster.Buy = &buy.object();
  confirm.Guard(buy, roster.buyPrice);

  MakeButton(w, card, "RosterClose", {{1, 1}, {-45, -45}, {70, 70}}, {0.7f, 0.2f, 0.2f, 1}, "X", 38)
      .Bind(target, "OnCloseCharacter");

  // The lock hangs over the fighter while the character shown is not owned.
  pf::Object& lock = Panel(w, panel, "Lock", {{0.5f, 0.5f}, {0, 120}, {280, 90}}, {0, 0, 0, 0.7f});
  lock.GetComponent<pf::Image>()->raycastTarget = false;
  Label(w, lock, "LockCaption", {{0.5f, 0.5f}, {}, {280, 90}}, pf::Tr("LOCKED"), 40, kGold).bold = true;
  roster.Lock = &lock;

  panel.SetActive(false);
}

}  // namespace scenes
