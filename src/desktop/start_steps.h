// Start-up as a list of named steps run in order, so a host that must give the page back to
// its browser can run a few of them a frame instead of all of them in one long call.
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace desktop {

class StartSteps {
 public:
  enum class Result { Done, Again, Failed };
  // `mayWait`: the step may wait for what it needs (the run is not cut into frames); else a
  // step that would wait (on the driver's compiler) says Again and is asked the next time.
  using Step = std::function<Result(bool mayWait, std::string& error)>;
  // Milliseconds from any fixed point.
  using Clock = std::function<double()>;
  static constexpr double kNoLimit = std::numeric_limits<double>::infinity();

  // The steady clock unless a test gives its own.
  explicit StartSteps(Clock clock = {});

  // A step that takes most of a frame's budget on its own can ask to be `alone`: where the run
  // is cut into frames, it waits for a frame in which no step ran before it.
  enum class Company { Shared, Alone };
  void Add(std::string name, Step step, Company company = Company::Shared);
  // Told each step's name as it ends (the start-up's profile).
  void OnEnded(std::function<void(const std::string&)> ended) { ended_ = std::move(ended); }

  // Runs the steps left, in order, while the clock is before `untilMs` (a step under way is
  // never cut short). Done once none is left; Again when time ran out or a step asked to be
  // run again; Failed, with why in `error`, when one failed (it stays failed). With kNoLimit
  // every step runs and may wait. `ranInFrame` says whether steps of another list ran earlier
  // in the same frame, and is set once one of these has.
  Result Run(double untilMs, std::string& error, bool* ranInFrame = nullptr);
  double Now() const { return clock_(); }
  bool done() const { return next_ >= steps_.size() && !failed_; }

 private:
  struct Named {
    std::string name;
    Step step;
    Company company;
  };
  Clock clock_;
  std::vector<Named> steps_;
  size_t next_ = 0;
  bool failed_ = false;
  std::string failure_;
  std::function<void(const std::string&)> ended_;
};

}  // namespace desktop
