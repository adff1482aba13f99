// Headless game speed: building the menu's scene, one frame of the main scene during a match,
// and a whole self-playing versus match. The game must run far faster than real time so
// tests, scripts and simulations of many matches stay cheap.
#include <benchmark/benchmark.h>

#include <memory>

#include "match/game_manager.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "scenes/scenes.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

std::unique_ptr<pf::World> MatchInProgress() {
  auto w = std::make_unique<pf::World>(1);
  scenes::Register(*w);
  w->store().SetInt("IsNameEntered", 99);
  w->store().SetInt("IsFirstCharacterSelected", 99);
  w->LoadSceneNow(0);
  for (int i = 0; i < 30; ++i) w->Frame(kStep);
  w->FindByName("main", true)->GetComponent<pf::Button>()->Click();
  for (int i = 0; i < 300; ++i) w->Frame(kStep);  // the turns are under way
  return w;
}

// The scene a player's start-up builds in one piece (the page's longest start step but the GL
// context). The bodies and sounds are made once a process, before the first iteration.
void BM_MenuSceneBuild(benchmark::State& state) {
  pf::World w(1);
  scenes::Register(w);
  w.LoadSceneNow(0);
  for (auto _ : state) w.LoadSceneNow(0);
}
BENCHMARK(BM_MenuSceneBuild)->Unit(benchmark::kMillisecond);

void BM_MainSceneMatchFrame(benchmark::State& state) {
  auto w = MatchInProgress();
  pf::Button* tap = w->FindByName("TapArea", true)->GetComponent<pf::Button>();
  pf::Object* end = w->FindByName("gameEnd", true);
  int frames = 0;
  for (auto _ : state) {
    w->Frame(kStep);
    // Tap now and then, like a player; restart the match when it ends.
    if (++frames % 90 == 0) tap->Click();
    if (end->activeSelf()) {
      state.PauseTiming();
      w = MatchInProgress();
      tap = w->FindByName("TapArea", true)->GetComponent<pf::Button>();
      end = w->FindByName("gameEnd", true);
      state.ResumeTiming();
    }
  }
  state.counters["realtime_x"] =
      benchmark::Counter(kStep * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainSceneMatchFrame)->Unit(benchmark::kMicrosecond);

void BM_WholeVersusMatch(benchmark::State& state) {
  double gameSeconds = 0;
  for (auto _ : state) {
    Korvane::GameManager::counter = 5;
    pf::World w(static_cast<uint64_t>(state.iterations()) + 1);
    scenes::Register(w);
    w.store().SetInt("IsNameEntered", 99);
    w.LoadSceneNow(1);
    pf::Object* end = w.FindByName("gameEnd", true);
    long frames = 0;
    while (!end->activeSelf() && frames < 60 * 900) {
      w.Frame(kStep);
      ++frames;
    }
    gameSeconds += static_cast<double>(frames) * kStep;
  }
  state.counters["realtime_x"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["match_s"] = gameSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeVersusMatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
