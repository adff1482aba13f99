// FreeType faces, their shaping by HarfBuzz and FriBidi, and the glyph atlas.
#include "render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

const std::vector<Font::Fallback>& Font::Fallbacks() {
  // Arabic and Devanagari before the Chinese, Japanese and Korean face, whose few Latin and
  // Cyrillic letters are DejaVu's anyway; the symbols' face last, for emoji and what else no
  // other face has.
  static const std::vector<Fallback> chain = {
      {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf", 0},
      {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
       "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf", 0},
      // The simplified Chinese face of the collection: the Japanese and Korean letters are in it too.
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 2},
      {"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf", nullptr, 0},
  };
  return chain;
}

namespace {
void (*gFaceWanted)(uint32_t) = nullptr;
uint64_t gFacesArrived = 0;
}  // namespace

void Font::SetFaceWanted(void (*wanted)(uint32_t codepoint)) { gFaceWanted = wanted; }

void Font::FaceArrived() { ++gFacesArrived; }

Font::~Font() {
  if (buffer_) hb_buffer_destroy(static_cast<hb_buffer_t*>(buffer_));
  for (Slot& slot : faces_)
    for (Face& f : slot.style) {
      if (f.hb) hb_font_destroy(static_cast<hb_font_t*>(f.hb));
      if (f.ft) FT_Done_Face(static_cast<FT_Face>(f.ft));
    }
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
  if (texture_) glDeleteTextures(1, &texture_);
  for (const Retired& r : retired_) glDeleteTextures(1, &r.texture);
}

void Font::Ready(Slot& slot) {
  // HarfBuzz reads each face through FreeType, with FreeType's hinted advances: a text is
  // measured as wide as its letters are rendered.
  for (Face& f : slot.style)
    if (f.ft && !f.hb) {
      f.hb = hb_ft_font_create_referenced(static_cast<FT_Face>(f.ft));
      hb_ft_font_set_load_flags(static_cast<hb_font_t*>(f.hb), FT_LOAD_DEFAULT);
    }
}

void* Font::Opened(size_t i, bool bold) {
  Slot& slot = faces_[i];
  if (slot.fallback && !slot.absent) {
    const Fallback& f = *slot.fallback;
    slot.style[0].ft = OpenFace(f.regular, f.index);
    // A face that may still come keeps its place, looked for again when one arrives.
    slot.absent = !slot.style[0].ft && gFaceWanted;
    if (!slot.absent) slot.fallback = nullptr;
    if (slot.style[0].ft && f.bold) slot.style[1].ft = OpenFace(f.bold, f.index);
    Ready(slot);
  }
  return bold && slot.style[1].ft ? slot.style[1].ft : slot.style[0].ft;
}

void* Font::OpenFace(const std::string& path, int index) {
  FT_Library lib = static_cast<FT_Library>(library_);
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), index, &face) == 0) return face;
  // A collection cut down to the one face wanted (the page's) holds it first.
  if (index > 0 && FT_New_Face(lib, path.c_str(), -1, &face) == 0) {
    const bool single = face->num_faces == 1;
    FT_Done_Face(face);
    if (single && FT_New_Face(lib, path.c_str(), 0, &face) == 0) return face;
  }
  return nullptr;
}

bool Font::Load(const std::string& regular, const std::string& bold, std::string& error) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) {
    error = "the font library did not start";
    return false;
  }
  library_ = lib;
  void* first = OpenFace(regular, 0);
  if (!first) {
    error = "no font at " + regular + " (scripts/setup installs fonts-dejavu-core)";
    return false;
  }
  faces_.push_back({});
  faces_[0].style[0].ft = first;
  faces_[0].style[1].ft = OpenFace(bold, 0);
  Ready(faces_[0]);
  // The other scripts' faces are opened when a letter first needs them: a game in English
  // never reads them, nor pays for them in its start or its memory.
  faces_seen_ = gFacesArrived;
  for (const Fallback& f : Fallbacks()) {
    if (gFaceWanted) {
      faces_.push_back({});
      faces_.back().fallback = &f;
    } else if (FILE* file = std::fopen(f.regular, "rb")) {
      std::fclose(file);
      faces_.push_back({});
      faces_.back().fallback = &f;
    }
  }
  buffer_ = hb_buffer_create();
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

