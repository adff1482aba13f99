// Reading each drawn frame back as a grid of relative luminance, for the flash tests.
#include "render/luminance_log.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace render {

namespace {

// The sRGB curve undone: the share of light each 8-bit channel value stands for.
const std::array<float, 256>& Linear() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      float c = static_cast<float>(i) / 255.0f;
      t[static_cast<size_t>(i)] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    return t;
  }();
  return table;
}

}  // namespace

std::vector<uint8_t> LuminanceGrid(const uint8_t* rgba, int width, int height, bool bottomUp, int cell, int& gridW, int& gridH) {
  const std::array<float, 256>& lin = Linear();
  cell = std::max(1, cell);
  gridW = (width + cell - 1) / cell;
  gridH = (height + cell - 1) / cell;
  std::vector<float> sum(static_cast<size_t>(gridW) * static_cast<size_t>(gridH), 0.0f);
  std::vector<int> count(sum.size(), 0);
  for (int y = 0; y < height; ++y) {
    const int row = bottomUp ? height - 1 - y : y;
    const uint8_t* p = rgba + static_cast<size_t>(row) * static_cast<size_t>(width) * 4;
    for (int x = 0; x < width; ++x, p += 4) {
      const size_t i = static_cast<size_t>(y / cell) * static_cast<size_t>(gridW) + static_cast<size_t>(x / cell);
      sum[i] += 0.2126f * lin[p[0]] + 0.7152f * lin[p[1]] + 0.0722f * lin[p[2]];
      ++count[i];
    }
  }
  std::vector<uint8_t> grid(sum.size());
  for (size_t i = 0; i < sum.size(); ++i)
    grid[i] = static_cast<uint8_t>(std::lround(std::min(1.0f, sum[i] / static_cast<float>(count[i])) * 255.0f));
  return grid;
}

LuminanceLog::LuminanceLog() {
  if (const char* path = std::getenv("DIALBRAWL_LUMINANCE_LOG")) file_ = std::fopen(path, "wb");
}

LuminanceLog::~LuminanceLog() {
  if (file_) std::fclose(file_);
}

void LuminanceLog::Frame(int drawableW, int drawableH) {
  if (!file_ || drawableW <= 0 || drawableH <= 0) return;
  pixels_.resize(static_cast<size_t>(drawableW) * static_cast<size_t>(drawableH) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, drawableW, drawableH, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  // About 90 cells across: fine enough for a quarter of the screen, small enough for a long match.
  int gridW = 0, gridH = 0;
  std::vector<uint8_t> grid = LuminanceGrid(pixels_.data(), drawableW, drawableH, true, (drawableW + 89) / 90, gridW, gridH);
  std::fprintf(file_, "frame %d %d\n", gridW, gridH);
  std::fwrite(grid.data(), 1, grid.size(), file_);
}

}  // namespace render
