// The drawn UI pictures: the dial's zones read without colour, and the upgrade tiles exist.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/pixels.h"

namespace {

struct Rgb {
  float r, g, b;
};

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// CIE lightness L* of a linear-light colour.
float Lightness(Rgb c) {
  float y = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
  return y > 0.008856f ? 116 * std::cbrt(y) - 16 : 903.3f * y;
}

// What a dichromat sees, by the Machado, Oliveira and Fernandes (2009) matrices at full severity,
// applied to linear-light colour.
using Matrix = float[3][3];
const Matrix kNormal = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const Matrix kProtanopia = {{0.152286f, 1.052583f, -0.204868f}, {0.114503f, 0.786281f, 0.099216f}, {-0.003882f, -0.048116f, 1.051998f}};
const Matrix kDeuteranopia = {{0.367322f, 0.860646f, -0.227968f}, {0.280085f, 0.672501f, 0.047413f}, {-0.011820f, 0.042940f, 0.968881f}};

Rgb Seen(const Matrix& m, Rgb c) {
  auto clamp = [](float v) { return std::fmin(1.0f, std::fmax(0.0f, v)); };
  return {clamp(m[0][0] * c.r + m[0][1] * c.g + m[0][2] * c.b), clamp(m[1][0] * c.r + m[1][1] * c.g + m[1][2] * c.b),
          clamp(m[2][0] * c.r + m[2][1] * c.g + m[2][2] * c.b)};
}

}  // namespace

TEST(Icons, TheDialsZonesDifferInLightnessForRedGreenColourBlindPlayers) {
  const int size = 256;
  std::vector<uint8_t> px = render::IconPixels("Dial", size);
  ASSERT_EQ(px.size(), static_cast<size_t>(size * size * 4));
  // The colour of a zone, read at that closeness to the middle on the inner part of the
  // band, clear of ticks and hatching (the dial's centre sits 0.1 below the square's middle).
  auto zone = [&](float closeness) {
    float a = (90 - closeness) * 3.14159265f / 180, r = 0.585f;
    float x = std::sin(a) * r, y = -0.1f + std::cos(a) * r;
    int col = static_cast<int>((x + 1) / 2 * size), row = static_cast<int>((1 - y) / 2 * size);
    const uint8_t* p = &px[(static_cast<size_t>(row) * size + static_cast<size_t>(col)) * 4];
    EXPECT_GT(p[3], 240) << "closeness " << closeness << " is inside the band";
    return Rgb{Linear(p[0] / 255.0f), Linear(p[1] / 255.0f), Linear(p[2] / 255.0f)};
  };
  // The weak, fair, good and perfect zones, from an end of the dial to its middle.
  const float zones[] = {15, 45, 72, 87};
  struct Vision {
    const char* name;
    const Matrix* m;
  };
  const Vision visions[] = {{"normal", &kNormal}, {"protanopia", &kProtanopia}, {"deuteranopia", &kDeuteranopia}};
  for (const Vision& v : visions) {
    SCOPED_TRACE(v.name);
    float previous = -100;
    for (float z : zones) {
      float l = Lightness(Seen(*v.m, zone(z)));
      // Each step towards the middle is plainly lighter than the last.
      EXPECT_GT(l, previous + 10) << "zone at closeness " << z;
      previous = l;
    }
  }
}

TEST(Icons, TheUpgradeTilesAreDrawnAndOpaqueInTheirMiddle) {
  for (const char* name : {"UpgradeHealth", "UpgradePower", "UpgradeMagicPunch", "UpgradeShield"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> px = render::IconPixels(name, 64);
    ASSERT_EQ(px.size(), 64u * 64u * 4u);
    EXPECT_EQ(px[(32 * 64 + 32) * 4 + 3], 255);
    EXPECT_EQ(px[3], 0) << "the rounded corner stays clear";
  }
}

TEST(IconPainting, BandsOfRowsMakeTheSamePixelsAsOneCall) {
  // A start-up cut into short steps paints the big icons a band at a time: the picture must
  // not show where the bands met. An odd band that does not divide the size catches the last
  // band's end; a name that is no icon is done at once, with no pixels.
  struct Case {
    const char* name;
    int size, band;
  } cases[] = {{"Ui_Dial", 64, 7}, {"Ui_Needle", 64, 1}, {"Coin", 48, 48}, {"Ui_Lock", 48, 100}, {"NoSuchIcon", 32, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    render::IconPainting icon(c.name, c.size);
    int calls = 1;
    while (!icon.Paint(c.band)) ++calls;
    const std::vector<uint8_t> whole = render::IconPixels(c.name, c.size);
    if (whole.empty()) EXPECT_EQ(calls, 1);
    else EXPECT_EQ(calls, (c.size + c.band - 1) / c.band);
    EXPECT_TRUE(icon.Take() == whole);
  }
}

TEST(PatternPainting, BandsOfRowsMakeTheSamePixelsAsOneCall) {
  // The arena's textures are painted a band at a time where start-up is cut into steps, and
  // side by side on the cores elsewhere: the two must agree to the byte, every pattern.
  using P = pf::Texture::Pattern;
  struct Case {
    P pattern;
    float scale;
    int band;
  } cases[] = {{P::Solid, 1, 16}, {P::Checker, 8, 7}, {P::Stripes, 6, 1}, {P::Noise, 8, 64},
               {P::Planks, 5, 16}, {P::Stone, 6, 100}, {P::Gradient, 1, 3}};
  const int size = 64;
  for (const Case& c : cases) {
    auto texture = std::make_shared<pf::Texture>();
    texture->name = "Floor" + std::to_string(static_cast<int>(c.pattern));
    texture->pattern = c.pattern;
    texture->scale = c.scale;
    texture->a = {0.8f, 0.2f, 0.1f, 1};
    texture->b = {0.2f, 0.3f, 0.9f, 1};
    SCOPED_TRACE(texture->name);
    render::PatternPainting painting(texture, size);
    int calls = 1;
    while (!painting.Paint(c.band)) ++calls;
    EXPECT_EQ(calls, (size + c.band - 1) / c.band);
    EXPECT_TRUE(painting.Take() == render::PatternPixels(*texture, size));
  }
}
