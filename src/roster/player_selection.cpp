// PlayerSelection: set-up of the roster buttons, browsing with the fighter's
// slide back and forward, buying, and closing back to the menu.
#include "roster/player_selection.h"

#include <cassert>

#include "content/pack.h"
#include "fighters/character.h"
#include "game_events.h"
#include "match/game_manager.h"
#include "match/number_format.h"
#include "platform/animation.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/world.h"
#include "roster/skin_item.h"
#include "ui/ui_manager.h"

namespace Korvane {

// Runs the roster screen: makes a button for each character, shows the current one's name, price,
// lock and stats, and swaps the fighter's body while it slides away and back. Set-up, browsing,
// buying and closing all go through OnSkinClick, which refreshes the screen and starts SetSkin
// when the index changes. One index serves `skins`, `items` and the fighter's bodies and avatars,
// so their orders must agree. SetItems has to run before any click counts, as it fills `items` and
// records both ends of the slide. Only an owned character is stored as the selected one.
pf::Ref<PlayerSelection> PlayerSelection::Instance;

// A price of 0 means owned without asking the store; for the rest a missing entry reads as 0, not
// owned. The key is built from Name, so SetItems must have filled that in first.
bool PlayerSelection::Skin::IsPurchased(pf::Store& store) const {
  if (Price == 0) return true;
  return store.GetInt(OwnershipKey(Name), 0) == 1;
}

void PlayerSelection::Skin::IsPurchased(pf::Store& store, bool value) {
  store.SetInt(OwnershipKey(Name), value ? 1 : 0);
}

const pf::HandlerTable* PlayerSelection::Handlers() const {
  return pf::RegisteredTable<PlayerSelection>([] {
    pf::HandlerTable t;
    t.Add("SetItems", &PlayerSelection::SetItems)
        .Add("OnSkinClick", &PlayerSelection::OnSkinClick)
        .Add("OnBuyButtonClick", &PlayerSelection::OnBuyButtonClick)
        .Add("OnCloseCharacter", &PlayerSelection::OnCloseCharacter);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(PlayerSelection);

void PlayerSelection::OnFirstFrame() {
  Instance = this;
  currentIndex = RosterIndex(GameManager::Instance->SelectedPlayer());
  SetItems();
}

// Brings a stored index into the roster: with 5 characters 7 becomes 2, and -1 becomes 0. An empty
// roster also gives 0, which OnSkinClick then turns away.
int PlayerSelection::RosterIndex(int stored) const {
  int n = static_cast<int>(skins.size());
  if (n == 0) return 0;
  if (stored >= n) return stored % n;
  return stored < 0 ? 0 : stored;
}

void PlayerSelection::SetItems() {
  pf::Transform& fighter = player->transform();
  OrignalPosition = fighter.position();
  // The far end of the slide, ten units behind the fighter; despite its name, the fighter rests at
  // OrignalPosition.
  StartPosition = OrignalPosition - fighter.forward() * 10.0f;
  GameManager& gm = *GameManager::Instance;
  for (size_t i = 0; i < skins.size(); ++i) {
    // The roster shows the fighter's own bodies: content must not list more characters than it has.
    assert(i < player->levelBodies.size() && i < player->levelAvatars.size());
    Skin& skin = skins[i];
    skin.Name = player->levelBodies[i]->name();
    skin.model = player->levelBodies[i];
    skin.Icon = gm.getIcon(skin.Name);
    pf::Object& button = world().Clone(itemPrefab->object(), viewContainer.Get());
    button.transform().SetLocalScale(pf::Vec3::One());
    auto* item = button.GetComponent<SkinItem>();
    item->Set(static_cast<int>(i), skin.Icon);
    button.SetActive(true);
    items.push_back(pf::Ref<SkinItem>(item));
  }
  // The index is already the current one, so this marks the button and fills the texts without a
  // slide.
  OnSkinClick(currentIndex);
}

void PlayerSelection::OnSkinClick(int index) {
  int count = static_cast<int>(items.size());
  // currentIndex is checked too, because the old button is reached through it just below.
  if (index < 0 || index >= count || currentIndex < 0 || currentIndex >= count) {
    world().log().Warning("the roster has no character " + Decimal(index));
    return;
  }
  if (index != currentIndex) items[static_cast<size_t>(currentIndex)]->OnDeSelect();
  prevIndex = currentIndex;
  currentIndex = index;
  items[static_cast<size_t>(index)]->OnSelect();

  const Skin& skin = skins[static_cast<size_t>(currentIndex)];
  bool owned = skin.IsPurchased(world().store());
  if (TapToStart) TapToStart->SetActive(owned);
  if (VersusMode) VersusMode->SetActive(owned);
  Buy->SetActive(!owned);
  buyPrice->SetText(Format00(skin.Price));
  Name->SetText(skin.Name);
  ShowStats(currentIndex);
  Lock->SetActive(Buy->activeSelf());

  if (currentIndex != prevIndex) StartSequence("SetSkin", SetSkin());
}

// Slides the fighter back, swaps body and avatar at the far end, and slides it forward again. It
// runs over many frames, so `player` is tested anew at each use.
pf::Sequence PlayerSelection::SetSkin() {
  float t = 0;
  do {
    // At 10 per second the way out takes about 0.1 s: frames of 0.02 s add 0.2 each, some five
    // frames. The way back, at 5 per second, takes twice as long. While deltaTime is 0 the fighter
    // waits.
    t += 10 * world().time().deltaTime;
    if (player) player->transform().SetPosition(pf::Lerp(OrignalPosition, StartPosition, t));
    co_await pf::EndOfFrame();
  } while (t < 1);

  t = 0;
  // The index is read now, not at the click: the last character clicked is the one left showing.
  size_t index = static_cast<size_t>(currentIndex);
  // Hides every body, not just prevIndex's: after quick clicks that one may never have been shown.
  for (Skin& skin : skins)
    if (skin.model) skin.model->SetActive(false);
  if (skins[index].model) skins[index].model->SetActive(true);
  if (player && index < player->levelAvatars.size()) {
    pf::Animator* animator = player->animator ? player->animator.Get() : player->object().GetComponent<pf::Animator>();
    if (animator) animator->SetAvatar(player->levelAvatars[index]);
  }
  // Browsing a locked character leaves the stored selection alone, so OnCloseCharacter can return
  // to it.
  if (skins[index].IsPurchased(world().store())) GameManager::Instance->SetSelectedPlayer(currentIndex);

  do {
    t += 5 * world().time().deltaTime;
    if (player) player->transform().SetPosition(pf::Lerp(StartPosition, OrignalPosition, t));
    co_await pf::EndOfFrame();
  } while (t < 1);
}

void PlayerSelection::ShowStats(int index) {
  const content::Pack& pack = content::PackOf(world());
  bool differ = false;
  for (const content::FighterDef& row : pack.characters) differ = differ || row.ownStats;
  // Without any character of its own stats the line stays empty; it is written only to clear an
  // older text.
  if (!Stats || (!differ && Stats->text().empty())) return;
  if (!differ) return Stats->SetText("");
  const GameManager& gm = *GameManager::Instance;
  // The conditional makes a temporary string, which the const reference keeps alive to the end of
  // the function.
  const std::string& name = player ? player->myName : std::string("Player");
  // As the match's health bar shows it (with the match's extra health) and the dial's top.
  const int health = pack.HealthOf(index).At(gm.HealthLevel(name)) + pack.extraHealth;
  Stats->SetText(pf::Tr("HEALTH %1$d  |  POWER %2$d", {Decimal(health), Decimal(pack.PowerOf(index).At(gm.PowerLevel(name)))}));
}

void PlayerSelection::OnBuyButtonClick() {
  if (currentIndex < 0 || currentIndex >= static_cast<int>(skins.size())) return;
  GameManager& gm = *GameManager::Instance;
  Skin& skin = skins[static_cast<size_t>(currentIndex)];
  // Cash equal to the price is enough.
  if (gm.Cash() < skin.Price) {
    if (gm.uiManager) gm.uiManager->ShowMessage("NOT ENOUGH CASH", "PLAY GAME OR WATCH VIDEO TO EARN CASH");
    return;
  }
  pf::Store::Transaction purchase(world().store());  // cash, ownership and selection saved as one
  gm.SetCash(gm.Cash() - skin.Price);
  // Must come before OnSkinClick, which reads ownership to hide the price button and lock.
  skin.IsPurchased(world().store(), true);
  world().events().Emit(game::Purchased{game::Item::Fighter, skin.Price, game::PaidBy::Cash});
  OnSkinClick(currentIndex);
  // Needed here because the index has not changed: OnSkinClick starts no SetSkin, which would
  // otherwise store the selection.
  gm.SetSelectedPlayer(currentIndex);
}

void PlayerSelection::OnCloseCharacter() {
  // Drops a character that was only being looked at and goes back to the stored one.
  OnSkinClick(RosterIndex(GameManager::Instance->SelectedPlayer()));
  pf::Ref<pf::Object> panel(&object());
  pf::Ref<pf::Object> start = TapToStart;
  // Half a second leaves room for the slide of about 0.3 s before the panel is hidden. The
  // references are captured in place of `this` and tested when the call comes, since their objects
  // may be gone by then.
  world().tweens().DelayedCall(object(), 0.5f, [panel, start] {
    GameManager* gm = GameManager::Instance.Get();
    if (gm && gm->uiManager) gm->uiManager->ShowUpgrade();
    if (start) start->SetActive(true);
    if (panel) panel->SetActive(false);
  });
}

}  // namespace Korvane
