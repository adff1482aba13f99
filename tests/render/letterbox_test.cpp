// The canvas in windows of every shape: where it sits and where taps land.
#include "render/letterbox.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Case {
  const char* what;
  float winW, winH;
  // The expected canvas in window pixels: x and y are the bar's width on the left and its height
  // on top, and scale is pixels per canvas unit.
  float x, y, w, h, scale;
};

// GoogleTest finds this by argument type and names a failing case by its description instead of
// dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class LetterboxFit : public testing::TestWithParam<Case> {};

TEST_P(LetterboxFit, KeepsThePortraitShapeCentred) {
  const Case& c = GetParam();
  render::Letterbox b = render::FitCanvas(c.winW, c.winH);
  EXPECT_NEAR(b.x, c.x, 0.01f);
  EXPECT_NEAR(b.y, c.y, 0.01f);
  EXPECT_NEAR(b.w, c.w, 0.01f);
  EXPECT_NEAR(b.h, c.h, 0.01f);
  // Tighter than the others because a scale error is multiplied by up to 1280 units: 1e-5 already
  // moves the far edge about 0.013 pixels.
  EXPECT_NEAR(b.scale, c.scale, 1e-5f);
}

// The smaller ratio wins: 1920 x 1080 gives min(2.667, 0.84375), so the width is 720 * 0.84375 =
// 607.5 and each bar (1920 - 607.5) / 2 = 656.25. Tests are named by index since the descriptions
// hold spaces and colons, which test names may not.
INSTANTIATE_TEST_SUITE_P(Windows, LetterboxFit,
                         testing::Values(Case{"reference size", 720, 1280, 0, 0, 720, 1280, 1},
                                         Case{"phone-sized window", 540, 960, 0, 0, 540, 960, 0.75f},
                                         Case{"landscape monitor: bars left and right", 1920, 1080, 656.25f, 0, 607.5f, 1080, 0.84375f},
                                         Case{"tall phone: bars above and below", 1080, 2400, 0, 240, 1080, 1920, 1.5f},
                                         Case{"square", 800, 800, 175, 0, 450, 800, 0.625f}),
                         [](const testing::TestParamInfo<Case>& i) { return "Case" + std::to_string(i.index); });

TEST(Letterbox, MapsWindowPointsToCanvasPointsWithYUp) {
  render::Letterbox b = render::FitCanvas(1920, 1080);
  float cx = 0, cy = 0;
  // Top-left corner of the letterbox is the canvas's top-left: (0, 1280).
  ASSERT_TRUE(b.WindowToCanvas(656.25f, 0, cx, cy));
  EXPECT_NEAR(cx, 0, 0.01f);
  EXPECT_NEAR(cy, 1280, 0.01f);
  // Window y grows downwards, so it is flipped: (960 - 656.25) / 0.84375 = 360 and 1280 - 540 /
  // 0.84375 = 640.
  ASSERT_TRUE(b.WindowToCanvas(960, 540, cx, cy));
  EXPECT_NEAR(cx, 360, 0.01f);
  EXPECT_NEAR(cy, 640, 0.01f);
  // The far corner counts as inside, so both edges are inclusive.
  ASSERT_TRUE(b.WindowToCanvas(656.25f + 607.5f, 1080, cx, cy));
  EXPECT_NEAR(cx, 720, 0.01f);
  EXPECT_NEAR(cy, 0, 0.01f);
}

TEST(Letterbox, TapsOnTheBarsReachNothing) {
  render::Letterbox side = render::FitCanvas(1920, 1080), top = render::FitCanvas(1080, 2400);
  float cx, cy;
  // The canvas spans x 656.25 to 1263.75 here, and y 240 to 2160 in the tall window below.
  EXPECT_FALSE(side.WindowToCanvas(100, 540, cx, cy));
  EXPECT_FALSE(side.WindowToCanvas(1800, 540, cx, cy));
  EXPECT_FALSE(top.WindowToCanvas(540, 100, cx, cy));
  EXPECT_FALSE(top.WindowToCanvas(540, 2300, cx, cy));
}

TEST(Letterbox, CanvasToWindowUndoesWindowToCanvas) {
  for (auto [w, h] : {std::pair{540.f, 960.f}, {1920.f, 1080.f}, {333.f, 1001.f}}) {
    render::Letterbox b = render::FitCanvas(w, h);
    for (auto [px, py] : {std::pair{0.f, 0.f}, {360.f, 640.f}, {719.f, 3.f}, {12.5f, 1200.f}}) {
      float wx, wy, cx, cy;
      b.CanvasToWindow(px, py, wx, wy);
      ASSERT_TRUE(b.WindowToCanvas(wx, wy, cx, cy));
      EXPECT_NEAR(cx, px, 0.01f);
      EXPECT_NEAR(cy, py, 0.01f);
    }
  }
}

// The menus' wide canvas in a landscape window: 1280 x 720 around the portrait canvas's centre,
// so its left edge lies at canvas x -280; taps map into it and back, and beside it reach nothing.
TEST(Letterbox, TheWideMenuCanvasMapsFromItsOwnCorner) {
  // Height limits the scale: 412 / 720 = 0.572 against 915 / 1280 = 0.715. The region spans -280
  // to 1000 across and 280 to 1000 up.
  render::Letterbox b = render::FitRegion(915, 412, -280, 280, 1280, 720);
  EXPECT_NEAR(b.scale, 412.0f / 720, 1e-5f);
  EXPECT_NEAR(b.x, (915 - 1280 * b.scale) / 2, 0.01f);
  float cx, cy;
  ASSERT_TRUE(b.WindowToCanvas(b.x, 0, cx, cy));
  EXPECT_NEAR(cx, -280, 0.01f);
  EXPECT_NEAR(cy, 1000, 0.01f);
  ASSERT_TRUE(b.WindowToCanvas(457.5f, 206, cx, cy));
  EXPECT_NEAR(cx, 360, 0.01f);
  EXPECT_NEAR(cy, 640, 0.01f);
  for (auto [px, py] : {std::pair{-280.f, 280.f}, {999.f, 999.f}, {12.5f, 700.f}}) {
    float wx, wy;
    b.CanvasToWindow(px, py, wx, wy);
    ASSERT_TRUE(b.WindowToCanvas(wx, wy, cx, cy));
    EXPECT_NEAR(cx, px, 0.01f);
    EXPECT_NEAR(cy, py, 0.01f);
  }
  EXPECT_FALSE(b.WindowToCanvas(b.x - 3, 206, cx, cy));
  EXPECT_FALSE(b.WindowToCanvas(b.x + b.w + 3, 206, cx, cy));
}

// With no size there is no scale to divide by, so even the corner point must be refused.
TEST(Letterbox, AnEmptyWindowHasNoCanvas) {
  render::Letterbox b = render::FitCanvas(0, 0);
  float cx, cy;
  EXPECT_FALSE(b.WindowToCanvas(0, 0, cx, cy));
}

}  // namespace
