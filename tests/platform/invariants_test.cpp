// The engine layer's invariants stop a debug build at the programmer's error, where it is made.
#include <gtest/gtest.h>

#include "harness.h"

using pftest::AddProbe;
using pftest::Journal;
using pftest::Probe;

namespace {

class EngineInvariants : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef NDEBUG
    // Skipping in SetUp keeps the test body from running at all.
    GTEST_SKIP() << "the invariants are checked in debug builds only";
#endif
    // The threadsafe style starts the test binary afresh for each death test instead of only
    // forking, so a lock held by another thread cannot leave the child hanging.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(EngineInvariants, AFrameNeverRunsInsideAFrame) {
  EXPECT_DEATH(
      {
        pf::World w;
        pftest::LoadEmptyScene(w);
        Journal j;
        AddProbe(w, j, "nested").onFrame = [](Probe& p) { p.world().Frame(0.1); };
        pftest::Step(w, 2);
      },
      "a frame started from inside a frame");
}

TEST_F(EngineInvariants, AComponentIsUsedOnlyOnceAttached) {
  EXPECT_DEATH(
      {
        Probe loose;
        loose.world();
      },
      "before it was attached");
}

}  // namespace
