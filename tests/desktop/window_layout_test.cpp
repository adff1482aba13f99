// The menus laid out along a window wider than tall: every control lies within the window,
// clear of the others, and takes the tap drawn on it; the match and tall windows keep the
// portrait canvas, and going back restores its layout exactly.
#include "scenes/window_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "render/letterbox.h"
#include "render/ui_hit.h"
#include "support/game_harness.h"

namespace {

using Rect = pf::UIRect::Rect;

class WideMenus : public testing::Test {
 protected:
  WideMenus() : game("Main", gametest::Returning) { game.Run(0.1); }

  render::Letterbox Arrange(float w, float h) {
    const Rect shown = layout.Arrange(game.world, w, h);
    return render::FitRegion(w, h, shown.x, shown.y, shown.w, shown.h);
  }
  // Every shown element's rectangle by name (the last of a name wins), where its placement puts it.
  std::map<std::string, Rect> Placed() {
    std::map<std::string, Rect> out;
    for (const render::UiNode& n : render::CollectUi(game.world)) {
      float x0, y0, x1, y1;
      n.m.Apply(n.r.x, n.r.y, x0, y0);
      n.m.Apply(n.r.x + n.r.w, n.r.y + n.r.h, x1, y1);
      out[n.object->name()] = {x0, y0, x1 - x0, y1 - y0};
    }
    return out;
  }
  // Each control in turn: inside the window, clear of the others, and a tap on its middle,
  // mapped from the window as the window maps a click, reaches it.
  void ExpectTappable(const render::Letterbox& box, float w, float h, std::initializer_list<const char*> controls) {
    const auto placed = Placed();
    for (const char* name : controls) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(placed.count(name)) << "not shown";
      const Rect r = placed.at(name);
      float left, top, right, bottom;
      box.CanvasToWindow(r.x, r.y + r.h, left, top);
      box.CanvasToWindow(r.x + r.w, r.y, right, bottom);
      EXPECT_GE(left, 0);
      EXPECT_GE(top, 0);
      EXPECT_LE(right, w);
      EXPECT_LE(bottom, h);
      for (const char* other : controls) {
        if (other == name) continue;
        const Rect o = placed.at(other);
        const bool apart = r.x + r.w <= o.x || o.x + o.w <= r.x || r.y + r.h <= o.y || o.y + o.h <= r.y;
        EXPECT_TRUE(apart) << "overlaps " << other;
      }
      float cx, cy;
      ASSERT_TRUE(box.WindowToCanvas((left + right) / 2, (top + bottom) / 2, cx, cy));
      const render::UiHit hit = render::HitTest(render::CollectUi(game.world), cx, cy);
      ASSERT_NE(hit.button, nullptr);
      EXPECT_EQ(hit.button->object().name(), name);
    }
  }

  gametest::Game game;
  scenes::WindowLayout layout;
};

TEST_F(WideMenus, TheStartMenuUsesTheWidthAndEveryControlTakesItsTap) {
  Arrange(412, 915);
  EXPECT_FALSE(layout.wide());
  const auto portrait = Placed();

  const render::Letterbox box = Arrange(915, 412);
  ASSERT_TRUE(layout.wide());
  // The canvas shown takes most of the window's width: its words are drawn well over half
  // again as large as on a portrait canvas in the same window.
  EXPECT_GT(box.w, 915 * 0.75f);
  EXPECT_GT(box.scale, render::FitCanvas(915, 412).scale * 1.5f);
  ExpectTappable(box, 915, 412,
                 {"SettingsButton", "CharactersButton", "RateButton", "MultiplayerButton", "healthButton", "powerButton",
                  "specialAttackButton", "shieldButton"});
  // The start's words and the tip stand clear of the upgrades and of each other.
  const auto wide = Placed();
  for (const char* words : {"TapToStartCaption", "DialHint", "UserName"}) {
    const Rect r = wide.at(words), up = wide.at("upgradePanel");
    EXPECT_GE(r.y, up.y + up.h) << words;
  }
  EXPECT_GE(wide.at("TapToStartCaption").y, wide.at("DialHint").y + wide.at("DialHint").h);

  // Back to a tall window: every piece exactly where the portrait layout had it.
  Arrange(412, 915);
  EXPECT_FALSE(layout.wide());
  const auto again = Placed();
  for (const auto& [name, r] : portrait) {
    ASSERT_TRUE(again.count(name)) << name;
    const Rect a = again.at(name);
    EXPECT_EQ(std::tie(r.x, r.y, r.w, r.h), std::tie(a.x, a.y, a.w, a.h)) << name;
  }
}

TEST_F(WideMenus, TheRosterAndThePauseTakeTheirTapsInAWideWindow) {
  game.Click("CharactersButton");
  game.Run(0.5);
  render::Letterbox box = Arrange(915, 412);
  ASSERT_TRUE(layout.wide());
  ExpectTappable(box, 915, 412, {"RosterClose"});
  const auto placed = Placed();
  EXPECT_LE(placed.at("RosterCard").y + placed.at("RosterCard").h, placed.at("TapToStartCaption").y)
      << "the roster's card stays below the start's words";
  game.Click("RosterClose");
  game.Click("SettingsButton");
  game.Run(0.2);
  box = Arrange(915, 412);
  ASSERT_TRUE(layout.wide()) << "the pause panel over the menus keeps their layout";
  ExpectTappable(box, 915, 412, {"ResumeButton", "RestartButton", "soundOnOff", "vibrationOnOff", "reducedMotionOnOff"});
}

TEST_F(WideMenus, TheMatchAndAnAdKeepThePortraitCanvas) {
  // An ad over the menus is drawn on the portrait canvas.
  EXPECT_EQ(layout.Arrange(game.world, 915, 412, false).w, pf::kCanvasWidth);
  EXPECT_FALSE(layout.wide());
  Arrange(915, 412);
  ASSERT_TRUE(layout.wide());
  game.Click("main");
  game.Run(0.2);
  const render::Letterbox box = Arrange(915, 412);
  EXPECT_FALSE(layout.wide());
  EXPECT_EQ(std::tie(box.cx, box.cy, box.cw, box.ch), std::make_tuple(0.0f, 0.0f, pf::kCanvasWidth, pf::kCanvasHeight));
  EXPECT_FLOAT_EQ(box.h, 412);
}

}  // namespace
