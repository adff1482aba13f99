// PlayerSelection: the character roster of the menu: one button per character,
// the fighter sliding out and back in the chosen body, buying with cash, and
// the selection the next match dresses the player's fighter from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace pf {
class Store;
}

namespace Korvane {

class Character;
class SkinItem;

class PlayerSelection : public pf::Component {
  PF_COMPONENT(PlayerSelection)
 public:
  // One roster entry. Only Price counts from content; the rest comes from the fighter at set-up.
  struct Skin {
    std::string Name;
    int Price = 0;
    std::shared_ptr<pf::Sprite> Icon;
    pf::Ref<pf::Object> model;

    // The stored ownership flag of the character whose body is named `name`.
    static std::string OwnershipKey(const std::string& name) { return name + "Player"; }
    // Free characters are owned from the start; the others once Name + "Player" holds 1.
    bool IsPurchased(pf::Store& store) const;
    void IsPurchased(pf::Store& store, bool value);
  };

  // --- fields, in declaration order ---
  static pf::Ref<PlayerSelection> Instance;  // the live roster, set on its first active frame
  std::vector<Skin> skins;                   // content: the prices
  pf::Ref<Character> player;                 // content
  std::vector<pf::Ref<SkinItem>> items;
  pf::Ref<SkinItem> itemPrefab;              // content: on a template object
  pf::Ref<pf::Object> viewContainer;         // content
  pf::Vec3 OrignalPosition{};
  pf::Vec3 StartPosition{};
  int currentIndex = 0;
  int prevIndex = 0;
  pf::Ref<pf::Object> TapToStart;  // content
  pf::Ref<pf::Object> VersusMode;  // content
  pf::Ref<pf::Object> Buy;         // content
  pf::Ref<pf::Text> buyPrice;      // content
  pf::Ref<pf::Text> Name;          // content
  // The character's health and dial at the player's levels, shown only for a pack whose
  // characters grow differently (the built-in eight all grow alike).
  pf::Ref<pf::Text> Stats;         // content; may be absent
  pf::Ref<pf::Object> Lock;        // content

  void OnFirstFrame() override;
  const pf::HandlerTable* Handlers() const override;

  void SetItems();
  void OnSkinClick(int index);
  void OnBuyButtonClick();
  void OnCloseCharacter();

 private:
  pf::Sequence SetSkin();
  void ShowStats(int index);
  // A stored selection the roster can show: the fighter's own wrap for one out of range.
  int RosterIndex(int stored) const;
};

}  // namespace Korvane
