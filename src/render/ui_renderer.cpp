// The canvas renderer: one batched shader draws rounded rectangles, sprites,
// radial fills and glyphs, in hierarchy order (later elements in front).
#include "render/ui_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"
#include "render/stream_buffer.h"

namespace render {

namespace {

const char* kVs = R"(#version 300 es
precision highp float;
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_local;
layout(location = 4) in vec4 a_params;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_local;
out vec4 v_params;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_local = a_local;
  v_params = a_params;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
})";

// One source, three programs: the rasteriser runs every side of a branch for every pixel, so
// letters (GLYPH) and untextured shapes (PLAIN, most of the canvas's pixels) get programs
// that do only their own work; sprites and radial fills take the whole one.
const char* kFs = R"(
precision highp float;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_local;
in vec4 v_params;
uniform sampler2D u_tex;
out vec4 o;
float sdRound(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
#ifdef GLYPH
  o = vec4(v_color.rgb, v_color.a * texture(u_tex, v_uv).r);
#else
  int mode = int(v_params.y + 0.5);
#ifdef PLAIN
  vec4 t = vec4(1.0);
#else
  vec4 t = texture(u_tex, v_uv);
  if (mode == 1) {
    o = vec4(v_color.rgb, v_color.a * t.r);
    return;
  }
#endif
  float d = sdRound(v_local.xy, v_local.zw, min(v_params.x, min(v_local.z, v_local.w)));
  float cover = clamp(0.5 - d / max(v_params.w, 1e-4), 0.0, 1.0);
#ifndef PLAIN
  if (mode == 2) {
    float ang = atan(v_local.x, v_local.y);
    if (ang < 0.0) ang += 6.2831853;
    if (ang > v_params.z * 6.2831853) discard;
  }
#endif
  vec4 c = v_color * t;
  if (mode == 3) {
    float k = v_local.y / max(v_local.w, 1.0);
    c.rgb *= 0.88 + 0.16 * k;
    // A thin lighter rim along the top edge gives panels and buttons some body.
    float rim = smoothstep(-3.0 * v_params.w, 0.0, d) * step(0.0, k) * 0.18;
    c.rgb += rim;
  }
  o = vec4(c.rgb, c.a * cover);
#endif
})";

}  // namespace

UiRenderer::~UiRenderer() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (white_) glDeleteTextures(1, &white_);
}

bool UiRenderer::Init(Font& font, std::string& error) {
  font_ = &font;
  const char* defines[kPrograms] = {"", "#define PLAIN\n", "#define GLYPH\n"};
  for (int k = 0; k < kPrograms; ++k) {
    const std::string fs = std::string("#version 300 es\n") + defines[k] + kFs;
    programs_[k] = CompileProgram(kVs, fs.c_str(), error);
    if (!programs_[k]) return false;
  }
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  const int sizes[5] = {2, 2, 4, 4, 4};
  size_t offset = 0;
  for (GLuint i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    offset += static_cast<size_t>(sizes[i]) * sizeof(float);
  }
  glBindVertexArray(0);
  white_ = MakeTexture(1, 1, {255, 255, 255, 255}, false, false);
  return true;
}

void UiRenderer::Begin(int fbWidth, int fbHeight, const Letterbox& box) {
  fbW_ = std::max(1, fbWidth);
  fbH_ = std::max(1, fbHeight);
  box_ = box;
  canvasToPixels_ = {box.scale, 0, 0, box.scale, box.x - box.cx * box.scale, static_cast<float>(fbH_) - box.y - box.h - box.cy * box.scale};
  current_ = white_;
}

void UiRenderer::Use(GLuint texture) {
  if (!texture) texture = white_;
  if (texture != current_) {
    Flush();
    current_ = texture;
  }
}

void UiRenderer::Flush() {
  // Recorded, not drawn: the whole canvas is sent at End, after its new letters are in the atlas.
  const size_t first = runs_.empty() ? 0 : runs_.back().first + runs_.back().count;
  if (verts_.size() > first) runs_.push_back({current_, first, verts_.size() - first});
}

