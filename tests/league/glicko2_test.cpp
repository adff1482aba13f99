// Ratings: Glickman's own worked example, and a period without games.
#include <gtest/gtest.h>

#include "league/glicko2.h"

TEST(Glicko2, GlickmansWorkedExample) {
  const league::Rating before{1500, 200, 0.06};
  // One call is one rating period: a win and two losses are weighed together, not in turn.
  const league::Rating after =
      league::Rate(before, {{{1400, 30, 0.06}, 1}, {{1550, 100, 0.06}, 0}, {{1700, 300, 0.06}, 0}});
  EXPECT_NEAR(after.rating, 1464.06, 0.01);
  EXPECT_NEAR(after.deviation, 151.52, 0.01);
  EXPECT_NEAR(after.volatility, 0.05999, 0.00001);
}

TEST(Glicko2, AWinRaisesALossLowersAndNoGamesOnlyWidensTheDeviation) {
  const league::Rating a{1500, 350, 0.06}, b{1500, 350, 0.06};
  // Equal ratings expect a score of 0.5, so 1 must raise and 0 must lower.
  EXPECT_GT(league::Rate(a, {{b, 1}}).rating, 1500);
  EXPECT_LT(league::Rate(a, {{b, 0}}).rating, 1500);
  // Glicko-2 widens an idle deviation by the volatility: sqrt(50² + (173.7178 × 0.06)²), about
  // 51.1.
  const league::Rating idle = league::Rate({1600, 50, 0.06}, {});
  EXPECT_DOUBLE_EQ(idle.rating, 1600);
  EXPECT_GT(idle.deviation, 50);
}
