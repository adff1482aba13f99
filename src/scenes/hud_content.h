// The canvas of both scenes: the match HUD, the meter, the end panel, the
// messages, and the menu panels of the main scene.
#pragma once

#include "platform/world.h"

namespace Korvane {
class UIManager;
class PlayerMeter;
}  // namespace Korvane

namespace scenes {

struct Hud {
  Korvane::UIManager* ui = nullptr;
  Korvane::PlayerMeter* meter = nullptr;
  pf::Object* canvas = nullptr;
  pf::Object* menu = nullptr;        // parent of the main scene's menu panels
  pf::Object* countdown = nullptr;   // "CountDonwText"
  pf::Object* levelText = nullptr;   // the stage label, coloured by the director
};

// versus: the "Multiplayer" scene's canvas, where the match starts by itself.
Hud BuildHud(pf::World& w, bool versus);

}  // namespace scenes
