// The tweening layer: moves, punches and easing, all in game time.
#include <gtest/gtest.h>

#include "harness.h"
#include "platform/tween.h"

using pftest::Step;

namespace {

// Each test gets a fresh empty world with one object, starts a tween on it, lets game time pass
// with Step and then reads the transform. The expected values work out at 0.1 s of game time a
// step, so 15 steps into a 3 s tween is its middle. Several tests go a step or more past the end,
// so that rounding in the summed time cannot leave the tween just short of it.
struct TweenTest : ::testing::Test {
  pf::World w;
  pf::Object* o = nullptr;
  void SetUp() override {
    pftest::LoadEmptyScene(w);
    o = &w.CreateObject("Skull");
  }
  float Y() const { return o->transform().localPosition().y; }
};

}  // namespace

// easeInOutSine is (1 - cos(pi t)) / 2: step 15 is t = 0.5 and gives 4, step 20 is t = 2/3 and
// gives 0.75 * 8 = 6. Step 40 is 1 s into the way back, at 6 again; step 60 is at 0 and step 90 at
// 8 once more.
TEST_F(TweenTest, MoveByPingPongGoesThereAndBackForever) {
  w.tweens().MoveBy(*o, {{"y", 8}, {"time", 3}, {"easeType", "easeInOutSine"}, {"loopType", "pingPong"}});
  Step(w, 15);
  EXPECT_NEAR(Y(), 4, 1e-2);
  Step(w, 5);
  float up = Y();
  EXPECT_NEAR(up, 6, 1e-2);
  Step(w, 10);
  EXPECT_NEAR(Y(), 8, 1e-3);
  Step(w, 10);
  EXPECT_NEAR(Y(), up, 1e-2) << "the way back mirrors the way there";
  Step(w, 20);
  EXPECT_NEAR(Y(), 0, 1e-3);
  Step(w, 30);
  EXPECT_NEAR(Y(), 8, 1e-3);
  EXPECT_EQ(w.tweens().running(), 1u);
}

TEST_F(TweenTest, MoveByStartsFromWhereTheObjectIsWhenItBegins) {
  o->transform().SetLocalPosition({1, 1, 1});
  w.tweens().MoveBy(*o, {{"x", 2}, {"time", 0.5}, {"easeType", "linear"}});
  Step(w, 6);
  pf::Vec3 p = o->transform().localPosition();
  EXPECT_NEAR(p.x, 3, 1e-5);
  EXPECT_FLOAT_EQ(p.y, 1);
  EXPECT_FLOAT_EQ(p.z, 1);
  EXPECT_EQ(w.tweens().running(), 0u) << "a tween without a loop ends";
}

TEST_F(TweenTest, MoveToLeavesMissingAxesAlone) {
  o->transform().SetLocalPosition({1, 2, 3});
  w.tweens().MoveTo(*o, {{"x", 5}, {"time", 1}, {"easeType", "easeInOutQuad"}});
  Step(w, 5);
  EXPECT_NEAR(o->transform().localPosition().x, 3, 1e-3);
  Step(w, 6);
  pf::Vec3 p = o->transform().localPosition();
  EXPECT_FLOAT_EQ(p.x, 5);
  EXPECT_FLOAT_EQ(p.y, 2);
  EXPECT_FLOAT_EQ(p.z, 3);
}

// A pass takes 10 steps, so step 15 is the middle of the second one; a tween that ended after one
// pass would read 1.
TEST_F(TweenTest, LoopRestartsFromTheBeginning) {
  w.tweens().MoveBy(*o, {{"y", 1}, {"time", 1}, {"easeType", "linear"}, {"loopType", "loop"}});
  Step(w, 5);
  EXPECT_NEAR(Y(), 0.5, 1e-3);
  Step(w, 10);
  EXPECT_NEAR(Y(), 0.5, 1e-3);
}

TEST_F(TweenTest, DelayHoldsTheStart) {
  w.tweens().MoveBy(*o, {{"y", 1}, {"time", 1}, {"delay", 0.5}, {"easeType", "linear"}});
  Step(w, 5);
  EXPECT_NEAR(Y(), 0, 1e-4);
  Step(w, 5);
  EXPECT_NEAR(Y(), 0.5, 1e-3);
  Step(w, 6);
  EXPECT_FLOAT_EQ(Y(), 1);
}

TEST_F(TweenTest, PunchScaleWobblesAndReturnsExactlyToTheStart) {
  o->transform().SetLocalScale({1, 2, 1});
  w.tweens().PunchScale(*o, {{"x", 0.5}, {"y", 0.5}, {"time", 1}});
  bool moved = false;
  for (int i = 0; i < 9; ++i) {
    w.Frame(0.1);
    pf::Vec3 s = o->transform().localScale();
    // The scale swings around its start, so a single frame may catch it close to 1; one clear
    // swing among the nine frames is enough.
    moved = moved || std::fabs(s.x - 1) > 0.05f;
    EXPECT_FLOAT_EQ(s.z, 1);
  }
  EXPECT_TRUE(moved);
  Step(w, 3);
  EXPECT_EQ(o->transform().localScale(), (pf::Vec3{1, 2, 1}));
  EXPECT_EQ(w.tweens().running(), 0u);
}

TEST_F(TweenTest, StopLeavesTheObjectWhereItIs) {
  w.tweens().MoveBy(*o, {{"y", 1}, {"time", 1}, {"easeType", "linear"}});
  Step(w, 3);
  w.tweens().Stop(*o);
  EXPECT_EQ(w.tweens().running(), 0u);
  Step(w, 3);
  EXPECT_NEAR(Y(), 0.3, 1e-3);
}

TEST_F(TweenTest, TweenOfADestroyedObjectIsDropped) {
  // A pingPong tween does not end by itself, so the count of 0 below must come from the object's
  // going.
  w.tweens().MoveBy(*o, {{"y", 1}, {"time", 1}, {"loopType", "pingPong"}});
  w.Destroy(*o);
  Step(w, 2);
  EXPECT_EQ(w.tweens().running(), 0u);
}

// The plain exponential 1 - 2^(-10t) reaches only 0.999 at t = 1, which the tolerance of 1e-5
// refuses, so easeOutExpo has to land on 1 itself.
TEST(Ease, EveryCurveRunsFromZeroToOne) {
  for (const char* name : {"linear", "easeInQuad", "easeOutQuad", "easeInOutQuad", "easeInOutSine", "easeOutBack",
                           "easeOutExpo", "spring", "someUnknownName"}) {
    EXPECT_NEAR(pf::Ease(name, 0), 0, 1e-5) << name;
    EXPECT_NEAR(pf::Ease(name, 1), 1, 1e-5) << name;
    EXPECT_NEAR(pf::Ease(name, 2), pf::Ease(name, 1), 1e-6) << name << " clamps its input";
  }
  EXPECT_FLOAT_EQ(pf::Ease("linear", 0.25f), 0.25f);
  EXPECT_FLOAT_EQ(pf::Ease("easeInQuad", 0.5f), 0.25f);
  EXPECT_GT(pf::Ease("easeOutBack", 0.8f), 1) << "overshoots";
  EXPECT_FLOAT_EQ(pf::Ease("someUnknownName", 0.3f), pf::Ease("easeOutExpo", 0.3f));
}
