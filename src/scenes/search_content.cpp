// The versus search screen: the two names with the emblem between them, the
// found banner, the tip line and the close control.
#include "content/pack.h"
#include "scenes/menu_content.h"
#include "scenes/ui_builder.h"
#include "search/search_handler.h"
#include "ui/ui_manager.h"

namespace scenes {

namespace {
const pf::Color kInk{0.06f, 0.07f, 0.1f, 0.9f};
}  // namespace

void BuildSearchPanel(pf::World& w, pf::Object& menu, Korvane::UIManager& ui) {
  pf::Object& panel = Panel(w, menu, "LoadingPanel", {{0.5f, 0.5f}, {}, {720, 1280}}, {0.05f, 0.05f, 0.08f, 1});
  ui.LoadingPanel = &panel;
  auto& search = panel.AddComponent<SearchHandler>();
  const content::Pack& pack = content::PackOf(w);
  search.textFile = pack.OpponentNamesText();
  search.tips = pack.tips;

  Label(w, panel, "SearchTitle", {{0.5f, 1}, {0, -220}, {660, 70}}, pf::Tr("SEARCHING FOR AN OPPONENT..."), 40, kGold).bold = true;
  // The names stand clear of the VS badge between them, each on one line.
  search.PlayerName = &Label(w, panel, "PlayerName", {{0.5f, 0.5f}, {-195, 120}, {260, 60}}, "", 34);
  search.OpponentName = &Label(w, panel, "OpponentName", {{0.5f, 0.5f}, {195, 120}, {260, 60}}, "", 34, {1, 0.5f, 0.4f, 1});
  search.PlayerName->wrap = false;
  search.OpponentName->wrap = false;
  pf::Object& vs = Panel(w, panel, "VS", {{0.5f, 0.5f}, {0, 120}, {110, 110}}, {0.85f, 0.35f, 0.15f, 1});
  Label(w, vs, "VSCaption", {{0.5f, 0.5f}, {}, {110, 110}}, "VS", 52).bold = true;
  search.VS = &vs;

  pf::Object& found = Panel(w, panel, "SearchComplete", {{0.5f, 0.5f}, {0, -60}, {560, 110}}, kInk);
  Label(w, found, "SearchCompleteCaption", {{0.5f, 0.5f}, {}, {540, 100}}, pf::Tr("OPPONENT FOUND!"), 50, kGold).bold = true;
  found.SetActive(false);
  search.SearchComplete = &found;

  search.PlaceHolder = &Label(w, panel, "PlaceHolder", {{0.5f, 0}, {0, 260}, {640, 120}}, "", 30);

  // Cancelling stops the search first, then takes the screen away.
  pf::Button& close = MakeButton(w, panel, "SearchClose", {{1, 1}, {-60, -60}, {80, 80}}, {0.7f, 0.2f, 0.2f, 1}, "X", 40);
  close.Bind(pf::Ref<pf::Component>(static_cast<pf::Component*>(&search)), "Close");
  pf::Ref<pf::Object> screen(&panel);
  close.AddListener([screen] {
    if (screen) screen->SetActive(false);
  });

  panel.SetActive(false);
}

}  // namespace scenes
