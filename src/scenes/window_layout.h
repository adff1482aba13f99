// The menus laid out along a window wider than tall: there the canvas becomes 1280 x 720
// around the portrait canvas's centre and the plates, the menu buttons and the panels move
// to use its width. The match keeps the portrait canvas, as does any window taller than wide.
#pragma once

#include <vector>

#include "platform/ref.h"
#include "platform/ui.h"

namespace pf {
class World;
class Object;
}  // namespace pf

namespace scenes {

class WindowLayout {
 public:
  // Lays the scene's canvas out for a window of `width` x `height` (any unit) and returns the
  // part of the canvas to show, in canvas points. `mayWiden` false keeps the portrait canvas
  // (what is drawn over the game on it, an ad, is laid out for that one only).
  pf::UIRect::Rect Arrange(pf::World& world, float width, float height, bool mayWiden = true);
  bool wide() const { return wide_; }

 private:
  struct Place {
    pf::Vec2 anchor, offset, size;
  };
  struct Entry {
    pf::Ref<pf::UIRect> rect;
    Place tall, wide;
  };
  void Find(pf::World& world);
  void Apply(bool wide);

  pf::Ref<pf::Object> canvas_;
  std::vector<Entry> entries_;
  // The menus' screens: while one of them shows, the canvas may widen.
  std::vector<pf::Ref<pf::Object>> menus_;
  bool wide_ = false;
};

}  // namespace scenes
