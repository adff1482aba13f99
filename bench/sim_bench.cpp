// Simulator speed: one simulated main-scene match on one core, scene build
// and menus included, at the game's own 60 frames a second.
#include <benchmark/benchmark.h>

#include "sim/career.h"

namespace {

// A career of `matches` main-scene matches; the time is per match.
void BM_SimulatedMatch(benchmark::State& state) {
  sim::CareerConfig config;
  config.archetype = sim::DefaultArchetypes()[1];
  config.policy.versusShare = 0;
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

}  // namespace

BENCHMARK_MAIN();
