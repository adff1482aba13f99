// Text rasterised by FreeType from the system font into one glyph atlas,
// at the pixel size each text is shown at, so letters stay sharp when the
// canvas is scaled to the window.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace render {

struct Glyph {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  int width = 0, height = 0;
  int left = 0, top = 0;  // bearing from the pen position, y up
  float advance = 0;
};

class Font {
 public:
  Font() = default;
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Opens the regular and bold faces; the bold one falls back to the regular. No GL: it may
  // run on another thread while the GL context is made (the atlas texture comes with the
  // first letters sent).
  bool Load(const std::string& regular, const std::string& bold, std::string& error);
  // Where the setup script's font package puts its faces, or $DIALBRAWL_FONT.
  static void DefaultPaths(std::string& regular, std::string& bold);

  const Glyph& Get(bool bold, int pixelSize, uint32_t codepoint);
  // The dark rim drawn behind outlined text: the glyph spread by Spread(pixelSize) pixels all
  // round, baked once so a rimmed letter costs two quads rather than nine.
  const Glyph& GetOutline(bool bold, int pixelSize, uint32_t codepoint);
  static float Spread(int pixelSize);
  float Ascender(bool bold, int pixelSize);
  float LineHeight(bool bold, int pixelSize);
  float Measure(std::string_view utf8, bool bold, int pixelSize);
  GLuint texture();
  // Puts the letters made since the last call into the atlas texture.
  void Commit();
  // True once the atlas was cleared this frame; callers re-fetch glyphs.
  uint64_t generation() const { return generation_; }

 private:
  void Reset();
  // Renders a glyph's coverage (width x height, row 0 at the top) and its metrics.
  bool Render(bool bold, int pixelSize, uint32_t codepoint, Glyph& g, std::vector<uint8_t>& coverage);
  // Places a bitmap in the atlas and sets the glyph's texture coordinates.
  void Place(Glyph& g, std::vector<uint8_t> coverage);
  struct Pending {
    int x, y, width, height;
    std::vector<uint8_t> coverage;
  };
  struct Metrics {
    float ascender, lineHeight;
  };
  const Metrics& MetricsOf(bool bold, int pixelSize);
  std::vector<Pending> pending_;
  std::unordered_map<int, Metrics> metrics_;
  void* library_ = nullptr;
  void* faces_[2] = {nullptr, nullptr};
  int faceSizes_[2] = {0, 0};  // the pixel size each face is set to, 0 before the first
  void* Sized(bool bold, int pixelSize);
  // Sends the pending letters into the current atlas texture.
  void Upload();
  // A full atlas that may still grow starts over in one twice as tall.
  void Grow();
  GLuint texture_ = 0;
  // The atlas is kAtlas wide and starts a quarter as tall: a phone's texts fit in that, a
  // large window's grow it (the software renderer clears every texture it makes, so an atlas
  // made big costs its memory and the time to clear it from the start).
  static constexpr int kAtlas = 2048;
  int rows_ = kAtlas / 4;
  // Atlases grown out of, kept until the frames that drew from them are sent.
  struct Retired {
    GLuint texture;
    uint64_t frame;
  };
  std::vector<Retired> retired_;
  uint64_t frame_ = 0;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
  uint64_t generation_ = 0;
  std::unordered_map<uint64_t, Glyph> glyphs_;
};

// UTF-8 to code points; invalid bytes become U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view s);

}  // namespace render