void UiRenderer::End() {
  Flush();
  font_->Commit();
  // A face that came is in the measures next frame's texts are fitted by.
  if (font_->faces() != facesSeen_) {
    facesSeen_ = font_->faces();
    fits_.clear();
  }
  if (!verts_.empty()) {
    // Set here, not at Begin: making a sprite's texture on the way (a portrait) draws with other state.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbW_, fbH_);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The screen's size only when it changed; the samplers stay at unit 0.
    if (fbW_ != screenW_ || fbH_ != screenH_) {
      for (GLuint p : programs_) {
        glUseProgram(p);
        glUniform2f(glGetUniformLocation(p, "u_screen"), static_cast<float>(fbW_), static_cast<float>(fbH_));
      }
      screenW_ = fbW_, screenH_ = fbH_;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    StreamInto(GL_ARRAY_BUFFER, vboBytes_, verts_.data(), verts_.size() * sizeof(Vertex));
    // Each run is drawn in pieces of one program each, in order, so what is in front stays in front.
    GLuint bound = 0;
    int current = -1;
    auto programOf = [&](const Run& r, size_t quad) {
      const float mode = verts_[quad].mode;
      if (mode == 1) return 2;
      return r.texture == white_ && (mode == 0 || mode == 3) ? 1 : 0;
    };
    for (const Run& r : runs_) {
      if (r.texture != bound) glBindTexture(GL_TEXTURE_2D, bound = r.texture);
      for (size_t first = r.first, end = r.first + r.count; first < end;) {
        const int k = programOf(r, first);
        size_t last = first + 6;
        while (last < end && programOf(r, last) == k) last += 6;
        if (k != current) glUseProgram(programs_[k]), current = k;
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(std::min(last, end) - first));
        first = last;
      }
    }
    glBindVertexArray(0);
  }
  verts_.clear();
  runs_.clear();
  glDisable(GL_BLEND);
  // Fits of texts no longer drawn go once there are many (a timer's every second is a text).
  if (fits_.size() > 1024) std::erase_if(fits_, [this](const auto& e) { return e.second.used < frame_; });
  ++frame_;
}

void UiRenderer::Quad(const Affine2& xf, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                      pf::Color c, float radius, float mode, float fill, float soft) {
  float hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
  const float lx[4] = {-hw, hw, hw, -hw}, ly[4] = {-hh, -hh, hh, hh};
  const float px[4] = {x0, x1, x1, x0}, py[4] = {y0, y0, y1, y1};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int k : {0, 1, 2, 0, 2, 3}) {
    Vertex v{};
    xf.Apply(px[k], py[k], v.x, v.y);
    v.u = us[k], v.v = vs[k];
    v.r = c.r, v.g = c.g, v.b = c.b, v.a = c.a;
    v.lx = lx[k], v.ly = ly[k], v.hw = hw, v.hh = hh;
    v.radius = radius, v.mode = mode, v.fill = fill, v.soft = soft;
    verts_.push_back(v);
  }
}

void UiRenderer::QuadPart(const Affine2& xf, float x0, float y0, float x1, float y1, float px0, float py0, float px1,
                          float py1, pf::Color c, float radius, float soft) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
  const float px[4] = {px0, px1, px1, px0}, py[4] = {py0, py0, py1, py1};
  for (int k : {0, 1, 2, 0, 2, 3}) {
    Vertex v{};
    xf.Apply(px[k], py[k], v.x, v.y);
    v.u = v.v = 0.5f;
    v.r = c.r, v.g = c.g, v.b = c.b, v.a = c.a;
    v.lx = px[k] - cx, v.ly = py[k] - cy, v.hw = hw, v.hh = hh;
    v.radius = radius, v.mode = 0, v.fill = 1, v.soft = soft;
    verts_.push_back(v);
  }
}

