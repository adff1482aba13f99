// Draws the home-screen icons from the game's own UI art: the dial with its needle
// swung near the middle, and a fist, on the page's colour. Run by src/web/make-icons;
// the PNGs it writes are kept in src/web/icons/ so the browser build needs no host compiler.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/pixels.h"

namespace {

// The page's background, #08080d, and a lighter disc behind the art.
constexpr float kPage[3] = {8 / 255.0f, 8 / 255.0f, 13 / 255.0f};
constexpr float kDisc[3] = {0.11f, 0.1f, 0.18f};

struct Image {
  int size;
  std::vector<float> rgb;
  explicit Image(int s) : size(s), rgb(static_cast<size_t>(s) * static_cast<size_t>(s) * 3) {}
  float* At(int x, int y) {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 3];
  }
};

// Lays an RGBA icon of `side` pixels over the image, its top left at (left, top); the
// needle is turned by `degrees` about the dial's hub (at the icon's (0.5, 0.55)).
void Over(Image& img, const std::vector<uint8_t>& px, int side, int left, int top, float degrees = 0) {
  const float a = degrees * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
  const float hubX = static_cast<float>(side) * 0.5f, hubY = static_cast<float>(side) * 0.55f;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Where this pixel comes from in the unturned icon (nearest pixel is enough at these sizes).
      float dx = static_cast<float>(x) + 0.5f - hubX, dy = static_cast<float>(y) + 0.5f - hubY;
      int sx = static_cast<int>(std::floor(hubX + c * dx - s * dy));
      int sy = static_cast<int>(std::floor(hubY + s * dx + c * dy));
      if (sx < 0 || sy < 0 || sx >= side || sy >= side) continue;
      int ix = left + x, iy = top + y;
      if (ix < 0 || iy < 0 || ix >= img.size || iy >= img.size) continue;
      const uint8_t* p = &px[(static_cast<size_t>(sy) * static_cast<size_t>(side) + static_cast<size_t>(sx)) * 4];
      float alpha = p[3] / 255.0f;
      float* o = img.At(ix, iy);
      for (int k = 0; k < 3; ++k) o[k] = o[k] * (1 - alpha) + p[k] / 255.0f * alpha;
    }
}

// Full bleed, the art inside the middle 80 % that every mask shape keeps.
bool Write(int size, const std::string& path) {
  Image img(size);
  const float side = static_cast<float>(size), r = side * 0.4f, mid = side / 2;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float d = std::hypot(static_cast<float>(x) + 0.5f - mid, static_cast<float>(y) + 0.5f - mid);
      float t = std::fmin(1.0f, std::fmax(0.0f, r - d + 0.5f));
      for (int k = 0; k < 3; ++k) img.At(x, y)[k] = kPage[k] * (1 - t) + kDisc[k] * t;
    }
  const int dial = static_cast<int>(side * 0.66f);
  const int dialLeft = (size - dial) / 2, dialTop = static_cast<int>(side * 0.14f);
  Over(img, render::IconPixels("Dial", dial), dial, dialLeft, dialTop);
  Over(img, render::IconPixels("Needle", dial), dial, dialLeft, dialTop, 12);
  const int fist = static_cast<int>(side * 0.3f);
  Over(img, render::IconPixels("Fist", fist), fist, (size - fist) / 2, static_cast<int>(side * 0.56f));
  std::vector<uint8_t> out(img.rgb.size());
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<uint8_t>(std::fmin(1.0f, std::fmax(0.0f, img.rgb[i])) * 255 + 0.5f);
  return stbi_write_png(path.c_str(), size, size, 3, out.data(), size * 3) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  for (int size : {180, 192, 512})
    if (!Write(size, dir + "/icon-" + std::to_string(size) + ".png")) {
      std::fprintf(stderr, "make_icons: cannot write %s/icon-%d.png\n", dir.c_str(), size);
      return 1;
    }
  return 0;
}
