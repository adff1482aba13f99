// Word wrap, shrink to fit and the ellipsis, for every text the canvas draws.
#include "render/text_layout.h"

#include <algorithm>
#include <cmath>

namespace render {

int LadderSize(float pixels) {
  constexpr float kExact = 28;  // up to this size every pixel size is its own
  if (!(pixels > 1)) return 1;  // also NaN
  if (pixels <= kExact) return static_cast<int>(std::lround(pixels));
  constexpr float kStep = 1.0594631f;  // 2^(1/12)
  // Bigger letters are drawn scaled up from this size: a number that pops to fill the screen
  // would otherwise render (and rim) letters of hundreds of pixels in the frames it grows.
  constexpr int kLargest = 160;
  if (pixels >= kLargest) return kLargest;
  float rung = std::round(std::log(pixels / kExact) / std::log(kStep));
  return std::min(kLargest, static_cast<int>(std::lround(kExact * std::pow(kStep, rung))));
}

namespace {

// Lays the text out at one pixel size: words wrap at maxW when `wrap`, lines break at '\n'.
void Lay(const std::vector<uint32_t>& cps, int px, float unitPx, float maxW, bool wrap, const TextMeasure& m,
         std::vector<TextLine>& lines) {
  lines.clear();
  TextLine cur;
  std::vector<uint32_t> word;
  float wordW = 0;
  const float space = m.advance(px, ' ') / unitPx;
  auto flushWord = [&] {
    if (word.empty()) return;
    float need = cur.cps.empty() ? wordW : cur.width + space + wordW;
    if (wrap && !cur.cps.empty() && need > maxW) {
      lines.push_back(std::move(cur));
      cur = {};
      need = wordW;
    }
    if (!cur.cps.empty()) cur.cps.push_back(' ');
    cur.cps.insert(cur.cps.end(), word.begin(), word.end());
    cur.width = need;
    word.clear();
    wordW = 0;
  };
  for (uint32_t cp : cps) {
    if (cp == '\n') {
      flushWord();
      lines.push_back(std::move(cur));
      cur = {};
    } else if (cp == ' ') {
      flushWord();
    } else {
      word.push_back(cp);
      wordW += m.advance(px, cp) / unitPx;
    }
  }
  flushWord();
  lines.push_back(std::move(cur));
}

// Cuts a line that is too wide back to what fits with an ellipsis after it.
void Ellipsize(TextLine& line, int px, float unitPx, float maxW, const TextMeasure& m) {
  const float dots = m.advance(px, kEllipsis) / unitPx;
  float width = 0;
  size_t keep = 0;
  for (; keep < line.cps.size(); ++keep) {
    float w = m.advance(px, line.cps[keep]) / unitPx;
    if (width + w + dots > maxW) break;
    width += w;
  }
  // No dangling space before the dots.
  while (keep > 0 && line.cps[keep - 1] == ' ') width -= m.advance(px, line.cps[--keep]) / unitPx;
  line.cps.resize(keep);
  line.cps.push_back(kEllipsis);
  line.width = width + dots;
}

}  // namespace

TextFit FitText(const std::vector<uint32_t>& cps, float wanted, float unitPx, float maxW, float maxH, bool wrap,
                const TextMeasure& measure) {
  TextFit fit;
  wanted = std::max(4.0f, std::isfinite(wanted) ? wanted : 4.0f);
  maxW = std::max(1.0f, maxW);
  fit.px = LadderSize(wanted);
  // Letters rendered on a ladder rung are scaled to the size the text asked for.
  fit.unitPx = std::max(1e-6f, unitPx) * static_cast<float>(fit.px) / wanted;
  // A line of its own (a name) keeps more of its size: dots read better than tiny letters.
  const float least = wrap ? 0.4f : 0.6f;
  const int smallest = std::max(4, static_cast<int>(static_cast<float>(fit.px) * least));
  auto allowedH = [&] { return std::max(maxH * 1.1f, fit.lineH * 1.01f); };
  for (;;) {
    fit.lineH = measure.lineHeight(fit.px) / fit.unitPx;
    Lay(cps, fit.px, fit.unitPx, maxW, wrap, measure, fit.lines);
    float widest = 0;
    for (const TextLine& l : fit.lines) widest = std::max(widest, l.width);
    bool fits = widest <= maxW + 0.5f && static_cast<float>(fit.lines.size()) * fit.lineH <= allowedH();
    if (fits || fit.px <= smallest) break;
    // At least a pixel smaller each time: a rung that rounds back to itself would never end.
    fit.px = std::max(smallest, std::min(fit.px - 1, LadderSize(static_cast<float>(fit.px) * 0.9f)));
  }
  // Still too much at the smallest size: keep the lines that fit and end the last with dots.
  const size_t room = std::max<size_t>(1, static_cast<size_t>(allowedH() / std::max(1e-6f, fit.lineH)));
  if (fit.lines.size() > room) {
    fit.lines.resize(room);
    Ellipsize(fit.lines.back(), fit.px, fit.unitPx, maxW, measure);
  }
  for (TextLine& l : fit.lines)
    if (l.width > maxW + 0.5f) Ellipsize(l, fit.px, fit.unitPx, maxW, measure);
  return fit;
}

}  // namespace render
