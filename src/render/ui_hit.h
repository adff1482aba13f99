// The UI as the window sees it: every active element on the reference canvas
// in drawing order with its placement, and taps hit-tested front to back.
#pragma once

#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace pf {
class World;
}

namespace render {

// Canvas placement of an element: maps its unrotated canvas rectangle to where
// rotations and scales of it and its ancestors put it.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx; y' = b x + d y + ty
  void Apply(float x, float y, float& ox, float& oy) const {
    ox = a * x + c * y + tx;
    oy = b * x + d * y + ty;
  }
  Affine2 operator*(const Affine2& o) const;
  bool Invert(Affine2& out) const;
};

struct UiNode {
  pf::Object* object = nullptr;
  pf::UIRect* rect = nullptr;
  pf::UIRect::Rect r{};  // unrotated canvas rectangle
  Affine2 m;             // placement of `r`
  int depth = 0;         // hierarchy depth, for debugging only
};

// Active UI elements, back to front (hierarchy order: later siblings and children in front).
std::vector<UiNode> CollectUi(pf::World& world);

struct UiHit {
  pf::Object* target = nullptr;  // the frontmost element that takes taps, if any
  pf::Button* button = nullptr;  // the button the tap reaches: the target's or its nearest ancestor's
  pf::InputField* field = nullptr;
};

// The frontmost element under the canvas point that takes taps: an Image with
// raycastTarget, a Button or an InputField. A panel covering a button therefore
// takes the tap itself.
UiHit HitTest(const std::vector<UiNode>& nodes, float cx, float cy);

// The button on the active object named `name`, if a tap at its middle would reach it: a key
// or a gamepad button that stands for a tap acts only where the tap would, never behind a panel.
pf::Button* ReachableButton(const std::vector<UiNode>& nodes, std::string_view name);

}  // namespace render
