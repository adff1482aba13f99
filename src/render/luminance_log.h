// DIALBRAWL_LUMINANCE_LOG=FILE, for the flash tests: every frame the window draws, kept
// as a coarse grid of the relative luminance the player sees.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace render {

// Relative luminance (0 black, 1 white) of RGBA pixels, averaged over cells of `cell` x
// `cell` pixels (partial cells at the right and bottom edges too), a byte a cell (L x 255,
// rounded); rows from the top.
std::vector<uint8_t> LuminanceGrid(const uint8_t* rgba, int width, int height, bool bottomUp, int cell, int& gridW, int& gridH);

// The file holds, per frame, a line "frame W H" and then W x H bytes of the grid.
class LuminanceLog {
 public:
  LuminanceLog();  // opens the file DIALBRAWL_LUMINANCE_LOG names, if any
  ~LuminanceLog();
  LuminanceLog(const LuminanceLog&) = delete;
  LuminanceLog& operator=(const LuminanceLog&) = delete;
  // After a frame is drawn and before it is shown: reads it back and appends its grid.
  void Frame(int drawableW, int drawableH);

 private:
  std::FILE* file_ = nullptr;
  std::vector<uint8_t> pixels_;
};

}  // namespace render
