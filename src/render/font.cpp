// FreeType faces and the glyph atlas.
#include "render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "render/gl_util.h"

namespace render {

std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      n = 2;
    } else if ((c >> 4) == 14 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      n = 3;
    } else if ((c >> 3) == 30 && i + 3 < s.size()) {
      cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
      n = 4;
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

void Font::DefaultPaths(std::string& regular, std::string& bold) {
  if (const char* env = std::getenv("DIALBRAWL_FONT"); env && *env) {
    regular = bold = env;
    return;
  }
  regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

Font::~Font() {
  for (void*& f : faces_)
    if (f) FT_Done_Face(static_cast<FT_Face>(f));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
  if (texture_) glDeleteTextures(1, &texture_);
  for (const Retired& r : retired_) glDeleteTextures(1, &r.texture);
}

bool Font::Load(const std::string& regular, const std::string& bold, std::string& error) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) {
    error = "the font library did not start";
    return false;
  }
  library_ = lib;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, regular.c_str(), 0, &face)) {
    error = "no font at " + regular + " (scripts/setup installs fonts-dejavu-core)";
    return false;
  }
  faces_[0] = face;
  FT_Face boldFace = nullptr;
  faces_[1] = FT_New_Face(lib, bold.c_str(), 0, &boldFace) ? nullptr : boldFace;
  return true;
}

GLuint Font::texture() {
  if (texture_) return texture_;
  // Sent no pixels: every letter comes with a clear border of one pixel, which is all its
  // filtering reads.
  texture_ = MakeBlankTexture(kAtlas, rows_, GL_R8, GL_RED);
  return texture_;
}

void Font::Reset() {
  glyphs_.clear();
  penX_ = penY_ = 1;
  rowHeight_ = 0;
  ++generation_;
}

void* Font::Sized(bool bold, int pixelSize) {
  // Setting a size runs the face's hinting program: done only when the size changes, since
  // letters come in runs of one size.
  const int i = bold && faces_[1] ? 1 : 0;
  if (faceSizes_[i] != pixelSize) {
    FT_Set_Pixel_Sizes(static_cast<FT_Face>(faces_[i]), 0, static_cast<FT_UInt>(pixelSize));
    faceSizes_[i] = pixelSize;
  }
  return faces_[i];
}

bool Font::Render(bool bold, int pixelSize, uint32_t codepoint, Glyph& g, std::vector<uint8_t>& coverage) {
  FT_Face face = static_cast<FT_Face>(Sized(bold, pixelSize));
  if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.advance = static_cast<float>(slot->advance.x) / 64.0f;
  coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 0);
  for (int y = 0; y < g.height; ++y)
    std::copy_n(bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, g.width, coverage.begin() + static_cast<ptrdiff_t>(y) * g.width);
  return true;
}

void Font::Place(Glyph& g, std::vector<uint8_t> coverage) {
  if (g.width <= 0 || g.height <= 0 || g.width >= kAtlas - 2 || g.height >= kAtlas - 2) return;
  if (penX_ + g.width + 1 > kAtlas) {
    penX_ = 1;
    penY_ += rowHeight_ + 1;
    rowHeight_ = 0;
  }
  if (penY_ + g.height + 1 > rows_) {
    // Full: start over, in a taller atlas while it may grow; texts ask again for what they need.
    if (rows_ < kAtlas) Grow();
    else Reset();
  }
  // Sent with the frame's other new letters just before the canvas is drawn (Commit): the
  // atlas may still be in use by the frame in flight, and one wait a frame is all it may cost.
  std::vector<uint8_t> bordered(static_cast<size_t>(g.width + 2) * static_cast<size_t>(g.height + 2), 0);
  for (int y = 0; y < g.height; ++y)
    std::copy_n(coverage.begin() + static_cast<ptrdiff_t>(y) * g.width, g.width,
                bordered.begin() + static_cast<ptrdiff_t>(y + 1) * (g.width + 2) + 1);
  pending_.push_back({penX_ - 1, penY_ - 1, g.width + 2, g.height + 2, std::move(bordered)});
  g.u0 = static_cast<float>(penX_) / kAtlas;
  g.v0 = static_cast<float>(penY_) / static_cast<float>(rows_);
  g.u1 = static_cast<float>(penX_ + g.width) / kAtlas;
  g.v1 = static_cast<float>(penY_ + g.height) / static_cast<float>(rows_);
  penX_ += g.width + 1;
  rowHeight_ = std::max(rowHeight_, g.height);
}

void Font::Upload() {
  if (pending_.empty()) return;
  glBindTexture(GL_TEXTURE_2D, texture());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (const Pending& p : pending_)
    glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, p.width, p.height, GL_RED, GL_UNSIGNED_BYTE, p.coverage.data());
  pending_.clear();
}

void Font::Grow() {
  // Letters placed so far this frame are drawn from the old atlas: it gets them and lives on
  // until the frame is sent.
  Upload();
  if (texture_) retired_.push_back({texture_, frame_});
  texture_ = 0;
  rows_ = std::min(kAtlas, rows_ * 2);
  Reset();
}

void Font::Commit() {
  Upload();
  std::erase_if(retired_, [this](const Retired& r) {
    if (r.frame >= frame_) return false;
    glDeleteTextures(1, &r.texture);
    return true;
  });
  ++frame_;
}

