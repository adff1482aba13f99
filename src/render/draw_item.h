// What a host's own layer (its overlays) asks the UI renderer to draw over the game's UI.
#pragma once

#include <string>

#include "platform/math.h"
#include "platform/ui.h"

namespace render {

// One thing to draw on the canvas, front of the game's UI.
struct DrawItem {
  enum class Kind { Rect, Text, Icon } kind = Kind::Rect;
  pf::UIRect::Rect r{};
  pf::Color color = pf::Color::White();
  float radius = 0;
  std::string text;  // Text: the words; Icon: the icon's name
  float fontSize = 32;
  bool bold = true;
};

}  // namespace render
