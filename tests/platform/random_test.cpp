/*
 * Checks that equal seeds repeat a sequence and that integer ranges keep to their half-open
 * bounds.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <map>

TEST(Random, SameSeedSameSequence) {
  pf::Random a(42), b(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.NextU32(), b.NextU32());
}

TEST(Random, RangeStaysInHalfOpenBoundsAndCoversThem) {
  pf::Random r(7);
  std::map<int, int> seen;
  for (int i = 0; i < 10000; ++i) {
    int v = r.Range(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 4);
    ++seen[v];
  }
  // Seven values fit, -3 to 3; 4 is excluded.
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(r.Range(5, 5), 5);  // empty range yields its lower bound
}
