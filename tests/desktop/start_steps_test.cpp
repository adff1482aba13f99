// Start-up's step runner: how many steps a frame gets, a step that waits, one that fails.
#include "desktop/start_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using desktop::StartSteps;
using R = StartSteps::Result;

namespace {

// Steps that each take a given number of milliseconds on a clock of the test's own.
struct Fixture {
  double now = 0;
  std::vector<std::string> ran, ended;
  // The clock is a lambda over this and reads now, so time moves only when a step adds to it and
  // the counts below are exact. Both this lambda and the callback set in the constructor hold the
  // fixture's address, so a Fixture must not be copied or moved once built.
  StartSteps steps{[this] { return now; }};
  Fixture() {
    steps.OnEnded([this](const std::string& n) { ended.push_back(n); });
  }
  // The step notes its name, then pushes the clock on by ms, as if the work had taken that long.
  // It ignores both of its arguments and ends on its first call; tests that need a waiting or
  // failing step add it to steps directly.
  void Add(const std::string& name, double ms, StartSteps::Company company = StartSteps::Company::Shared) {
    steps.Add(
        name,
        [this, name, ms](bool, std::string&) {
          ran.push_back(name);
          now += ms;
          return R::Done;
        },
        company);
  }
};

}  // namespace

// The time is looked at between steps, so a step begun in time may overrun. With 3 ms steps and a
// deadline of 8, steps start at 0, 3 and 6; the clock then reads 9, and the fourth is left for the
// next run. In the second case the 40 ms step starts at 2 and ends at 42, so only the third is put
// off.
TEST(StartSteps, EachRunGoesOnUntilAStepEndsPastItsBudget) {
  struct Case {
    const char* what;
    std::vector<double> stepMs;
    double budget;
    std::vector<size_t> perRun;  // steps run by each call, until Done
  } cases[] = {
      {"short steps share a frame", {3, 3, 3, 3}, 8, {3, 1}},
      {"a long step has a frame of its own", {2, 40, 2}, 8, {2, 1}},
      {"each step past the budget alone", {9, 9, 9}, 8, {1, 1, 1}},
      {"no limit runs them all", {30, 30, 30}, StartSteps::kNoLimit, {3}},
      {"nothing to do is done at once", {}, 8, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    for (size_t i = 0; i < c.stepMs.size(); ++i) f.Add("s" + std::to_string(i), c.stepMs[i]);
    std::string error;
    for (size_t run = 0; run < c.perRun.size(); ++run) {
      const size_t before = f.ran.size();
      // Only the last expected run may report Done; the earlier ones must say Again. An empty list
      // still gets one run, which is Done with no step run.
      const bool last = run + 1 == c.perRun.size();
      // Run takes a point on the clock, not a length, hence the budget added to now. kNoLimit is a
      // marker and goes in as it is.
      EXPECT_EQ(f.steps.Run(c.budget == StartSteps::kNoLimit ? c.budget : f.now + c.budget, error), last ? R::Done : R::Again)
          << "run " << run;
      EXPECT_EQ(f.ran.size() - before, c.perRun[run]) << "run " << run;
    }
    EXPECT_TRUE(f.steps.done());
    EXPECT_EQ(f.ended, f.ran) << "every step told as it ended, in order";
  }
}

// An Alone step only refuses to follow others; it does not keep later ones out. For Shared, Alone,
// Shared the first run does one step and stops before the lone one, and the second starts with it
// and carries on to the last, giving 1 and 2.
TEST(StartSteps, ALoneStepWaitsForAFrameWhereNothingRanBeforeIt) {
  using C = StartSteps::Company;
  struct Case {
    const char* what;
    std::vector<C> company;  // steps of 1 ms each, 8 ms a frame
    bool otherListRan;       // steps of another list ran earlier in the first frame
    double budget;
    std::vector<size_t> perRun;
  } cases[] = {
      {"first in its frame, it runs with those after it", {C::Alone, C::Shared, C::Shared}, false, 8, {3}},
      {"after another step, it waits for the next frame", {C::Shared, C::Alone, C::Shared}, false, 8, {1, 2}},
      {"two lone steps, a frame each", {C::Alone, C::Alone}, false, 8, {1, 1}},
      {"another list's steps count as company", {C::Alone, C::Shared}, true, 8, {0, 2}},
      {"without a limit nothing waits", {C::Shared, C::Alone, C::Alone}, true, StartSteps::kNoLimit, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    for (size_t i = 0; i < c.company.size(); ++i) f.Add("s" + std::to_string(i), 1, c.company[i]);
    std::string error;
    for (size_t run = 0; run < c.perRun.size(); ++run) {
      const size_t before = f.ran.size();
      // This flag goes both ways: on entry it says whether another list ran a step in this frame,
      // and on return whether anything has run so far. It starts false again for each later run,
      // as for a new frame.
      bool ranInFrame = run == 0 && c.otherListRan;
      const bool last = run + 1 == c.perRun.size();
      EXPECT_EQ(f.steps.Run(c.budget == StartSteps::kNoLimit ? c.budget : f.now + c.budget, error, &ranInFrame),
                last ? R::Done : R::Again)
          << "run " << run;
      EXPECT_EQ(f.ran.size() - before, c.perRun[run]) << "run " << run;
      // A run that does no step must leave the flag as it came, so the list held back by another's
      // steps still reads true.
      EXPECT_EQ(ranInFrame, (run == 0 && c.otherListRan) || c.perRun[run] > 0) << "run " << run;
    }
    EXPECT_TRUE(f.steps.done());
  }
}

TEST(StartSteps, ATimeAlreadySpentRunsNothing) {
  // A frame's budget spent by the steps before: the next list waits for the next frame.
  Fixture f;
  f.Add("a", 1);
  f.now = 10;
  std::string error;
  // The deadline of 8 is already behind the clock at 10. The answer is Again, since the step is
  // still to be done.
  EXPECT_EQ(f.steps.Run(8, error), R::Again);
  EXPECT_TRUE(f.ran.empty());
}

TEST(StartSteps, AWaitingStepIsAskedAgainInLaterFramesAndWaitsWithoutALimit) {
  for (const bool noLimit : {false, true}) {
    SCOPED_TRACE(noLimit ? "no limit" : "8 ms a frame");
    Fixture f;
    int asked = 0;
    std::vector<bool> mayWait;
    // Ready on its third asking, as a compiler polled over frames.
    f.steps.Add("compile", [&](bool wait, std::string&) {
      // The step's first argument tells it whether it may block. It is expected to be true only
      // when there is no limit.
      mayWait.push_back(wait);
      return ++asked >= 3 ? R::Done : R::Again;
    });
    f.Add("after", 1);
    std::string error;
    int runs = 0;
    R r = R::Again;
    // The cap of ten runs makes a step that is never finished fail the checks below instead of
    // looping here.
    while (r == R::Again && runs < 10) {
      r = f.steps.Run(noLimit ? StartSteps::kNoLimit : f.now + 8, error);
      ++runs;
    }
    EXPECT_EQ(r, R::Done);
    // With a limit each run asks once, and the third also gets to the step after it. Without one,
    // a single run asks all three times.
    EXPECT_EQ(runs, noLimit ? 1 : 3) << "a waiting step ends its frame";
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(mayWait, std::vector<bool>(3, noLimit));
    EXPECT_EQ(f.ran, std::vector<std::string>{"after"}) << "nothing after it ran before it was done";
    EXPECT_EQ(f.ended, (std::vector<std::string>{"compile", "after"}));
  }
}

TEST(StartSteps, AFailedStepStopsStartUpForGood) {
  Fixture f;
  f.Add("window", 1);
  f.steps.Add("programs", [](bool, std::string& error) {
    error = "shader: 0:1: syntax error";
    return R::Failed;
  });
  f.Add("scene", 1);
  std::string error;
  EXPECT_EQ(f.steps.Run(StartSteps::kNoLimit, error), R::Failed);
  EXPECT_EQ(error, "shader: 0:1: syntax error");
  // Asked again (the next frame), it says the same and runs nothing more.
  std::string again;
  // A fresh string, so the reason has to be given by this second call and cannot be left over from
  // the first.
  EXPECT_EQ(f.steps.Run(StartSteps::kNoLimit, again), R::Failed);
  EXPECT_EQ(again, error);
  // A failure is not completion: a caller that looks only at done() would go on waiting.
  EXPECT_FALSE(f.steps.done());
  EXPECT_EQ(f.ran, std::vector<std::string>{"window"});
  EXPECT_EQ(f.ended, std::vector<std::string>{"window"}) << "a failed step is not told as ended";
}
