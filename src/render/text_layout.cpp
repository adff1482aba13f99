// Word wrap, shrink to fit and the ellipsis, for every text the canvas draws.
#include "render/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

// In the rectangle's units.
float RunWidth(const std::vector<uint32_t>& cps, int px, float unitPx, const TextMeasure& m) {
  if (m.width) return m.width(px, cps) / unitPx;
  float w = 0;
  for (uint32_t cp : cps) w += m.advance(px, cp) / unitPx;
  return w;
}

// Letters of scripts written without spaces between words: a line may break after any of them.
bool BreaksAfter(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF01 && cp <= 0xFF9F) ||
         (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Punctuation that closes what comes before it: never the first thing on a line.
bool ClosesBefore(uint32_t cp) {
  switch (cp) {
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF01: case 0xFF1F: case 0xFF1A: case 0xFF1B:
    case 0x300D: case 0x300F: case 0x3011: case 0xFF09: case 0x30FC: case 0x30FB: case 0x2026: case '!':
    case '?': case '.': case ',': case ':': case ';': case ')':
      return true;
    default:
      return false;
  }
}

// Lays the text out at one pixel size: words wrap at maxW when `wrap`, lines break at '\n'.
void Lay(const std::vector<uint32_t>& cps, int px, float unitPx, float maxW, bool wrap, const TextMeasure& m,
         std::vector<TextLine>& lines) {
  lines.clear();
  TextLine cur;
  std::vector<uint32_t> word;
  bool spaced = false;  // a space stands between the word and what is before it on the line
  const float space = m.advance(px, ' ') / unitPx;
  auto flushWord = [&] {
    if (word.empty()) return;
    const float wordW = RunWidth(word, px, unitPx, m);
    float need = cur.cps.empty() ? wordW : cur.width + (spaced ? space : 0) + wordW;
    if (wrap && !cur.cps.empty() && need > maxW) {
      lines.push_back(std::move(cur));
      cur = {};
      need = wordW;
    }
    if (!cur.cps.empty() && spaced) cur.cps.push_back(' ');
    cur.cps.insert(cur.cps.end(), word.begin(), word.end());
    cur.width = need;
    word.clear();
    spaced = false;
  };
  for (size_t i = 0; i < cps.size(); ++i) {
    const uint32_t cp = cps[i];
    if (cp == '\n') {
      flushWord();
      lines.push_back(std::move(cur));
      cur = {};
    } else if (cp == ' ') {
      flushWord();
      spaced = true;
    } else {
      word.push_back(cp);
      if (BreaksAfter(cp) && i + 1 < cps.size() && cps[i + 1] != ' ' && !ClosesBefore(cps[i + 1])) flushWord();
    }
  }
  flushWord();
  lines.push_back(std::move(cur));
  // What is drawn is the line shaped whole: its width is that, not the sum of its words'.
  if (m.width)
    for (TextLine& l : lines) l.width = l.cps.empty() ? 0 : m.width(px, l.cps) / unitPx;
}

// Cuts a line that is too wide back to what fits with an ellipsis after it.
void Ellipsize(TextLine& line, int px, float unitPx, float maxW, const TextMeasure& m) {
  const float dots = m.advance(px, kEllipsis) / unitPx;
  size_t keep = 0;
  if (m.width) {
    // Shaped, a letter's width depends on its neighbours: the longest start that fits, with
    // the dots shaped after it as they are drawn.
    std::vector<uint32_t> trial;
    size_t lo = 0, hi = line.cps.size();
    while (lo < hi) {
      const size_t mid = (lo + hi + 1) / 2;
      trial.assign(line.cps.begin(), line.cps.begin() + static_cast<ptrdiff_t>(mid));
      trial.push_back(kEllipsis);
      if (m.width(px, trial) / unitPx <= maxW) lo = mid;
      else hi = mid - 1;
    }
    keep = lo;
    while (keep > 0 && line.cps[keep - 1] == ' ') --keep;
    line.cps.resize(keep);
    line.cps.push_back(kEllipsis);
    line.width = m.width(px, line.cps) / unitPx;
    return;
  }
  float width = 0;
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