void UiRenderer::Panel(const Affine2& xf, float unitPx, pf::UIRect::Rect r, pf::Color c, float radius, bool shade) {
  Use(white_);
  float soft = 1 / unitPx;
  // Large opaque panels and buttons cast a soft shadow, which separates them from the arena.
  if (shade && c.a > 0.9f && r.w * r.h > 3000 && r.w < pf::kCanvasWidth * 0.98f) {
    float blur = 10;
    float x0 = r.x - blur, y0 = r.y - blur - 6, x1 = r.x + r.w + blur, y1 = r.y + r.h + blur - 6;
    const pf::Color shadow{0, 0, 0, 0.35f};
    if (c.a < 0.999f) {
      Quad(xf, x0, y0, x1, y1, 0, 0, 1, 1, shadow, radius + blur, 0, 1, blur * 2);
    } else {
      // An opaque panel hides the shadow under it: only the frame around it is drawn, which
      // spares the rasteriser a second full-size blended quad. The hole stays inside the
      // rounded corners and their soft edge.
      float inset = std::min(radius, std::min(r.w, r.h) / 2) * 0.3f + 2 * soft;
      float hx0 = r.x + inset, hy0 = r.y + inset, hx1 = r.x + r.w - inset, hy1 = r.y + r.h - inset;
      if (hx1 <= hx0 || hy1 <= hy0) {
        Quad(xf, x0, y0, x1, y1, 0, 0, 1, 1, shadow, radius + blur, 0, 1, blur * 2);
      } else {
        QuadPart(xf, x0, y0, x1, y1, x0, y0, x1, hy0, shadow, radius + blur, blur * 2);
        QuadPart(xf, x0, y0, x1, y1, x0, hy1, x1, y1, shadow, radius + blur, blur * 2);
        QuadPart(xf, x0, y0, x1, y1, x0, hy0, hx0, hy1, shadow, radius + blur, blur * 2);
        QuadPart(xf, x0, y0, x1, y1, hx1, hy0, x1, hy1, shadow, radius + blur, blur * 2);
      }
    }
  }
  Quad(xf, r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 1, 1, c, radius, shade ? 3.0f : 0.0f, 1, soft);
}

void UiRenderer::TextBlock(const Affine2& xf, float unitPx, pf::UIRect::Rect r, std::string_view text, float fontSize,
                           bool bold, pf::Color color, pf::Text::Align align, bool outline, bool wrap) {
  if (text.empty() || color.a <= 0.003f || !(fontSize > 0) || !(unitPx > 0)) return;
  const float pad = std::min(6.0f, r.w * 0.04f);
  const float maxW = std::max(1.0f, r.w - 2 * pad);
  // Long names and numbers must never spill over their panel on a small window.
  const TextFit& fit = FitCached(text, fontSize * unitPx, unitPx, maxW, r.h, wrap, bold);
  const int px = fit.px;
  unitPx = fit.unitPx;
  const float lineH = fit.lineH;
  const std::vector<TextLine>& lines = fit.lines;
  const float ascender = font_->Ascender(bold, px) / unitPx;
  const float blockH = static_cast<float>(lines.size()) * lineH;
  float top = r.y + r.h / 2 + blockH / 2;
  // The rim sits a little below the letters, like a drop shadow, but never so far that less
  // than a pixel of it shows above them.
  const float spread = Font::Spread(px);
  const float drop = std::max(0.0f, std::min(spread * 0.6f, spread - 1)) / unitPx;
  // Lines start on whole pixels when nothing turns the text: between two, every stroke and
  // the rim behind it are smeared over both.
  const bool upright = xf.b == 0 && xf.c == 0 && xf.a > 0 && xf.d > 0;
  const pf::Color shadow{0.02f, 0.02f, 0.05f, color.a};
  for (int pass = outline ? 0 : 1; pass < 2; ++pass) {
    float lineTop = top;
    for (const TextLine& l : lines) {
      float x = align == pf::Text::Align::Left    ? r.x + pad
                : align == pf::Text::Align::Right ? r.x + r.w - pad - l.width
                                                  : r.x + (r.w - l.width) / 2;
      float baseline = lineTop - ascender + (lineH - ascender) * 0.15f;
      if (upright) {
        float dx = 0, dy = 0;
        xf.Apply(x, baseline, dx, dy);
        x += (std::round(dx) - dx) / xf.a;
        baseline += (std::round(dy) - dy) / xf.d;
      }
      // The line as it was measured: shaped, its glyphs in the order they are seen.
      const ShapedText& shaped = font_->Shape(l.cps, bold, px);
      for (const ShapedGlyph& sg : shaped.glyphs) {
        // Copies: asking the font for another glyph may grow its table.
        const Glyph g = pass == 0 ? font_->GetGlyphOutline(bold, px, sg.face, sg.glyph)
                                  : font_->GetGlyph(bold, px, sg.face, sg.glyph);
        if (g.width > 0) {
          // Asked after the glyph: making it may have moved the letters to a grown atlas.
          Use(font_->texture());
          // On whole pixels, as the line's start: a kerned pair's fraction would blur both letters.
          const float gx = x + std::round(sg.x) / unitPx, gy = baseline + std::round(sg.y) / unitPx;
          float gx0 = gx + static_cast<float>(g.left) / unitPx, gy1 = gy + static_cast<float>(g.top) / unitPx;
          float gx1 = gx0 + static_cast<float>(g.width) / unitPx, gy0 = gy1 - static_cast<float>(g.height) / unitPx;
          if (pass == 0) Quad(xf, gx0, gy0 - drop, gx1, gy1 - drop, g.u0, g.v1, g.u1, g.v0, shadow, 0, 1, 1, 1);
          else Quad(xf, gx0, gy0, gx1, gy1, g.u0, g.v1, g.u1, g.v0, color, 0, 1, 1, 1);
        }
      }
      lineTop -= lineH;
    }
  }
}

