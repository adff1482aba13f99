// SkinItem: the roster button's index and icon, its tap and its selected size.
#include "roster/skin_item.h"

#include "roster/player_selection.h"
#include "platform/world.h"

namespace Korvane {

const pf::HandlerTable* SkinItem::Handlers() const {
  return pf::RegisteredTable<SkinItem>([] {
    pf::HandlerTable t;
    t.Add("OnButtonClick", &SkinItem::OnButtonClick)
        .Add("OnSelect", &SkinItem::OnSelect)
        .Add("OnDeSelect", &SkinItem::OnDeSelect);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(SkinItem);

void SkinItem::OnCloned(const pf::CloneMap& map) {
  Icon = map.Map(Icon);
  // The copied tap still points at the template's item: every copy answers for itself.
  if (auto* button = object().GetComponent<pf::Button>()) {
    button->RemoveAllListeners();
    button->Bind(pf::Ref<pf::Component>(static_cast<pf::Component*>(this)), "OnButtonClick");
  }
}

void SkinItem::OnButtonClick() {
  if (PlayerSelection::Instance) PlayerSelection::Instance->OnSkinClick(Index);
}

void SkinItem::Set(int index, std::shared_ptr<pf::Sprite> icon) {
  Index = index;
  if (Icon) Icon->SetSprite(std::move(icon));
}

void SkinItem::OnSelect() {
  if (auto* rect = object().GetComponent<pf::UIRect>()) rect->size = {100, 100};
}

void SkinItem::OnDeSelect() {
  if (auto* rect = object().GetComponent<pf::UIRect>()) rect->size = {80, 80};
}

}  // namespace Korvane
