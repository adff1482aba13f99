// The letterbox of the reference canvas in the window.
#include "render/letterbox.h"

#include <algorithm>

#include "platform/ui.h"

namespace render {

Letterbox FitCanvas(float width, float height) { return FitRegion(width, height, 0, 0, pf::kCanvasWidth, pf::kCanvasHeight); }

Letterbox FitRegion(float width, float height, float rx, float ry, float rw, float rh) {
  Letterbox b;
  b.scale = 0;
  b.cx = rx, b.cy = ry, b.cw = rw, b.ch = rh;
  if (width <= 0 || height <= 0 || rw <= 0 || rh <= 0) return b;
  b.scale = std::min(width / rw, height / rh);
  b.w = rw * b.scale;
  b.h = rh * b.scale;
  b.x = (width - b.w) / 2;
  b.y = (height - b.h) / 2;
  return b;
}

bool Letterbox::WindowToCanvas(float wx, float wy, float& px, float& py) const {
  if (scale <= 0) return false;
  px = cx + (wx - x) / scale;
  py = cy + ch - (wy - y) / scale;
  // Taps on the bars fall outside the canvas and reach nothing.
  return px >= cx && px <= cx + cw && py >= cy && py <= cy + ch;
}

void Letterbox::CanvasToWindow(float px, float py, float& wx, float& wy) const {
  wx = x + (px - cx) * scale;
  wy = y + (cy + ch - py) * scale;
}

}  // namespace render
