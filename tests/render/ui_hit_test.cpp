// Taps reach the frontmost element under them; panels in front take the tap.
#include "render/ui_hit.h"

#include <gtest/gtest.h>

#include "match/player_meter.h"
#include "platform/world.h"
#include "support/game_harness.h"

namespace {

class UiHitTest : public testing::Test {
 protected:
  pf::Object& Element(const char* name, pf::Object* parent, pf::Vec2 offset, pf::Vec2 size) {
    pf::Object& o = world.CreateObject(name, parent ? parent : canvas);
    auto& r = o.AddComponent<pf::UIRect>();
    r.offset = offset;
    r.size = size;
    return o;
  }
  pf::Button& ButtonAt(const char* name, pf::Vec2 offset, pf::Vec2 size, int& clicks, pf::Object* parent = nullptr) {
    pf::Object& o = Element(name, parent, offset, size);
    o.AddComponent<pf::Image>();
    auto& b = o.AddComponent<pf::Button>();
    b.AddListener([&clicks] { ++clicks; });
    return b;
  }
  // Taps at canvas point (360 + dx, 640 + dy) and clicks what it reaches, as the window does.
  render::UiHit Tap(float dx, float dy) {
    render::UiHit hit = render::HitTest(render::CollectUi(world), 360 + dx, 640 + dy);
    if (hit.button) hit.button->Click();
    return hit;
  }
  void SetUp() override {
    canvas = &world.CreateObject("Canvas");
    canvas->AddComponent<pf::UIRect>().size = {pf::kCanvasWidth, pf::kCanvasHeight};
  }
  pf::World world;
  pf::Object* canvas = nullptr;
};

TEST_F(UiHitTest, ATapOnAButtonClicksIt) {
  int clicks = 0;
  ButtonAt("Start", {0, 0}, {200, 80}, clicks);
  Tap(90, 30);
  EXPECT_EQ(clicks, 1);
  Tap(110, 0);  // just outside
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiHitTest, APanelInFrontTakesTheTap) {
  int clicks = 0;
  ButtonAt("Start", {0, 0}, {200, 80}, clicks);
  pf::Object& panel = Element("Settings", nullptr, {0, 0}, {600, 600});
  panel.AddComponent<pf::Image>();
  render::UiHit hit = Tap(0, 0);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(hit.target, &panel);
  EXPECT_EQ(hit.button, nullptr);

  panel.SetActive(false);  // hidden panels take nothing
  Tap(0, 0);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiHitTest, OnlyElementsThatTakeTapsBlockThem) {
  int clicks = 0;
  ButtonAt("Start", {0, 0}, {200, 80}, clicks);
  Element("Label", nullptr, {0, 0}, {600, 600}).AddComponent<pf::Text>().InitText("TAP TO START");
  Element("Decoration", nullptr, {0, 0}, {600, 600}).AddComponent<pf::Image>().raycastTarget = false;
  Element("Empty", nullptr, {0, 0}, {600, 600});
  Tap(0, 0);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiHitTest, ATapOnAButtonsChildReachesTheButton) {
  int clicks = 0;
  pf::Button& b = ButtonAt("Buy", {0, 0}, {300, 120}, clicks);
  Element("Icon", &b.object(), {-100, 0}, {80, 80}).AddComponent<pf::Image>();
  Tap(-100, 0);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiHitTest, LaterSiblingsAreInFront) {
  int first = 0, second = 0;
  ButtonAt("First", {0, 0}, {200, 200}, first);
  ButtonAt("Second", {50, 0}, {200, 200}, second);
  Tap(0, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  Tap(-90, 0);  // only the first lies there
  EXPECT_EQ(first, 1);
}

TEST_F(UiHitTest, ADisabledButtonInFrontStillTakesTheTap) {
  int back = 0, front = 0;
  ButtonAt("Back", {0, 0}, {200, 200}, back);
  ButtonAt("Front", {0, 0}, {200, 200}, front).SetInteractable(false);
  Tap(0, 0);
  EXPECT_EQ(back, 0);
  EXPECT_EQ(front, 0);
}

TEST_F(UiHitTest, RotationAndScaleOfParentsMoveWhereButtonsAre) {
  int clicks = 0;
  pf::Object& pivot = Element("Pivot", nullptr, {0, 0}, {10, 10});
  ButtonAt("Arm", {0, 150}, {40, 100}, clicks, &pivot);  // straight up from the pivot
  pivot.transform().SetLocalEulerAngles({0, 0, -90});     // turned to point right
  Tap(0, 150);
  EXPECT_EQ(clicks, 0);
  Tap(150, 0);
  EXPECT_EQ(clicks, 1);

  pivot.transform().SetLocalEulerAngles({0, 0, 0});
  pivot.transform().SetLocalScale({2, 2, 1});  // scaled about the pivot's centre: the arm sits twice as far
  Tap(0, 150);
  EXPECT_EQ(clicks, 1);
  Tap(0, 300);
  EXPECT_EQ(clicks, 2);
  pivot.transform().SetLocalScale({0, 0, 1});  // shrunk to nothing: cannot be hit
  Tap(0, 0);
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiHitTest, AnInputFieldIsReportedForFocus) {
  pf::Object& name = Element("InputF", nullptr, {0, 0}, {400, 80});
  auto& field = name.AddComponent<pf::InputField>();
  render::UiHit hit = Tap(0, 0);
  EXPECT_EQ(hit.field, &field);
  EXPECT_EQ(Tap(0, 100).field, nullptr);
}

}  // namespace

// The match screen of the real game on the player's turn: wherever a player taps, the tap either
// punches (it reaches the tap area under the arena) or lands on a button they can see.
class MatchScreenTaps : public testing::Test {
 protected:
  // With a Magic Punch in stock, so that its button shows beside the dial.
  MatchScreenTaps()
      : game("Main", [](pf::World& w) {
          gametest::Returning(w);
          w.store().SetInt("SpecialAttacksCount", 1);
        }) {
    game.Run(0.05);
    game.Click("main");
    game.RunUntil([&] { return game.Active("PlayerMeter") && game.Get<Korvane::PlayerMeter>("PlayerMeter")->speed > 0; }, 10);
    game.Run(1);  // past the half second in which a turn's first tap is lost
  }
  // Where a tap at canvas point (x, y) lands.
  render::UiHit At(float x, float y) { return render::HitTest(render::CollectUi(game.world), x, y); }
  // The centre of a shown element where its placement puts it on the canvas.
  std::pair<float, float> Centre(std::string_view name) {
    for (const render::UiNode& n : render::CollectUi(game.world))
      if (n.object->name() == name) {
        std::pair<float, float> c;
        n.m.Apply(n.r.x + n.r.w / 2, n.r.y + n.r.h / 2, c.first, c.second);
        return c;
      }
    ADD_FAILURE() << name << " is not on the canvas";
    return {0, 0};
  }
  gametest::Game game;
};

TEST_F(MatchScreenTaps, EveryPointEitherPunchesOrHitsAVisibleButton) {
  int punches = 0, buttons = 0;
  for (float y = 8; y < pf::kCanvasHeight; y += 24)
    for (float x = 8; x < pf::kCanvasWidth; x += 24) {
      render::UiHit hit = At(x, y);
      ASSERT_NE(hit.button, nullptr) << "a tap at (" << x << ", " << y << ") stops on " << (hit.target ? hit.target->name() : "nothing");
      if (hit.button->object().name() == "TapArea") {
        ++punches;
        continue;
      }
      ++buttons;
      const pf::Image* face = hit.button->object().GetComponent<pf::Image>();
      EXPECT_TRUE(face && face->color.a > 0.1f) << "a tap at (" << x << ", " << y << ") reaches the unseen button "
                                                << hit.button->object().name();
    }
  EXPECT_GT(punches, buttons);
  EXPECT_GT(buttons, 0) << "MAGIC PUNCH takes its own taps";
}

// MAGIC PUNCH shows too: it sits clear of the dial's ends.
TEST_F(MatchScreenTaps, ATapOnTheDialItsNeedleOrItsNumberPunches) {
  const auto [dx, dy] = Centre("Dial");
  const auto [nx, ny] = Centre("MeterDamage");
  const struct {
    const char* where;
    float x, y;
  } points[] = {{"the dial's middle", dx, dy},         {"the number", nx, ny},
                {"the dial's left edge", dx - 190, dy}, {"the dial's right edge", dx + 190, dy},
                {"the dial's top", dx, dy + 190}};
  for (const auto& p : points) {
    render::UiHit hit = At(p.x, p.y);
    ASSERT_NE(hit.button, nullptr) << p.where;
    EXPECT_EQ(hit.button->object().name(), "TapArea") << p.where << " stops on " << hit.target->name();
  }
  // And the tap deals its blow: the arena shows the damage the dial showed.
  render::UiHit hit = At(dx, dy);
  ASSERT_NE(hit.button, nullptr);
  hit.button->Click();
  game.Run(0.1);
  EXPECT_NE(game.TextOf("DamageText"), "");
}
