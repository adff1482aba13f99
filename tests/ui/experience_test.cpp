// Experience: points add up, the level rises at doubling thresholds, one level a match.
#include "support/game_harness.h"
#include "ui/experience.h"

using gametest::Game;

// Returning stores no experience values, so what is read here was written while the scene started:
// the first threshold, 10, and the marker -99 that says setup has run.
TEST(Experience, FreshProfileStartsAtLevelOneWithAnEmptyBar) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  EXPECT_EQ(g.TextOf("levelText"), "Level 1");
  EXPECT_FLOAT_EQ(g.Get<pf::Image>("ExperienceBar")->fillAmount(), 0);
  EXPECT_FLOAT_EQ(g.store().GetFloat("LeftExp"), 10);
  EXPECT_FLOAT_EQ(g.store().GetFloat("IsFirstTimeExp"), -99);
}

// A grant that brings the total up to the threshold raises the level and doubles the threshold,
// once per grant. A single 20 passes 10, giving level 2 and threshold 20; the total already equals
// that, yet the level stays and the bar is full (20/20). The next 20 makes 40, so level 3 and
// threshold 40. The bar is total over threshold, as in 60/80 = 0.75.
TEST(Experience, LevelsRiseAtDoublingThresholds) {
  struct Case {
    std::vector<int> grants;
    float total, threshold;
    int level;
    float bar;
  } cases[] = {
      {{5}, 5, 10, 1, 0.5f},
      {{5, 5}, 10, 20, 2, 0.5f},
      {{20}, 20, 20, 2, 1},
      {{20, 20}, 40, 40, 3, 1},
      {{20, 20, 20}, 60, 80, 4, 0.75f},
      {{20, 20, 20, 20}, 80, 160, 5, 0.5f},
      {{20, 20, 20, 20, 20, 20, 20}, 140, 160, 5, 0.875f},
      {{20, 20, 20, 20, 20, 20, 20, 20}, 160, 320, 6, 0.5f},
  };
  for (const Case& c : cases) {
    Game g("Main", gametest::Returning);
    g.Run(0.05);
    for (int e : c.grants) Experience::GainExp(g.world, e);
    g.Frame();
    EXPECT_FLOAT_EQ(g.store().GetFloat("CurrentExp"), c.total);
    EXPECT_FLOAT_EQ(g.store().GetFloat("LeftExp"), c.threshold);
    EXPECT_EQ(g.store().GetInt("CurrentLvl"), c.level);
    EXPECT_FLOAT_EQ(g.Get<pf::Image>("ExperienceBar")->fillAmount(), std::min(1.0f, c.bar));
    EXPECT_EQ(g.TextOf("levelText"), "Level " + std::to_string(c.level));
  }
}

// The nonzero marker must keep setup from putting 10 back over the saved threshold of 40.
TEST(Experience, SetupRunsOnlyWhileTheMarkerIsZero) {
  Game g("Main", [](pf::World& w) {
    gametest::Returning(w);
    w.store().SetFloat("IsFirstTimeExp", -99);
    w.store().SetFloat("LeftExp", 40);
    w.store().SetInt("CurrentLvl", 3);
  });
  g.Run(0.05);
  EXPECT_FLOAT_EQ(g.store().GetFloat("LeftExp"), 40);
  EXPECT_EQ(g.TextOf("levelText"), "Level 3");
}

// GainExp has to store the points even where there is no bar image to fill.
TEST(Experience, AVersusMatchCountsWithoutABarInTheScene) {
  Game g("Multiplayer", gametest::Returning);
  g.Run(0.05);
  Experience::GainExp(g.world, 20);
  EXPECT_FLOAT_EQ(g.store().GetFloat("CurrentExp"), 20);
}