Font::Face& Font::Sized(uint16_t face, bool bold, int pixelSize) {
  // Setting a size runs the face's hinting program: done only when the size changes, since
  // letters come in runs of one size.
  if (face >= faces_.size() || !Opened(face, bold)) face = 0;
  Slot& slot = faces_[face];
  Face& f = bold && slot.style[1].ft ? slot.style[1] : slot.style[0];
  if (f.size != pixelSize) {
    FT_Set_Pixel_Sizes(static_cast<FT_Face>(f.ft), 0, static_cast<FT_UInt>(pixelSize));
    hb_ft_font_changed(static_cast<hb_font_t*>(f.hb));
    f.size = pixelSize;
  }
  return f;
}

bool Font::Render(bool bold, int pixelSize, uint16_t face, uint32_t glyph, Glyph& g, std::vector<uint8_t>& coverage) {
  FT_Face ft = static_cast<FT_Face>(Sized(face, bold, pixelSize).ft);
  if (FT_Load_Glyph(ft, glyph, FT_LOAD_RENDER) != 0) return false;
  FT_GlyphSlot slot = ft->glyph;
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
  // Texts come and go (a timer's seconds, a hit's damage): the shapes not asked for in the
  // frame just drawn go once there are many, so a long match keeps what its screens show.
  if (faces_seen_ != gFacesArrived) {
    // A face came: what was shaped or found without it is shaped again, its letters drawn anew.
    faces_seen_ = gFacesArrived;
    for (Slot& slot : faces_) slot.absent = false;
    shaped_.clear();
    found_.clear();
    Reset();
  } else if (shaped_.size() > 2048) std::erase_if(shaped_, [this](const auto& e) { return e.second.used < frame_; });
  ++frame_;
}

