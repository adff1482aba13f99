// The main scene's menu panels: start, upgrades, settings, name entry, the
// first character choice, and the hosts of the roster and the versus search.
#pragma once

#include "platform/world.h"

namespace Korvane {
class UIManager;
}
class PurchaseConfirm;

namespace scenes {

void BuildMenu(pf::World& w, pf::Object& menu, Korvane::UIManager& ui, bool versus);
void BuildSettings(pf::World& w, pf::Object& canvas, Korvane::UIManager& ui);

// The character roster panel (`characterSelection`) with its controller.
void BuildRosterPanel(pf::World& w, pf::Object& menu, Korvane::UIManager& ui, PurchaseConfirm& confirm);
// The versus search screen (`LoadingPanel`) with its controller.
void BuildSearchPanel(pf::World& w, pf::Object& menu, Korvane::UIManager& ui);

}  // namespace scenes
