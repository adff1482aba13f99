// FreeType faces and the glyph atlas.
#include "desktop/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace desktop {

// Malformed input never stops the decode: a byte that fits no case, or a sequence cut off by the
// end of the string, gives U+FFFD and advances one byte, so the loop always ends. Bytes C3 A9 give
// (0x03 << 6) | 0x29 = 0xE9.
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
  // A variable that is set but empty counts as unset. One that is set supplies both faces, so bold
  // text then looks the same as regular.
  if (const char* env = std::getenv("DIALBRAWL_FONT"); env && *env) {
    regular = bold = env;
    return;
  }
  regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

Font::~Font() {
  // Faces belong to the library, so they go before it. Deleting the texture needs the GL context
  // still current.
  for (void*& f : faces_)
    if (f) FT_Done_Face(static_cast<FT_Face>(f));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
  if (texture_) glDeleteTextures(1, &texture_);
}

// Needs a current GL context. Only the regular face is required: library and face are stored as
// soon as they exist, so the destructor releases them after a failed load too.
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
  // A missing bold font is no error; the null slot makes the lookups fall back to the regular
  // face.
  faces_[1] = FT_New_Face(lib, bold.c_str(), 0, &boldFace) ? nullptr : boldFace;
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  std::vector<uint8_t> zero(static_cast<size_t>(kAtlas) * kAtlas, 0);
  // Rows are one byte per texel without padding; GL's default alignment of 4 would misread widths
  // that are not multiples of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlas, kAtlas, 0, GL_RED, GL_UNSIGNED_BYTE, zero.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

// Drops every cached glyph, so references returned by Get and their atlas coordinates no longer
// hold; the new generation number marks that change.
void Font::Reset() {
  glyphs_.clear();
  penX_ = penY_ = 1;
  rowHeight_ = 0;
  ++generation_;
}

const Glyph& Font::Get(bool bold, int pixelSize, uint32_t codepoint) {
  pixelSize = std::clamp(pixelSize, 4, 400);
  FT_Face face = static_cast<FT_Face>(bold && faces_[1] ? faces_[1] : faces_[0]);
  // Clamped to 400, the size stays below bit 20 and cannot run into the codepoint. Bold 'A' (65)
  // at 16 pixels gives (65 << 20) | 32 | 1 = 68157473.
  uint64_t key = (static_cast<uint64_t>(codepoint) << 20) | (static_cast<uint64_t>(pixelSize) << 1) | (bold ? 1u : 0u);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER) == 0) {
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // FreeType advances are in 1/64 pixel: 640 means 10 pixels.
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    if (g.width > 0 && g.height > 0 && g.width < kAtlas - 2 && g.height < kAtlas - 2) {
      // Glyphs fill rows from left to right, one texel apart; a full row moves the pen below its
      // tallest glyph.
      if (penX_ + g.width + 1 > kAtlas) {
        penX_ = 1;
        penY_ += rowHeight_ + 1;
        rowHeight_ = 0;
      }
      if (penY_ + g.height + 1 > kAtlas) {
        // Full: start over; texts ask again for what they need.
        Reset();
      }
      std::vector<uint8_t> rows(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
      // Copied row by row because the bitmap's pitch can be larger than its width.
      for (int y = 0; y < g.height; ++y)
        std::copy_n(bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, g.width, rows.begin() + static_cast<ptrdiff_t>(y) * g.width);
      glBindTexture(GL_TEXTURE_2D, texture_);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, penX_, penY_, g.width, g.height, GL_RED, GL_UNSIGNED_BYTE, rows.data());
      g.u0 = static_cast<float>(penX_) / kAtlas;
      g.v0 = static_cast<float>(penY_) / kAtlas;
      g.u1 = static_cast<float>(penX_ + g.width) / kAtlas;
      g.v1 = static_cast<float>(penY_ + g.height) / kAtlas;
      penX_ += g.width + 1;
      rowHeight_ = std::max(rowHeight_, g.height);
    }
  }
  // Blank and failed glyphs are cached too, so they are not loaded again on each request.
  return glyphs_.emplace(key, g).first->second;
}

float Font::Ascender(bool bold, int pixelSize) {
  FT_Face face = static_cast<FT_Face>(bold && faces_[1] ? faces_[1] : faces_[0]);
  // The size is state of the shared face, which Get also changes, so it is set before the metrics
  // are read, with the same clamp.
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::clamp(pixelSize, 4, 400)));
  return static_cast<float>(face->size->metrics.ascender) / 64.0f;
}

float Font::LineHeight(bool bold, int pixelSize) {
  FT_Face face = static_cast<FT_Face>(bold && faces_[1] ? faces_[1] : faces_[0]);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::clamp(pixelSize, 4, 400)));
  return static_cast<float>(face->size->metrics.height) / 64.0f;
}

// Sums advances without kerning or line breaks. Each new glyph is rasterised on the way, so even
// measuring can fill the atlas and trigger Reset.
float Font::Measure(std::string_view utf8, bool bold, int pixelSize) {
  float w = 0;
  for (uint32_t cp : DecodeUtf8(utf8)) w += Get(bold, pixelSize, cp).advance;
  return w;
}

}  // namespace desktop
