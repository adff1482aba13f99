// Draws the portrait canvas letterboxed into the window: images with their
// sprites and fills, texts with word wrap that shrink to fit their rectangle,
// input fields, the 3D labels placed by the arena renderer, and overlay items.
#pragma once

#include <GLES3/gl3.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/draw_item.h"
#include "render/font.h"
#include "render/letterbox.h"
#include "render/renderer3d.h"
#include "render/text_layout.h"
#include "render/ui_hit.h"

namespace render {

struct SpriteTexture {
  GLuint id = 0;
  bool keepAspect = false;  // icons and portraits are square pictures
  bool rounded = false;     // portraits follow the image's corners
};

class UiRenderer {
 public:
  ~UiRenderer();
  bool Init(Font& font, std::string& error);
  // The framebuffer's size and where the canvas sits in it (origin top left).
  void Begin(int fbWidth, int fbHeight, const Letterbox& box);
  void DrawCanvas(const std::vector<UiNode>& nodes, const pf::InputField* focused, double seconds);
  void DrawLabels(const std::vector<Label>& labels);
  void DrawItems(const std::vector<DrawItem>& items);
  void End();

  std::function<SpriteTexture(const pf::Sprite&)> spriteTexture;
  std::function<GLuint(std::string_view icon)> iconTexture;

 private:
  struct Vertex {
    float x, y, u, v, r, g, b, a, lx, ly, hw, hh, radius, mode, fill, soft;
  };
  void Use(GLuint texture);
  void Flush();
  // A quad over local rectangle (x0,y0)-(x1,y1), mapped by xf to framebuffer pixels.
  void Quad(const Affine2& xf, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
            pf::Color c, float radius, float mode, float fill, float soft);
  // Part (px0..px1, py0..py1) of the rounded rectangle x0..x1, y0..y1, shaded as the whole one would be.
  void QuadPart(const Affine2& xf, float x0, float y0, float x1, float y1, float px0, float py0, float px1, float py1,
                pf::Color c, float radius, float soft);
  void TextBlock(const Affine2& xf, float unitPx, pf::UIRect::Rect r, std::string_view text, float fontSize, bool bold,
                 pf::Color color, pf::Text::Align align, bool outline, bool wrap = true);
  void Panel(const Affine2& xf, float unitPx, pf::UIRect::Rect r, pf::Color c, float radius, bool shade);
  // A plain backdrop as large as the canvas shown (a panel's dimmer, the search screen) covers
  // the whole window, the arena around the canvas too: `r` widened to it when it is one.
  pf::UIRect::Rect ToWindowEdges(const Affine2& m, pf::UIRect::Rect r) const;

  // The fitted lines of the texts drawn lately, by text, rectangle, size and style: a text is
  // laid out once while it stays as it is, not every frame.
  struct Fitted {
    TextFit fit;
    uint64_t used;
  };
  const TextFit& FitCached(std::string_view text, float wanted, float unitPx, float maxW, float maxH, bool wrap,
                           bool bold);
  std::unordered_map<std::string, Fitted> fits_;
  std::string fitKey_;
  uint64_t frame_ = 0;
  uint64_t facesSeen_ = 0;

  Font* font_ = nullptr;
  // The canvas's programs: every kind of quad, untextured shapes, letters.
  static constexpr int kPrograms = 3;
  GLuint programs_[kPrograms] = {};
  GLuint vao_ = 0, vbo_ = 0, white_ = 0, current_ = 0;
  std::vector<Vertex> verts_;
  // The frame's draws: a texture and the vertices drawn with it.
  struct Run {
    GLuint texture;
    size_t first, count;
  };
  std::vector<Run> runs_;
  int fbW_ = 1, fbH_ = 1;
  int screenW_ = 0, screenH_ = 0;  // the size the programs were last told
  size_t vboBytes_ = 0;            // the vertex buffer's storage (StreamInto)
  Letterbox box_;
  Affine2 canvasToPixels_;
};

}  // namespace render
