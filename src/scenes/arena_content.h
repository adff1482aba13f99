// Both scenes are one arena: the director, the fighters, the cameras, the
// sound controller and the canvas. The main scene adds the menu state.
#pragma once

#include "platform/world.h"
#include "scenes/scenes.h"

namespace scenes {

void BuildArenaScene(pf::World& w, bool versus, Flags flags);

}  // namespace scenes
