// The letterbox of the reference canvas in the window.
#include "desktop/letterbox.h"

#include <algorithm>

#include "platform/ui.h"

namespace desktop {

Letterbox FitCanvas(float width, float height) {
  Letterbox b;
  b.scale = 0;
  if (width <= 0 || height <= 0) return b;
  b.scale = std::min(width / pf::kCanvasWidth, height / pf::kCanvasHeight);
  b.w = pf::kCanvasWidth * b.scale;
  b.h = pf::kCanvasHeight * b.scale;
  b.x = (width - b.w) / 2;
  b.y = (height - b.h) / 2;
  return b;
}

bool Letterbox::WindowToCanvas(float wx, float wy, float& cx, float& cy) const {
  if (scale <= 0) return false;
  cx = (wx - x) / scale;
  cy = pf::kCanvasHeight - (wy - y) / scale;
  // Taps on the bars fall outside the canvas and reach nothing.
  return cx >= 0 && cx <= pf::kCanvasWidth && cy >= 0 && cy <= pf::kCanvasHeight;
}

void Letterbox::CanvasToWindow(float cx, float cy, float& wx, float& wy) const {
  wx = x + cx * scale;
  wy = y + (pf::kCanvasHeight - cy) * scale;
}

}  // namespace desktop
