// The settings panel's Vibration and Reduced motion switches: their defaults,
// a press flips and stores them, and a new scene shows what was stored.
#include "support/game_harness.h"

using gametest::Game;

TEST(ComfortSwitches, DefaultsPressesAndWhatANewSceneShows) {
  struct Case {
    const char* button;
    const char* key;
    int stored;  // -1: never stored
    bool onShown;
  };
  const Case cases[] = {
      {"vibrationOnOff", "Vibration", -1, true},   {"vibrationOnOff", "Vibration", 1, true},
      {"vibrationOnOff", "Vibration", 0, false},   {"reducedMotionOnOff", "ReducedMotion", -1, false},
      {"reducedMotionOnOff", "ReducedMotion", 1, true}, {"reducedMotionOnOff", "ReducedMotion", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " stored " + std::to_string(c.stored));
    Game g("Main", [&](pf::World& w) {
      gametest::Returning(w);
      if (c.stored >= 0) w.store().SetInt(c.key, c.stored);
    });
    g.Frame();
    const std::string on = std::string(c.key) + "On", off = std::string(c.key) + "Off";
    ASSERT_TRUE(g.Click("SettingsButton"));
    EXPECT_EQ(g.Active(on), c.onShown);
    EXPECT_EQ(g.Active(off), !c.onShown);
    ASSERT_TRUE(g.Click(c.button));
    EXPECT_EQ(g.store().GetInt(c.key, -1), c.onShown ? 0 : 1);
    EXPECT_EQ(g.Active(on), !c.onShown);
    g.world.LoadScene(0);
    g.Run(0.05);
    ASSERT_TRUE(g.Click("SettingsButton"));
    EXPECT_EQ(g.Active(on), !c.onShown) << "the stored choice holds in the next scene";
    // The sound switch beside them is untouched.
    EXPECT_TRUE(g.Active("SoundOn"));
  }
}
