// Text shaped by HarfBuzz (right to left by FriBidi where the script is) over a chain of
// faces, one for each script a player may type, and rasterised by FreeType into one glyph
// atlas at the pixel size each text is shown at, so letters stay sharp when the canvas is
// scaled to the window.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "render/text_layout.h"

namespace render {

struct Glyph {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  int width = 0, height = 0;
  int left = 0, top = 0;  // bearing from the pen position, y up
  float advance = 0;
};

// One glyph of a shaped text: which face of the chain, its glyph there, and where it stands
// from the start of the line, in pixels (x to the right, y up), in the order drawn.
struct ShapedGlyph {
  uint16_t face = 0;
  uint32_t glyph = 0;
  float x = 0, y = 0;
  uint32_t cluster = 0;  // the index in the text of the first letter it draws
};

struct ShapedText {
  std::vector<ShapedGlyph> glyphs;
  float width = 0;       // the pen's travel over the whole text, in pixels
  bool missing = false;  // some letter has a glyph in no face of the chain (drawn as a box)
  uint64_t used = 0;     // the frame it was last asked for
};

class Font {
 public:
  Font() = default;
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Opens the regular and bold faces, and finds the other scripts' faces after them (those
  // found; each opened when a letter first needs it: a missing one only leaves its letters as
  // boxes); a bold one falls back to the regular. No
  // GL: it may run on another thread while the GL context is made (the atlas texture comes
  // with the first letters sent).
  bool Load(const std::string& regular, const std::string& bold, std::string& error);
  // Where the setup script's font package puts its faces, or $DIALBRAWL_FONT.
  static void DefaultPaths(std::string& regular, std::string& bold);
  // The faces after the first, in the order a letter looks for its glyph: where the setup
  // script's packages put them (the page ships its cut-down copies at the same places).
  struct Fallback {
    const char* regular;
    const char* bold;  // null: the regular one, drawn as it is
    int index;         // the face's number in a collection
  };
  static const std::vector<Fallback>& Fallbacks();
  int faceCount() const { return static_cast<int>(faces_.size()); }
  // Faces that may come after the start (the page fetches each script's face when it is first
  // wanted): with a hook set before Load, every face of the chain holds its place, one not there
  // yet is looked for again once FaceArrived is called, and a letter found in no face there is
  // told to the hook (once until a face arrives) so its face can be fetched.
  static void SetFaceWanted(void (*wanted)(uint32_t codepoint));
  // A face's file is now where Fallbacks says: every font drops its shaped texts, found letters
  // and atlas at its next Commit, and the texts are shaped again with it.
  static void FaceArrived();
  // Changes when the faces did: a cache of laid-out texts drops its lines then.
  uint64_t faces() const { return faces_seen_; }

  // The text shaped at a pixel size, as one line. Kept while texts ask for it frame after
  // frame: the reference holds until the Commit after one in which it was not asked for.
  const ShapedText& Shape(const std::vector<uint32_t>& cps, bool bold, int pixelSize);
  // Does every letter of the text have a glyph in some face (no box drawn for any)?
  bool HasGlyphs(std::string_view utf8, bool bold = false);
  // A shaped glyph's picture, and its rim: the dark rim drawn behind outlined text is the glyph
  // spread by Spread(pixelSize) pixels all round, baked once so a rimmed letter costs two quads
  // rather than nine.
  const Glyph& GetGlyph(bool bold, int pixelSize, uint16_t face, uint32_t glyph);
  const Glyph& GetGlyphOutline(bool bold, int pixelSize, uint16_t face, uint32_t glyph);
  // A letter on its own, unshaped, from the first face that has it.
  const Glyph& Get(bool bold, int pixelSize, uint32_t codepoint);
  const Glyph& GetOutline(bool bold, int pixelSize, uint32_t codepoint);
  static float Spread(int pixelSize);
  float Ascender(bool bold, int pixelSize);
  float LineHeight(bool bold, int pixelSize);
  // The shaped width, as drawn.
  float Measure(std::string_view utf8, bool bold, int pixelSize);
  // The measures FitText lays a text out by: its runs shaped as they are drawn.
  TextMeasure Measures(bool bold);
  GLuint texture();
  // Puts the letters made since the last call into the atlas texture.
  void Commit();
  // True once the atlas was cleared this frame; callers re-fetch glyphs.
  uint64_t generation() const { return generation_; }

 private:
  void Reset();
  // Renders a glyph's coverage (width x height, row 0 at the top) and its metrics.
  bool Render(bool bold, int pixelSize, uint16_t face, uint32_t glyph, Glyph& g, std::vector<uint8_t>& coverage);
  const Glyph& Outlined(uint64_t key, bool bold, int pixelSize, uint16_t face, uint32_t glyph);
  // The face of the chain a letter is drawn from, and its glyph there (0 in none).
  std::pair<uint16_t, uint32_t> FaceFor(uint32_t codepoint, bool bold);
  void ShapeInto(const std::vector<uint32_t>& cps, bool bold, int pixelSize, ShapedText& out);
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
  // A FreeType face with its HarfBuzz font, at the pixel size it is set to (0 before the first).
  struct Face {
    void* ft = nullptr;
    void* hb = nullptr;
    int size = 0;
  };
  // Each face of the chain, regular and bold (the bold one's ft null where there is none);
  // `fallback` until it is opened.
  struct Slot {
    Face style[2];
    const Fallback* fallback = nullptr;
    bool absent = false;  // its file was not there when last looked for
  };
  uint64_t faces_seen_ = 0;
  std::vector<Slot> faces_;
  void* OpenFace(const std::string& path, int index);
  void Ready(Slot& slot);
  // The FreeType face of the chain's face i in a style, opened if it was not yet (null if it
  // cannot be).
  void* Opened(size_t i, bool bold);
  Face& Sized(uint16_t face, bool bold, int pixelSize);
  // Which face each letter was found in (its glyph there), by letter and style.
  std::unordered_map<uint64_t, std::pair<uint16_t, uint32_t>> found_;
  // Shaped texts by their letters, size and style.
  std::unordered_map<std::u32string, ShapedText> shaped_;
  void* buffer_ = nullptr;  // HarfBuzz's buffer, reused
  std::vector<uint32_t> scratch_;
  std::u32string key_;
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
