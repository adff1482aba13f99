// Small numeric pieces of the renderers that decide what the player sees.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "render/gl_util.h"
#include "render/ui_renderer.h"

namespace {

TEST(LadderSize, SmallTextKeepsItsSizeAndLargeTextStaysCloseAndSteady) {
  for (float px : {4.0f, 9.0f, 16.0f, 28.0f}) EXPECT_EQ(render::LadderSize(px), static_cast<int>(px));
  for (float px = 29; px < 155; px += 7.3f)
    EXPECT_NEAR(static_cast<float>(render::LadderSize(px)) / px, 1.0f, 0.05f) << px;
  // A number popping to fill the screen is scaled up from letters of a bounded size.
  EXPECT_EQ(render::LadderSize(400), 160);
  // A number that grows from 100 to 200 pixels, half a pixel a frame, is drawn from a dozen sizes of letters.
  std::set<int> sizes;
  for (float px = 100; px <= 200; px += 0.5f) sizes.insert(render::LadderSize(px));
  EXPECT_LE(sizes.size(), 13u);
}

TEST(NormalMatrix, MirroredPartsKeepTheirNormalsPointingOut) {
  struct Case {
    const char* name;
    pf::Vec3 scale;
  };
  for (const Case& c : {Case{"plain", {1, 1, 1}}, Case{"stretched", {2, 0.5f, 1}}, Case{"mirrored", {-1, 1, 1}},
                        Case{"mirrored twice", {-1, -2, 1}}}) {
    SCOPED_TRACE(c.name);
    const render::Mat4 m = render::Mat4::TRS({1, 2, 3}, pf::Quat::Euler(0, 30, 0), c.scale);
    float nm[9];
    m.NormalMatrix(nm);
    // A point on the +x face of a unit box and its normal: the moved normal must point away
    // from the moved box's centre, through the moved point.
    const pf::Vec3 n{nm[0], nm[1], nm[2]};
    const pf::Vec3 outward = m.TransformPoint({1, 0, 0}) - m.TransformPoint({0, 0, 0});
    EXPECT_GT(pf::Dot(n, outward), 0);
  }
}

}  // namespace