const TextFit& UiRenderer::FitCached(std::string_view text, float wanted, float unitPx, float maxW, float maxH,
                                     bool wrap, bool bold) {
  fitKey_.assign(text);
  const float numbers[4] = {wanted, unitPx, maxW, maxH};
  fitKey_.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
  fitKey_.push_back(static_cast<char>((wrap ? 2 : 0) | (bold ? 1 : 0)));
  auto it = fits_.find(fitKey_);
  if (it == fits_.end())
    it = fits_.emplace(fitKey_, Fitted{FitText(DecodeUtf8(text), wanted, unitPx, maxW, maxH, wrap, font_->Measures(bold)), 0})
             .first;
  it->second.used = frame_;
  return it->second.fit;
}

void UiRenderer::DrawCanvas(const std::vector<UiNode>& nodes, const pf::InputField* focused, double seconds) {
  const float unitPx = box_.scale;
  for (const UiNode& n : nodes) {
    Affine2 xf = canvasToPixels_ * n.m;
    // Scaled elements draw their edges with the scale they are shown at.
    float sx = std::sqrt(n.m.a * n.m.a + n.m.b * n.m.b), sy = std::sqrt(n.m.c * n.m.c + n.m.d * n.m.d);
    float shownPx = unitPx * std::max(0.05f, std::min(sx, sy));
    pf::UIRect::Rect r = n.r;
    if (r.w <= 0 || r.h <= 0) continue;
    auto* img = n.object->GetComponent<pf::Image>();
    if (img && img->enabled()) {
      pf::Color c = img->color;
      float fill = img->fillAmount();
      pf::UIRect::Rect fr = r;
      float u1 = 1;
      if (img->fill == pf::Image::Fill::Horizontal) {
        fr.w = r.w * fill;
        u1 = fill;
      }
      float mode = img->fill == pf::Image::Fill::Radial ? 2.0f : 0.0f;
      float fillParam = img->fill == pf::Image::Fill::Radial ? fill : 1.0f;
      SpriteTexture tex;
      if (img->sprite && spriteTexture) tex = spriteTexture(*img->sprite);
      if (fr.w > 0 && c.a > 0.003f) {
        if (tex.id) {
          Use(tex.id);
          pf::UIRect::Rect tr = fr;
          if (tex.keepAspect) {
            float side = std::min(r.w, r.h);
            tr = {r.x + (r.w - side) / 2, r.y + (r.h - side) / 2, side, side};
          }
          float radius = tex.rounded ? img->cornerRadius : 0;
          Quad(xf, tr.x, tr.y, tr.x + tr.w, tr.y + tr.h, 0, 1, tex.keepAspect ? 1 : u1, 0, c, radius, mode, fillParam,
               1 / shownPx);
        } else {
          if (img->sprite) {
            c.r *= img->sprite->color.r, c.g *= img->sprite->color.g, c.b *= img->sprite->color.b, c.a *= img->sprite->color.a;
          }
          if (mode == 2) {
            Use(white_);
            Quad(xf, fr.x, fr.y, fr.x + fr.w, fr.y + fr.h, 0, 0, 1, 1, c, img->cornerRadius, 2, fillParam, 1 / shownPx);
          } else if (img->fill == pf::Image::Fill::None) {
            const pf::UIRect::Rect wr = ToWindowEdges(n.m, fr);
            const bool widened = wr.w != fr.w || wr.h != fr.h;
            Panel(xf, shownPx, wr, c, widened ? 0 : img->cornerRadius, !widened);
          } else {
            Panel(xf, shownPx, fr, c, img->cornerRadius, true);
          }
        }
      }
    }
    if (auto* field = n.object->GetComponent<pf::InputField>(); field && field->enabled()) {
      bool hasOwnText = n.object->GetComponent<pf::Text>() != nullptr;
      if (!hasOwnText) {
        bool empty = field->text().empty();
        pf::UIRect::Rect tr{r.x + 12, r.y, r.w - 24, r.h};
        std::string shown = empty ? field->placeholder : field->text();
        if (field == focused && std::fmod(seconds, 1.0) < 0.6) shown += "|";
        TextBlock(xf, shownPx, tr, shown, std::min(44.0f, r.h * 0.5f), !empty,
                  empty ? pf::Color{0.55f, 0.55f, 0.6f, 1} : pf::Color{0.1f, 0.1f, 0.15f, 1}, pf::Text::Align::Left, false,
                  false);
      }
    }
    if (auto* text = n.object->GetComponent<pf::Text>(); text && text->enabled())
      TextBlock(xf, shownPx, r, text->text(), text->fontSize, text->bold, text->color, text->align, text->outline,
                text->wrap);
  }
}

