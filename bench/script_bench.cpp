// Long scripts: a headless run of 60 s driven by a script of many lines. Each
// frame takes only the lines now due, so the run grows with the script's length,
// not with its length times the frames.
#include <benchmark/benchmark.h>

#include <string>

#include "app/runner.h"
#include "app/script.h"

namespace {

// `lines` key presses and releases spread evenly over the first 60 s.
app::ParsedScript KeyScript(int64_t lines) {
  std::string text;
  text.reserve(static_cast<size_t>(lines) * 24);
  for (int64_t i = 0; i < lines; ++i) {
    text += std::to_string(60.0 * static_cast<double>(i) / static_cast<double>(lines));
    text += i % 2 == 0 ? " key down Space\n" : " key up Space\n";
  }
  return app::ParseScript(text);
}

void BM_ScriptedRun60s(benchmark::State& state) {
  const app::ParsedScript script = KeyScript(state.range(0));
  app::RunOptions options;
  options.seconds = 60;
  for (auto _ : state) {
    std::string error;
    if (app::RunHeadless(options, script, nullptr, error) != 0) state.SkipWithError(error.c_str());
  }
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScriptedRun60s)->Arg(0)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The cursor alone: every line handed out over 3,600 frames of 1/60 s.
void BM_ScriptCursor(benchmark::State& state) {
  const app::ParsedScript script = KeyScript(state.range(0));
  for (auto _ : state) {
    app::ScriptCursor cursor(script);
    int64_t taken = 0;
    for (int frame = 1; frame <= 3600; ++frame)
      while (cursor.NextDue(frame / 60.0)) ++taken;
    benchmark::DoNotOptimize(taken);
  }
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScriptCursor)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
