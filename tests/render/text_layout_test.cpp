// Fitting text into rectangles: it always ends, and what it keeps fits.
#include "render/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/font.h"

namespace {

using render::FitText;
using render::TextMeasure;

// A font whose letters are 0.6 of the pixel size wide (a space 0.3) and lines 1.2 tall:
// close enough to the real faces for the fitting arithmetic.
const TextMeasure kMeasure{
    [](int px, uint32_t cp) { return static_cast<float>(px) * (cp == ' ' ? 0.3f : 0.6f); },
    [](int px) { return static_cast<float>(px) * 1.2f; },
    nullptr,
};

float Widest(const render::TextFit& fit) {
  float w = 0;
  for (const auto& l : fit.lines) w = std::max(w, l.width);
  return w;
}

bool EndsWithDots(const render::TextLine& l) { return !l.cps.empty() && l.cps.back() == render::kEllipsis; }

TEST(FitText, EndsAndFitsForEveryScaleRectangleAndText) {
  const std::string longWord(300, 'W');
  std::string manyWords;
  for (int i = 0; i < 200; ++i) manyWords += "punch ";
  const std::string texts[] = {"", " ", "\n\n", "CLAIM", "TAP TO START", longWord, manyWords, "a\nb\nc\nd\ne\nf"};
  // Scales from a 1 x 1 window (a canvas pixel is a tiny fraction of a screen pixel) to a large monitor.
  const float scales[] = {1.0f / 1280, 0.05f, 0.1f, 0.17f, 0.2f, 0.28f, 0.33f, 0.5f, 0.75f, 1, 1.5f, 3};
  const float sizes[] = {0.5f, 12, 16, 28, 34, 44, 56, 120, 400};
  const float widths[] = {1, 10, 90, 230, 600};
  for (const std::string& text : texts)
    for (float unitPx : scales)
      for (float fontSize : sizes)
        for (float w : widths)
          for (bool wrap : {true, false}) {
            auto fit = FitText(render::DecodeUtf8(text), fontSize * unitPx, unitPx, w, 40, wrap, kMeasure);
            SCOPED_TRACE(text.substr(0, 20) + " scale " + std::to_string(unitPx) + " size " +
                         std::to_string(fontSize) + " width " + std::to_string(w));
            ASSERT_FALSE(fit.lines.empty());
            EXPECT_GE(fit.px, 1);
            EXPECT_LE(fit.px, 160);
            // Only the dots alone may be wider than a rectangle too narrow for any letter.
            for (const auto& l : fit.lines) {
              if (l.cps.size() > 1) {
                EXPECT_LE(l.width, w + 0.5f);
              }
            }
          }
}

TEST(FitText, AWordTooLongForItsRectangleShrinksThenEndsInDots) {
  struct Case {
    const char* text;
    float width;
    bool shrinks, dots;
  };
  const Case cases[] = {
      {"Bob", 230, false, false},
      {"Bartholomew Smith", 230, true, false},
      {"Bartholomew the Unbreakable of the Northern Arena", 230, true, true},
      {"Supercalifragilisticexpialidocious", 200, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto fit = FitText(render::DecodeUtf8(c.text), 28, 1, c.width, 40, false, kMeasure);
    ASSERT_EQ(fit.lines.size(), 1u);
    EXPECT_EQ(fit.px < 28, c.shrinks);
    EXPECT_EQ(EndsWithDots(fit.lines[0]), c.dots);
    EXPECT_LE(Widest(fit), c.width + 0.5f);
    if (c.dots) {
      EXPECT_EQ(fit.px, 16) << "dots only once the letters are at their smallest";
    }
  }
}

TEST(FitText, WrappedTextKeepsTheLinesThatFitAndEndsTheLastInDots) {
  std::string manyWords;
  for (int i = 0; i < 100; ++i) manyWords += "punch ";
  auto fit = FitText(render::DecodeUtf8(manyWords), 28, 1, 200, 60, true, kMeasure);
  ASSERT_GE(fit.lines.size(), 2u);
  EXPECT_LE(static_cast<float>(fit.lines.size()) * fit.lineH, 60 * 1.1f);
  EXPECT_TRUE(EndsWithDots(fit.lines.back()));
  EXPECT_FALSE(EndsWithDots(fit.lines.front()));
}

TEST(FitText, ShrinkingStepsAtLeastAPixelFromEverySize) {
  // Five pixels less ten percent rounds back to five: the old loop spun there for ever.
  for (float wanted = 1; wanted <= 400; wanted += 0.25f) {
    auto fit = FitText(render::DecodeUtf8(std::string(500, 'M')), wanted, 1, 5, 5, true, kMeasure);
    EXPECT_LE(fit.px, std::max(4, static_cast<int>(render::LadderSize(std::max(4.0f, wanted)) * 0.4f))) << wanted;
  }
}

}  // namespace
