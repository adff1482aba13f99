// The match camera and the intro shot.
#include <algorithm>
#include <cmath>

#include "match/game_manager.h"
#include "presentation/camera_controller.h"
#include "support/game_harness.h"

using gametest::Game;

namespace {
// Looks the controller up anew at each call. The result is dereferenced unchecked, so the scene
// must contain one.
CameraController& Cam(Game& g) { return *g.world.FindObjectOfType<CameraController>(); }
}

// Until SetTarget or FollowCamera gives it something to aim at, even a hit must leave both the
// place and the view angle alone. The place is compared exactly, so the slightest drift fails.
TEST(Camera, StandsStillUntilTheFirstTurn) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  pf::Vec3 at = Cam(g).transform().position();
  Cam(g).SetHitFOV();
  g.Run(1);
  EXPECT_EQ(Cam(g).transform().position(), at);
  EXPECT_FLOAT_EQ(Cam(g).myCamera->fieldOfView, 60);
}

TEST(Camera, GlidesToTheTurnsStationAndWidensOnHits) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  CameraController& c = Cam(g);
  c.SetTarget(false);
  c.SetHitFOV();
  g.Run(3.5);  // half a turn around the ring is half as long again as the way across it
  EXPECT_LT(pf::Distance(c.transform().position(), c.AITarget->transform().position()), 0.05f);
  EXPECT_LT(pf::AngleBetween(c.transform().rotation(), c.AITarget->transform().rotation()), 1.0f);
  EXPECT_GT(c.myCamera->fieldOfView, 99);
  c.SetNoramlFOV();
  g.Run(2);
  EXPECT_NEAR(c.myCamera->fieldOfView, 60, 0.1f);
}

// From one station to the other the camera circles the ring: it never comes nearer the ring's
// middle (the fighters) than the stations stand, and the fighters stay ahead of it all the way.
TEST(Camera, CirclesTheRingBetweenStationsWithTheFightersInView) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  CameraController& c = Cam(g);
  const float radius = std::hypot(c.AITarget->transform().position().x, c.AITarget->transform().position().z);
  c.SetTarget(false);
  for (int frame = 0; frame < 180; ++frame) {
    g.Frame();
    const pf::Vec3 at = c.transform().position();
    ASSERT_GT(std::hypot(at.x, at.z), radius - 0.2f) << "frame " << frame << ": inside the ring";
    const pf::Vec3 toMiddle = pf::Normalize(pf::Vec3{0, 1.3f, 0} - at);
    ASSERT_GT(pf::Dot(c.transform().forward(), toMiddle), 0.95f) << "frame " << frame << ": the fighters are out of view";
  }
}

TEST(Camera, FollowKeepsItsOffsetAndLooksAtWhatItFollows) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  pf::Object& thing = g.world.CreateObject("Falling");
  thing.transform().SetPosition({2, 5, 1});
  CameraController& c = Cam(g);
  c.FollowCamera(thing);
  EXPECT_FLOAT_EQ(c.speed, 3);
  g.Run(4);
  // The offset is added in world axes: a thing at (2, 5, 1) puts the camera at (-8, 15, 1). The
  // dot product of 0.999 below allows about 2.5 degrees off the line of sight.
  pf::Vec3 expect = thing.transform().position() + pf::Vec3{-10, 10, 0};
  EXPECT_LT(pf::Distance(c.transform().position(), expect), 0.05f);
  pf::Vec3 toward = pf::Normalize(thing.transform().position() - c.transform().position());
  EXPECT_GT(pf::Dot(c.transform().forward(), toward), 0.999f);
  c.SetTarget(true);
  EXPECT_FLOAT_EQ(c.speed, 3);  // stays raised for the rest of the scene
}

TEST(Camera, TheWinnersStationEndsTheMatch) {
  // Each outcome gets a game of its own, as the first result ends the match.
  for (bool won : {true, false}) {
    Game g("Main", gametest::Returning);
    g.Run(0.05);
    g.world.FindObjectOfType<Korvane::GameManager>()->OnGameEnd(won);
    g.Run(4.5);
    CameraController& c = Cam(g);
    EXPECT_EQ(c.target.Get(), won ? c.PlayerTarget.Get() : c.AITarget.Get());
  }
}

TEST(Camera, TheIntroShotZoomsToAboutTenDegreesAndSwitchesItsEffectOn) {
  Game g("Main", gametest::Returning);
  CutSceneCamera& cut = *g.world.FindObjectOfType<CutSceneCamera>();
  g.Run(0.9);
  EXPECT_FALSE(cut.effect->activeSelf());
  // The checks at 0.9 s and 1.1 s pin the effect's start to about 1 s.
  g.Run(0.2);
  EXPECT_TRUE(cut.effect->activeSelf());
  g.Run(10);
  float fov = cut.object().GetComponent<pf::Camera>()->fieldOfView;
  // The zoom may stop a little under 10 but must stop: the ten seconds just run leave ample time
  // for an endless one to fall below 9.7.
  EXPECT_LE(fov, 10);
  EXPECT_GT(fov, 9.7f);
}

// Reduced motion: the view hardly widens on a hit and the glide to a station is over sooner.
TEST(Camera, ReducedMotionWidensLessAndGlidesSooner) {
  struct Case {
    int reduced;
    float maxFovAbove;  // the most the view may widen on a hit
    bool mostOfTheWayInHalfASecond;  // nine tenths of it
  };
  // The normal view may widen by 40, from 60 to 100; the calm one only by the share kCalmWidening
  // of that, with 0.01 for rounding.
  const Case cases[] = {{0, 40, false}, {1, 40 * CameraController::kCalmWidening + 0.01f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reduced);
    Game g("Main", [&](pf::World& w) {
      gametest::Returning(w);
      w.store().SetInt("ReducedMotion", c.reduced);
    });
    g.Run(0.05);
    CameraController& cam = Cam(g);
    cam.SetTarget(false);
    cam.SetHitFOV();
    float start = pf::Distance(cam.transform().position(), cam.AITarget->transform().position());
    float widest = 0;
    // The widest view of all 30 frames is kept, so a brief peak counts even if the view has
    // narrowed again by the end.
    for (int i = 0; i < 30; ++i) {
      g.Frame();
      widest = std::max(widest, cam.myCamera->fieldOfView);
    }
    EXPECT_LE(widest, 60 + c.maxFovAbove);
    if (!c.reduced) {
      EXPECT_GT(widest, 70) << "a hit without reduced motion still widens the view plainly";
    }
    float left = pf::Distance(cam.transform().position(), cam.AITarget->transform().position());
    // Comparing the two truth values tests both ways: with reduced motion less than a tenth of the
    // distance may be left, and without it more must be. From 20 units away the limit is 2.
    EXPECT_EQ(left < start * 0.1f, c.mostOfTheWayInHalfASecond) << left << " of " << start;
  }
}