const Glyph& Font::Get(bool bold, int pixelSize, uint32_t codepoint) {
  pixelSize = std::clamp(pixelSize, 4, 400);
  uint64_t key = (static_cast<uint64_t>(codepoint) << 20) | (static_cast<uint64_t>(pixelSize) << 1) | (bold ? 1u : 0u);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  std::vector<uint8_t> coverage;
  if (Render(bold, pixelSize, codepoint, g, coverage)) Place(g, std::move(coverage));
  return glyphs_.emplace(key, g).first->second;
}

// Small letters get a rim of one whole pixel: a fraction of one more would be blurred over
// the strokes and into the counters of "a" and "e" until the word is a smudge.
float Font::Spread(int pixelSize) {
  const float spread = static_cast<float>(std::clamp(pixelSize, 4, 400)) * 0.07f;
  return spread < 1.5f ? 1.0f : spread;
}

const Glyph& Font::GetOutline(bool bold, int pixelSize, uint32_t codepoint) {
  pixelSize = std::clamp(pixelSize, 4, 400);
  uint64_t key =
      (static_cast<uint64_t>(codepoint) << 20) | (1u << 10) | (static_cast<uint64_t>(pixelSize) << 1) | (bold ? 1u : 0u);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph src;
  std::vector<uint8_t> coverage;
  if (!Render(bold, pixelSize, codepoint, src, coverage) || src.width <= 0 || src.height <= 0)
    return glyphs_.emplace(key, src).first->second;
  // Eight copies of the letter pushed out in eight directions and laid over each other at 85%,
  // as the rim used to be drawn, worked out here once.
  const float ow = Spread(pixelSize);
  const int margin = static_cast<int>(std::ceil(ow)) + 1;
  Glyph g = src;
  g.width = src.width + 2 * margin;
  g.height = src.height + 2 * margin;
  g.left = src.left - margin;
  g.top = src.top + margin;
  // The letter in floats, framed wide enough that every shifted read lands inside.
  const int pad = 2 * margin + 1, pw = src.width + 2 * pad, ph = src.height + 2 * pad;
  std::vector<float> a(static_cast<size_t>(pw) * static_cast<size_t>(ph), 0.0f);
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x)
      a[static_cast<size_t>(y + pad) * static_cast<size_t>(pw) + static_cast<size_t>(x + pad)] =
          coverage[static_cast<size_t>(y) * static_cast<size_t>(src.width) + static_cast<size_t>(x)] / 255.0f;
  // A shift is the same for every pixel, so is its bilinear blend: four reads at fixed offsets.
  struct Shift {
    ptrdiff_t at;
    float w00, w10, w01, w11;
  };
  // A one-pixel rim goes square, each copy a whole pixel over, so it stays crisp; wider ones round.
  const float o = ow < 1.5f ? 1.0f : 0.7f;
  const float dx[8] = {1, -1, 0, 0, o, -o, o, -o}, dy[8] = {0, 0, 1, -1, o, o, -o, -o};
  Shift shifts[8];
  for (int k = 0; k < 8; ++k) {
    const float ox = -dx[k] * ow, oy = -dy[k] * ow;
    const float fx = std::floor(ox), fy = std::floor(oy), tx = ox - fx, ty = oy - fy;
    shifts[k] = {static_cast<ptrdiff_t>(static_cast<int>(fy) - margin + pad) * pw + (static_cast<int>(fx) - margin + pad),
                 (1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
  }
  std::vector<uint8_t> rim(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const float* base = a.data() + static_cast<ptrdiff_t>(y) * pw + x;
      float clear = 1;
      for (const Shift& sh : shifts) {
        const float* q = base + sh.at;
        clear *= 1 - 0.85f * (sh.w00 * q[0] + sh.w10 * q[1] + sh.w01 * q[pw] + sh.w11 * q[pw + 1]);
      }
      rim[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(std::lround((1 - clear) * 255));
    }
  Place(g, std::move(rim));
  return glyphs_.emplace(key, g).first->second;
}

const Font::Metrics& Font::MetricsOf(bool bold, int pixelSize) {
  // Sizing a face runs its hinting program: worth doing once per size, not per text per frame.
  pixelSize = std::clamp(pixelSize, 4, 400);
  const int key = pixelSize * 2 + (bold ? 1 : 0);
  auto it = metrics_.find(key);
  if (it != metrics_.end()) return it->second;
  FT_Face face = static_cast<FT_Face>(Sized(bold, pixelSize));
  return metrics_[key] = {static_cast<float>(face->size->metrics.ascender) / 64.0f,
                          static_cast<float>(face->size->metrics.height) / 64.0f};
}

float Font::Ascender(bool bold, int pixelSize) { return MetricsOf(bold, pixelSize).ascender; }

float Font::LineHeight(bool bold, int pixelSize) { return MetricsOf(bold, pixelSize).lineHeight; }

float Font::Measure(std::string_view utf8, bool bold, int pixelSize) {
  float w = 0;
  for (uint32_t cp : DecodeUtf8(utf8)) w += Get(bold, pixelSize, cp).advance;
  return w;
}

}  // namespace render
