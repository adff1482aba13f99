// The start-up's step runner.
#include "desktop/start_steps.h"

#include <chrono>

namespace desktop {

StartSteps::StartSteps(Clock clock) : clock_(std::move(clock)) {
  // Calling an empty std::function throws, so a missing clock is replaced here. The steady clock
  // never jumps with the system time, which keeps deadlines meaningful.
  if (!clock_)
    clock_ = [] {
      using namespace std::chrono;
      return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    };
}

void StartSteps::Add(std::string name, Step step, Company company) {
  steps_.push_back({std::move(name), std::move(step), company});
}

StartSteps::Result StartSteps::Run(double untilMs, std::string& error, bool* ranInFrame) {
  // A failed step is never tried again: later calls repeat the stored reason.
  if (failed_) {
    error = failure_;
    return Result::Failed;
  }
  const bool mayWait = untilMs == kNoLimit;
  bool ran = ranInFrame && *ranInFrame;
  while (next_ < steps_.size()) {
    if (clock_() >= untilMs) return Result::Again;
    Named& s = steps_[next_];
    // With frames, an Alone step that follows another returns Again unrun, and next_ still points
    // at it for the next frame.
    if (!mayWait && ran && s.company == Company::Alone) return Result::Again;
    ran = true;
    if (ranInFrame) *ranInFrame = true;
    switch (s.step(mayWait, error)) {
      case Result::Done:
        ++next_;
        if (ended_) ended_(s.name);
        break;
      case Result::Again:
        // A step that waits on something keeps on asking only where it may not wait.
        if (!mayWait) return Result::Again;
        // Leaves next_ alone, so the loop calls the same step again straight away.
        break;
      case Result::Failed:
        failed_ = true;
        failure_ = error;
        return Result::Failed;
    }
  }
  return Result::Done;
}

}  // namespace desktop
