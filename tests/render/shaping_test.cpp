// Texts shaped as their scripts are written: Arabic joined and right to left, Devanagari's
// vowel signs reordered, Chinese, Korean and emoji drawn from the faces that have them, and a
// text measured exactly as wide as it is drawn. The real faces the setup script installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/font.h"
#include "render/text_layout.h"

namespace {

using render::DecodeUtf8;
using render::Font;
using render::ShapedText;

Font& TheFont() {
  static Font font;
  static bool loaded = [] {
    std::string regular, bold, error;
    Font::DefaultPaths(regular, bold);
    return font.Load(regular, bold, error);
  }();
  EXPECT_TRUE(loaded);
  return font;
}

const ShapedText& Shaped(const std::string& utf8, bool bold = false, int px = 32) {
  return TheFont().Shape(DecodeUtf8(utf8), bold, px);
}

// The glyphs' clusters (their letters' places in the text) from left to right.
std::vector<uint32_t> ClustersLeftToRight(const ShapedText& s) {
  std::vector<render::ShapedGlyph> g = s.glyphs;
  std::stable_sort(g.begin(), g.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  std::vector<uint32_t> out;
  for (const auto& x : g) out.push_back(x.cluster);
  return out;
}

TEST(Shaping, EveryFaceOfTheChainIsThere) {
  // Without them the other tests would pass over boxes: the setup script installs them all.
  EXPECT_EQ(TheFont().faceCount(), 1 + static_cast<int>(Font::Fallbacks().size()));
}

TEST(Shaping, ArabicJoinsAndRunsRightToLeft) {
  // "Samir": four letters that join, the first rightmost.
  const std::string word = "سمير";
  const std::vector<uint32_t> cps = DecodeUtf8(word);
  for (bool bold : {false, true}) {
    SCOPED_TRACE(bold ? "bold" : "regular");
    const ShapedText& joined = Shaped(word, bold);
    ASSERT_EQ(joined.glyphs.size(), cps.size());
    EXPECT_FALSE(joined.missing);
    // Each letter's joined form is another glyph than the letter on its own (the last, a reh,
    // joins only to the one before it: its final form is not asked of every face).
    for (size_t i = 0; i + 1 < cps.size(); ++i) {
      const ShapedText& alone = TheFont().Shape({cps[i]}, bold, 32);
      ASSERT_EQ(alone.glyphs.size(), 1u);
      auto g = std::find_if(joined.glyphs.begin(), joined.glyphs.end(), [&](const auto& x) { return x.cluster == i; });
      ASSERT_NE(g, joined.glyphs.end());
      EXPECT_NE(g->glyph, alone.glyphs[0].glyph) << "letter " << i << " is drawn unjoined";
    }
    EXPECT_EQ(ClustersLeftToRight(joined), (std::vector<uint32_t>{3, 2, 1, 0}));
  }
  // In a Latin line the Arabic name still reads right to left, after the Latin words.
  const ShapedText& mixed = Shaped("VS سمير");
  const std::vector<uint32_t> order = ClustersLeftToRight(mixed);
  ASSERT_EQ(order.size(), 7u);
  EXPECT_EQ(order[0], 0u);
  EXPECT_EQ(order[1], 1u);
  EXPECT_EQ(order.back(), 3u) << "the Arabic word's first letter is its rightmost";
}

TEST(Shaping, DevanagariDrawsTheVowelSignBeforeItsConsonant) {
  // "ki": the sign for i is typed after ka and drawn before it.
  const ShapedText& ka = Shaped("क");
  const ShapedText& ki = Shaped("कि");
  ASSERT_EQ(ka.glyphs.size(), 1u);
  ASSERT_EQ(ki.glyphs.size(), 2u);
  EXPECT_FALSE(ki.missing);
  EXPECT_NE(ki.glyphs[0].glyph, ka.glyphs[0].glyph);
  EXPECT_EQ(ki.glyphs[1].glyph, ka.glyphs[0].glyph);
  EXPECT_LT(ki.glyphs[0].x, ki.glyphs[1].x);
  // A conjunct: ksha (ka, virama, ssa) is one glyph, not three.
  EXPECT_LT(Shaped("क्ष").glyphs.size(), 3u);
}

TEST(Shaping, NamesInEveryScriptAndEmojiHaveGlyphs) {
  struct Case {
    const char* text;
    bool has;
  };
  const Case cases[] = {
      {"Bartholomew", true},   {"Ölçü Çağrı", true},  {"Дмитрий", true},     {"王小明", true},
      {"さくら", true},         {"김민준", true},        {"سلام", true},        {"प्रिया", true},
      {"Max 😀", true},        {"🥊🔥", true},          {"❤️", true},          {"", true},
      {"a\xee\x80\x80", false},  // a private-use letter: no face has it
      {"\xf4\x8f\xbf\xbd", false},
  };
  for (const Case& c : cases)
    for (bool bold : {false, true}) {
      SCOPED_TRACE(std::string(c.text) + (bold ? " bold" : ""));
      EXPECT_EQ(TheFont().HasGlyphs(c.text, bold), c.has);
      // Where the query says so, every glyph is a real one: no box (glyph 0) among them.
      if (c.has) {
        for (const auto& g : Shaped(c.text, bold).glyphs) EXPECT_NE(g.glyph, 0u);
      }
    }
}

TEST(Shaping, AFittedTextIsAsWideAsItIsDrawn) {
  const char* texts[] = {"AVATAR Toy Way", "سلام عليكم يا بطل", "नमस्ते दोस्त", "王小明 VS 김민준", "Max 😀 punches",
                         "فاز 12 مرة"};
  for (const char* text : texts)
    for (bool bold : {false, true})
      for (float maxW : {60.0f, 200.0f, 2000.0f}) {
        SCOPED_TRACE(std::string(text) + " in " + std::to_string(maxW));
        const render::TextMeasure measure = TheFont().Measures(bold);
        const render::TextFit fit = render::FitText(DecodeUtf8(text), 30, 1.5f, maxW, 200, true, measure);
        for (const render::TextLine& l : fit.lines) {
          const ShapedText& drawn = TheFont().Shape(l.cps, bold, fit.px);
          EXPECT_FLOAT_EQ(l.width * fit.unitPx, drawn.width);
          // The pen ends where the width says: no glyph starts past it.
          for (const auto& g : drawn.glyphs) EXPECT_LE(g.x, drawn.width + 0.01f);
          if (l.cps.size() > 1) {
            EXPECT_LE(l.width, maxW + 0.5f);
          }
        }
      }
}

TEST(FitText, ChineseAndJapaneseWrapBetweenLettersButNotBeforeTheirFullStop) {
  // Twelve letters and a full stop, with no space: too wide for one line.
  const std::vector<uint32_t> cps = DecodeUtf8("一二三四五六七八九十百千。");
  const render::TextMeasure even{[](int px, uint32_t) { return static_cast<float>(px); },
                                 [](int px) { return static_cast<float>(px) * 1.2f; }, nullptr};
  const render::TextFit fit = render::FitText(cps, 20, 1, 100, 400, true, even);
  ASSERT_GE(fit.lines.size(), 2u);
  size_t letters = 0;
  for (const auto& l : fit.lines) {
    EXPECT_LE(l.width, 100.5f);
    EXPECT_NE(l.cps.front(), 0x3002u) << "a line starts with the full stop";
    letters += l.cps.size();
  }
  EXPECT_EQ(letters, cps.size()) << "no letter lost or space added at a break";
}

}  // namespace
