// Where the portrait reference canvas sits in a window of any shape, and the
// mapping of window points to canvas points and back.
#pragma once

namespace render {

// The smallest window the canvas is shown in, in points, and the largest side one
// may ask for; the command line checks --size against them.
inline constexpr int kMinWindowWidth = 180;
inline constexpr int kMinWindowHeight = 240;
inline constexpr int kMaxWindowSide = 16384;

struct Letterbox {
  // Viewport in window pixels, origin top left (as window events report points).
  float x = 0, y = 0, w = 0, h = 0;
  float scale = 1;  // window pixels per canvas pixel
  // The part of the canvas shown in the viewport, in canvas points: the portrait canvas, or
  // the wider one the menus are laid out on in a window wider than tall.
  float cx = 0, cy = 0, cw = 720, ch = 1280;

  // Canvas coordinates have their origin at the bottom left, like the UI model.
  bool WindowToCanvas(float wx, float wy, float& cx, float& cy) const;
  void CanvasToWindow(float cx, float cy, float& wx, float& wy) const;
};

// The largest canvas-shaped rectangle centred in a window of `width` x `height` pixels.
Letterbox FitCanvas(float width, float height);
// The same for the canvas's part (rx, ry, rw, rh), in canvas points.
Letterbox FitRegion(float width, float height, float rx, float ry, float rw, float rh);

}  // namespace render
