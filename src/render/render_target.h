// The arena drawn at a render scale below the window's: an offscreen colour and depth target
// of the scaled size, then stretched over the arena's viewport, so the rasteriser shades about
// half the pixels while the canvas above it keeps the window's full resolution.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace render {

// The share of the window's width and height the arena is drawn at. 0.7 shades 49 % of the
// pixels; at a phone's viewing distance the arena's soft shapes look the same, and every
// letter, icon and panel edge is the canvas's, drawn at the window's own size.
// DIALBRAWL_RENDER_SCALE=S (0.25 to 1) sets another, for comparing pictures and timings.
float ArenaRenderScale();

class RenderTarget {
 public:
  ~RenderTarget();
  RenderTarget() = default;
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Binds a target of width x height (made or resized as needed) with its viewport; false when
  // the driver cannot make one, and the caller draws straight into the window instead.
  bool Begin(int width, int height);
  // Stretches what was drawn over the viewport (x, y, w, h) of the framebuffer that was bound
  // before Begin, filtered, and binds that framebuffer again.
  void Present(int x, int y, int w, int h);
  // Makes the target for width x height ahead of the frame that first binds it, leaving the
  // framebuffer bound as it was. Its completeness check waits on the driver for everything sent
  // before it, so it is cheapest made before much has been.
  void Reserve(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  bool Make(int width, int height);
  void Free();
  GLuint fbo_ = 0, color_ = 0, depth_ = 0, program_ = 0, vao_ = 0;
  GLint previous_ = 0;
  int width_ = 0, height_ = 0;
  bool failed_ = false;  // the driver refused once: do not ask every frame
};

}  // namespace render
