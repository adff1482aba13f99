// Fits a text into its rectangle: word wrap, then smaller letters, then an
// ellipsis. Pure arithmetic over a font's measures, so every window size and
// every text can be tried without a GL context.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace render {

// The font's measures at a pixel size, in pixels. `width`, when given, is a run of letters'
// width as it is drawn (shaped: joined, kerned, reordered); without it a run is the sum of
// its letters' advances.
struct TextMeasure {
  std::function<float(int px, uint32_t cp)> advance;
  std::function<float(int px)> lineHeight;
  std::function<float(int px, const std::vector<uint32_t>& cps)> width;
};

struct TextLine {
  std::vector<uint32_t> cps;
  float width = 0;  // in the rectangle's units
};

struct TextFit {
  int px = 0;          // pixel size the letters are rendered at
  float unitPx = 1;    // rendered pixels per rectangle unit at that size
  float lineH = 0;     // in the rectangle's units
  std::vector<TextLine> lines;
};

inline constexpr uint32_t kEllipsis = 0x2026;

// `wanted` is the text's size in rendered pixels; `unitPx` rendered pixels per unit of `maxW`
// and `maxH`. A text that wraps may take several lines; `wrap` false keeps it to one (names).
// Letters shrink down to 40 % of their size (60 % on one line); whatever still does not fit
// ends with an ellipsis. Lines break at spaces, and between the letters of scripts written
// without spaces (Chinese, Japanese), never before their closing punctuation.
// Ends for any size, font and text: each shrinking step is at least one pixel smaller.
TextFit FitText(const std::vector<uint32_t>& cps, float wanted, float unitPx, float maxW, float maxH, bool wrap,
                const TextMeasure& measure);

// The pixel size a text wanted at `pixels` is rendered at: its own size when small, else the
// nearest rung of a ladder a semitone (about 6 %) apart, so moving text reuses its letters;
// never above 160 (larger text is those letters scaled up).
int LadderSize(float pixels);

}  // namespace render
