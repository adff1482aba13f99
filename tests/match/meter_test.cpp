// The timing meter: the number it shows is the damage a tap deals, and the
// needle's closeness to the middle is the angle the fighter receives.
#include <cmath>

#include "match/game_manager.h"
#include "match/number_format.h"
#include "match/player_meter.h"
#include "support/game_harness.h"

using gametest::Game;
using Korvane::Format00;
using Korvane::PlayerMeter;

TEST(NumberFormat, ZeroZeroRoundsHalvesAwayFromZeroAndKeepsTwoDigits) {
  struct Case {
    double v;
    const char* shown;
  } cases[] = {{7, "07"}, {48.5, "49"}, {0.3, "00"}, {112, "112"}, {49.5, "50"}, {7.2, "07"},
               {123.6, "124"}, {0, "00"}, {-7, "-07"}, {1500, "1500"}};
  for (const Case& c : cases) EXPECT_EQ(Format00(c.v), c.shown) << c.v;
  EXPECT_EQ(Korvane::Truncated(37.9), "37");
  EXPECT_EQ(Korvane::Truncated(-0.5), "0");
}

namespace {
struct MeterGame : Game {
  MeterGame() : Game("Main", gametest::Returning) { Run(0.1); }
  PlayerMeter& meter() { return *world.FindObjectOfType<PlayerMeter>(true); }
  // Starts the swing at phase `phase` with no motion, so the needle holds still.
  void HoldAt(float phase, int meterDamage) {
    meter().SetValue(meterDamage, 0);
    meter().temp = phase;
    meter().StartMeter();
    Frame();
  }
};
}  // namespace

TEST(Meter, ShownDamageFollowsTheNeedlesClosenessToTheMiddle) {
  struct Case {
    float phase;
    int full;
    const char* shown;
  } cases[] = {
      {0, 50, "50"},                                      // middle: closeness 90
      {static_cast<float>(M_PI / 2), 50, "00"},           // at an end: closeness 0
      {std::asin(0.9f / 90.0f), 50, "50"},                // closeness 89.1 shows 49.5, rounded up
      {std::asin(45.0f / 90.0f), 50, "25"},
      {0, 0, "00"},
  };
  MeterGame g;
  for (const Case& c : cases) {
    g.HoldAt(c.phase, c.full);
    EXPECT_EQ(g.TextOf("MeterDamage"), c.shown) << c.phase;
  }
}

TEST(Meter, ATapDealsTheNumberOnScreen) {
  MeterGame g;
  g.Click("main");
  g.Run(0.6);  // the player's turn is the current one
  g.HoldAt(0, 50);
  g.Click("TapArea");
  g.Frame();
  EXPECT_EQ(g.TextOf("DamageText"), "50");
}

TEST(Meter, ATapBeforeTheSwingStartsIsDiscarded) {
  MeterGame g;
  g.meter().OnClicked();
  g.HoldAt(0, 50);
  g.Run(0.2);
  EXPECT_TRUE(g.meter().IsClicked == false);
  EXPECT_EQ(g.Find("text", "object", "DamageText").size(), 1u);  // only the empty text at creation
}

TEST(Meter, EachTurnContinuesTheSwingWhereTheLastStopped) {
  MeterGame g;
  PlayerMeter& m = g.meter();
  m.SetValue(50, 2.3f);
  EXPECT_FLOAT_EQ(m.temp, -90);
  m.StartMeter();
  g.Run(0.5);
  m.HideMeter();
  float stopped = m.temp;
  g.Run(0.5);
  EXPECT_FLOAT_EQ(m.temp, stopped);
  m.StartMeter();
  EXPECT_GT(m.temp, stopped);  // the first step runs at once, from where it stood
  EXPECT_LT(m.temp, stopped + 0.1f);
}

TEST(Meter, TheNeedleStandsStillWhileTheGameIsPaused) {
  MeterGame g;
  PlayerMeter& m = g.meter();
  m.SetValue(50, 2.3f);
  m.StartMeter();
  g.Run(0.2);
  g.world.time().timeScale = 0;
  float held = m.temp;
  g.Run(1);
  EXPECT_FLOAT_EQ(m.temp, held);
}
