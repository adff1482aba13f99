// SkinItem: one icon button of the character roster; a tap shows its character.
#pragma once

#include <memory>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace Korvane {

class SkinItem : public pf::Component {
  PF_COMPONENT(SkinItem)
 public:
  PF_CLONABLE(SkinItem)

  int Index = 0;
  pf::Ref<pf::Image> Icon;  // content: the image that shows the character icon

  const pf::HandlerTable* Handlers() const override;
  void OnCloned(const pf::CloneMap& map) override;

  void OnButtonClick();
  void Set(int index, std::shared_ptr<pf::Sprite> icon);
  void OnSelect();
  void OnDeSelect();
};

}  // namespace Korvane