namespace {

constexpr uint64_t GlyphKey(uint16_t face, uint32_t glyph, int pixelSize, bool bold, bool outline) {
  return (static_cast<uint64_t>(glyph) << 24) | (static_cast<uint64_t>(face) << 14) | (outline ? 1u << 13 : 0u) |
         (static_cast<uint64_t>(pixelSize) << 1) | (bold ? 1u : 0u);
}

// Letters written by the Arabic faces first, though DejaVu has some of them: DejaVu's bold has
// none, and a name would change its face between the two styles.
bool Arabic(uint32_t cp) {
  return (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) || (cp >= 0x08A0 && cp <= 0x08FF) ||
         (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}

// A letter that takes the face of the one before it where that face has it: spaces, marks,
// joiners and variation selectors belong to their neighbours' run.
bool Follows(uint32_t cp) {
  if (cp == ' ' || cp == 0x200C || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF))
    return true;
  const hb_unicode_general_category_t c = hb_unicode_general_category(hb_unicode_funcs_get_default(), cp);
  return c == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || c == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         c == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// Nothing to look for in a face: controls and the invisible characters HarfBuzz hides.
bool Invisible(uint32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2060 && cp <= 0x2064) ||
         (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF || (cp >= 0xE0000 && cp <= 0xE0FFF);
}

}  // namespace

std::pair<uint16_t, uint32_t> Font::FaceFor(uint32_t codepoint, bool bold) {
  const uint64_t key = (static_cast<uint64_t>(codepoint) << 1) | (bold ? 1u : 0u);
  auto it = found_.find(key);
  if (it != found_.end()) return it->second;
  std::pair<uint16_t, uint32_t> at{0, 0};
  auto look = [&](size_t i) {
    FT_Face ft = static_cast<FT_Face>(Opened(i, bold));
    const FT_UInt glyph = ft ? FT_Get_Char_Index(ft, codepoint) : 0;
    if (glyph) at = {static_cast<uint16_t>(i), glyph};
    return glyph != 0;
  };
  bool done = false;
  if (Arabic(codepoint))
    for (size_t i = 1; i < faces_.size() && !done; ++i) {
      FT_Face ft = static_cast<FT_Face>(Opened(i, false));
      if (ft && FT_Get_Char_Index(ft, 0x0627)) done = look(i);
    }
  for (size_t i = 0; i < faces_.size() && !done; ++i) done = look(i);
  if (!done && gFaceWanted && !Invisible(codepoint)) gFaceWanted(codepoint);
  return found_[key] = at;
}

const Glyph& Font::GetGlyph(bool bold, int pixelSize, uint16_t face, uint32_t glyph) {
  pixelSize = std::clamp(pixelSize, 4, 400);
  const uint64_t key = GlyphKey(face, glyph, pixelSize, bold, false);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  std::vector<uint8_t> coverage;
  if (Render(bold, pixelSize, face, glyph, g, coverage)) Place(g, std::move(coverage));
  return glyphs_.emplace(key, g).first->second;
}

const Glyph& Font::Get(bool bold, int pixelSize, uint32_t codepoint) {
  const auto [face, glyph] = FaceFor(codepoint, bold);
  return GetGlyph(bold, pixelSize, face, glyph);
}

const Glyph& Font::GetOutline(bool bold, int pixelSize, uint32_t codepoint) {
  const auto [face, glyph] = FaceFor(codepoint, bold);
  return GetGlyphOutline(bold, pixelSize, face, glyph);
}

void Font::ShapeInto(const std::vector<uint32_t>& cps, bool bold, int pixelSize, ShapedText& out) {
  out.glyphs.clear();
  out.width = 0;
  out.missing = false;
  const int n = static_cast<int>(cps.size());
  if (n == 0 || faces_.empty()) return;
  // The levels of the bidirectional algorithm, each line its own paragraph; text with no
  // letter of a right-to-left script is all level 0 and skips it.
  std::vector<FriBidiLevel> levels(cps.size(), 0);
  if (std::any_of(cps.begin(), cps.end(), [](uint32_t cp) { return cp >= 0x0590; })) {
    std::vector<FriBidiCharType> types(cps.size());
    std::vector<FriBidiBracketType> brackets(cps.size());
    fribidi_get_bidi_types(cps.data(), n, types.data());
    fribidi_get_bracket_types(cps.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()))
      std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
  }
  // Runs of one level, one face and one script, in the text's order.
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  struct Run {
    int start, length;
    FriBidiLevel level;
    uint16_t face;
    hb_script_t script;
  };
  std::vector<Run> runs;
  for (int i = 0; i < n; ++i) {
    const uint32_t cp = cps[static_cast<size_t>(i)];
    uint16_t face = 0;
    hb_script_t script = hb_unicode_script(unicode, cp);
    const bool common = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
    const bool follows = !runs.empty() && (Follows(cp) || Invisible(cp));
    if (follows) {
      face = runs.back().face;
      if (!Invisible(cp)) {
        FT_Face ft = static_cast<FT_Face>(Opened(face, bold));
        if (!ft || !FT_Get_Char_Index(ft, cp)) face = FaceFor(cp, bold).first;
      }
    } else if (!Invisible(cp)) {
      const auto [f, glyph] = FaceFor(cp, bold);
      face = f;
      if (!glyph) out.missing = true;
    }
    if (common && !runs.empty()) script = runs.back().script;
    const FriBidiLevel level = levels[static_cast<size_t>(i)];
    if (!runs.empty() && runs.back().level == level && runs.back().face == face && runs.back().script == script) {
      ++runs.back().length;
    } else if (!runs.empty() && runs.back().level == level && runs.back().face == face &&
               runs.back().script == HB_SCRIPT_COMMON) {
      // Digits or punctuation first, then letters: one run, in the letters' script.
      runs.back().script = script;
      ++runs.back().length;
    } else {
      runs.push_back({i, 1, level, face, script});
    }
  }
  // The runs in the order they are seen, by the bidirectional algorithm's rule: from the
  // highest level down to the lowest odd one, every stretch at that level or above turns round.
  std::vector<size_t> order(runs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  int highest = 0, lowestOdd = 1000;
  for (const Run& r : runs) {
    highest = std::max(highest, static_cast<int>(r.level));
    if (r.level % 2) lowestOdd = std::min(lowestOdd, static_cast<int>(r.level));
  }
  for (int level = highest; level >= lowestOdd && level > 0; --level)
    for (size_t i = 0; i < order.size();) {
      if (runs[order[i]].level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && runs[order[j]].level >= level) ++j;
      std::reverse(order.begin() + static_cast<ptrdiff_t>(i), order.begin() + static_cast<ptrdiff_t>(j));
      i = j;
    }
  hb_buffer_t* buf = static_cast<hb_buffer_t*>(buffer_);
  float pen = 0;
  for (size_t k : order) {
    const Run& r = runs[k];
    Face& face = Sized(r.face, bold, pixelSize);
    hb_buffer_clear_contents(buf);
    // The whole line is the context, so a letter at a run's edge joins as it would in the line.
    hb_buffer_add_codepoints(buf, cps.data(), n, static_cast<unsigned>(r.start), r.length);
    hb_buffer_set_direction(buf, r.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, r.script);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(static_cast<hb_font_t*>(face.hb), buf, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    for (unsigned g = 0; g < count; ++g) {
      out.glyphs.push_back({r.face, info[g].codepoint, pen + static_cast<float>(pos[g].x_offset) / 64.0f,
                            static_cast<float>(pos[g].y_offset) / 64.0f, info[g].cluster});
      if (info[g].codepoint == 0 && !Invisible(cps[info[g].cluster])) out.missing = true;
      pen += static_cast<float>(pos[g].x_advance) / 64.0f;
    }
  }
  out.width = pen;
}

const ShapedText& Font::Shape(const std::vector<uint32_t>& cps, bool bold, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 4, 400);
  key_.assign(cps.begin(), cps.end());
  key_.push_back(static_cast<char32_t>(0x200000 + pixelSize * 2 + (bold ? 1 : 0)));
  auto it = shaped_.find(key_);
  if (it == shaped_.end()) {
    it = shaped_.emplace(key_, ShapedText{}).first;
    ShapeInto(cps, bold, pixelSize, it->second);
  }
  it->second.used = frame_;
  return it->second;
}

bool Font::HasGlyphs(std::string_view utf8, bool bold) {
  scratch_ = DecodeUtf8(utf8);
  std::erase_if(scratch_, [](uint32_t cp) { return cp == '\n'; });
  return !Shape(scratch_, bold, 16).missing;
}

TextMeasure Font::Measures(bool bold) {
  return {[this, bold](int size, uint32_t cp) { return Get(bold, size, cp).advance; },
          [this, bold](int size) { return LineHeight(bold, size); },
          [this, bold](int size, const std::vector<uint32_t>& cps) { return Shape(cps, bold, size).width; }};
}

// Small letters get a rim of one whole pixel: a fraction of one more would be blurred over
// the strokes and into the counters of "a" and "e" until the word is a smudge.
float Font::Spread(int pixelSize) {
  const float spread = static_cast<float>(std::clamp(pixelSize, 4, 400)) * 0.07f;
  return spread < 1.5f ? 1.0f : spread;
}

const Glyph& Font::GetGlyphOutline(bool bold, int pixelSize, uint16_t face, uint32_t glyph) {
  pixelSize = std::clamp(pixelSize, 4, 400);
  const uint64_t key = GlyphKey(face, glyph, pixelSize, bold, true);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  return Outlined(key, bold, pixelSize, face, glyph);
}

const Glyph& Font::Outlined(uint64_t key, bool bold, int pixelSize, uint16_t face, uint32_t glyph) {
  Glyph src;
  std::vector<uint8_t> coverage;
  if (!Render(bold, pixelSize, face, glyph, src, coverage) || src.width <= 0 || src.height <= 0)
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
  FT_Face face = static_cast<FT_Face>(Sized(0, bold, pixelSize).ft);
  return metrics_[key] = {static_cast<float>(face->size->metrics.ascender) / 64.0f,
                          static_cast<float>(face->size->metrics.height) / 64.0f};
}

float Font::Ascender(bool bold, int pixelSize) { return MetricsOf(bold, pixelSize).ascender; }

float Font::LineHeight(bool bold, int pixelSize) { return MetricsOf(bold, pixelSize).lineHeight; }

float Font::Measure(std::string_view utf8, bool bold, int pixelSize) {
  scratch_ = DecodeUtf8(utf8);
  return Shape(scratch_, bold, pixelSize).width;
}

}  // namespace render
