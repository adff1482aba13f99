// The league's verification: one versus match played again from its replay, as an upload is
// checked (the figure behind "a match verified in under 30 ms of one core"), recorded at the
// window's 60 frames a second and at the headless tests' 50.
#include <benchmark/benchmark.h>

#include <string>

#include "content/pack.h"
#include "league/verify.h"
#include "runner/build.h"

namespace {

std::string Replay(uint64_t seed, const char* step, int framesPerSecond) {
  const int64_t frames = 120LL * framesPerSecond;
  std::string r = std::string("# dialbrawl replay 1 build ") + runner::kGameVersion + "\nseed " + std::to_string(seed) +
                  "\nscene 1\ndev off\nprofile memory\npack " + content::BuiltInPack()->hash + "\n";
  r += std::string("f0 store set GameLevel int 5\nf1 step ") + step + "\n";
  for (int64_t f = 4 * framesPerSecond; f < frames; f += framesPerSecond * 3 / 4) r += "f" + std::to_string(f) + " tap TapArea\n";
  return r + "f" + std::to_string(frames) + " end\n";
}

void BM_VerifyMatch(benchmark::State& state) {
  const int fps = static_cast<int>(state.range(0));
  const std::string replay = Replay(7, fps == 60 ? "0.016666666666666666" : "0.02", fps);
  int64_t frames = 0;
  for (auto _ : state) {
    const league::Verification v = league::Verify(replay);
    if (v.verdict != league::Verdict::Played) {
      state.SkipWithError(v.error.c_str());
      return;
    }
    frames = v.outcome.frames;
  }
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_VerifyMatch)->Arg(60)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
