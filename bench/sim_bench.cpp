// Simulator speed: one simulated main-scene match on one core, scene build
// and menus included, at the game's own 60 frames a second; and the built-in
// content pack read and checked as --pack and --check-pack do it.
#include <benchmark/benchmark.h>

#include "app/pack_check.h"
#include "sim/career.h"

namespace {

// A career of `matches` main-scene matches; the time is per match.
void BM_SimulatedMatch(benchmark::State& state) {
  sim::CareerConfig config;
  config.archetype = sim::DefaultArchetypes()[1];
  config.policy.versusShare = 0;
  // The policy the benchmark has always timed, so its figures stay comparable across builds.
  config.policy.buy = sim::Buy::Cheapest;
  config.matches = static_cast<int>(state.range(0));
  int player = 0;
  double gameSeconds = 0, matches = 0;
  for (auto _ : state) {
    std::vector<sim::MatchRecord> records = sim::RunCareer(config, player++);
    for (const sim::MatchRecord& r : records) gameSeconds += r.matchSeconds;
    matches += static_cast<double>(records.size());
  }
  // Seconds of one core per match (shown in ms).
  state.counters["per_match"] = benchmark::Counter(matches, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["fight_s"] = gameSeconds / matches;
}
// The first match of a career also builds the scene, shows the first-run panels and looks through the roster.
BENCHMARK(BM_SimulatedMatch)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The built-in pack as a designer's file would be: parsed, checked against the schema and the
// rules a schema cannot say, and read.
void BM_LoadAndCheckBuiltInPack(benchmark::State& state) {
  const std::string text(content::BuiltInPackText());
  for (auto _ : state) {
    app::PackCheck check = app::CheckPack(text);
    if (!check.pack) state.SkipWithError("the built-in pack has problems");
    benchmark::DoNotOptimize(check.pack);
  }
}
BENCHMARK(BM_LoadAndCheckBuiltInPack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