void UiRenderer::DrawLabels(const std::vector<Label>& labels) {
  for (const Label& l : labels) {
    if (l.pixelSize < 2) continue;
    float w = l.pixelSize * static_cast<float>(l.text.size()) + 40;
    float h = l.pixelSize * 1.5f;
    TextBlock(Affine2{}, 1, {l.x - w / 2, l.y - h / 2, w, h}, l.text, l.pixelSize, l.bold, l.color, pf::Text::Align::Center,
              l.outline);
  }
}

void UiRenderer::DrawItems(const std::vector<DrawItem>& items) {
  const float unitPx = box_.scale;
  for (const DrawItem& d : items) {
    switch (d.kind) {
      case DrawItem::Kind::Rect:
        Panel(canvasToPixels_, unitPx, ToWindowEdges(Affine2{}, d.r), d.color, d.radius, d.radius > 0);
        break;
      case DrawItem::Kind::Text:
        TextBlock(canvasToPixels_, unitPx, d.r, d.text, d.fontSize, d.bold, d.color, pf::Text::Align::Center, true);
        break;
      case DrawItem::Kind::Icon:
        if (iconTexture) {
          Use(iconTexture(d.text));
          Quad(canvasToPixels_, d.r.x, d.r.y, d.r.x + d.r.w, d.r.y + d.r.h, 0, 1, 1, 0, d.color, 0, 0, 1, 1 / unitPx);
        }
        break;
    }
  }
}

pf::UIRect::Rect UiRenderer::ToWindowEdges(const Affine2& m, pf::UIRect::Rect r) const {
  const bool placedAsLaidOut = m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == 0 && m.ty == 0;
  const float near = 0.5f;
  if (!placedAsLaidOut || box_.scale <= 0 || std::fabs(r.x - box_.cx) > near || std::fabs(r.y - box_.cy) > near ||
      std::fabs(r.w - box_.cw) > near || std::fabs(r.h - box_.ch) > near)
    return r;
  const Affine2& p = canvasToPixels_;
  const float x0 = -p.tx / p.a, y0 = -p.ty / p.d;
  return {x0, y0, static_cast<float>(fbW_) / p.a, static_cast<float>(fbH_) / p.d};
}

}  // namespace render
