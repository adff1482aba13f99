// The roster panel and the versus search screen: their panels, so the menu is complete.
#include "scenes/menu_content.h"
#include "scenes/ui_builder.h"
#include "ui/ui_manager.h"

namespace scenes {

void BuildRosterPanel(pf::World& w, pf::Object& menu, Korvane::UIManager& ui) {
  pf::Object& panel = Panel(w, menu, "characterSelection", {{0.5f, 0}, {0, 200}, {720, 360}}, {0.06f, 0.07f, 0.1f, 0.9f});
  ui.characterSelection = &panel;
  panel.SetActive(false);
}

void BuildSearchPanel(pf::World& w, pf::Object& menu, Korvane::UIManager& ui) {
  pf::Object& panel = Panel(w, menu, "LoadingPanel", {{0.5f, 0.5f}, {}, {720, 1280}}, {0.05f, 0.05f, 0.08f, 1});
  ui.LoadingPanel = &panel;
  panel.SetActive(false);
}

}  // namespace scenes
