// The page's start-up makes each sound a slice at a time between its other work: what counts
// there is the longest slice of each sound (the task it lands in must stay short), beside the
// whole making's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "scenes/art.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_SoundInSlices(benchmark::State& state, const std::string& name) {
  std::vector<double> longest;
  int slices = 0;
  for (auto _ : state) {
    art::SoundMaking making(name, art::SoundMaking::Keep::Apart);
    double most = 0;
    // Time up after every slice, so each is timed on its own.
    for (bool done = false; !done;) {
      const auto start = Clock::now();
      done = making.Make([] { return true; });
      most = std::max(most, Micros(Clock::now() - start));
    }
    longest.push_back(most);
    slices = making.SlicesMade();
    benchmark::DoNotOptimize(making.Clip()->samples.data());
  }
  // The median making's longest slice: the longest of all runs is mostly the machine's other
  // work cutting in.
  std::nth_element(longest.begin(), longest.begin() + static_cast<ptrdiff_t>(longest.size() / 2), longest.end());
  state.counters["longestSliceUs"] = longest[longest.size() / 2];
  state.counters["slices"] = slices;
}

const int registered = [] {
  for (std::string_view name : art::SoundNames())
    benchmark::RegisterBenchmark(("BM_SoundInSlices/" + std::string(name)).c_str(), BM_SoundInSlices, std::string(name))
        ->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
