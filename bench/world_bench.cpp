// One frame of a scene of 1,000 objects, each with one component that runs a
// sequence and a timed call. The figure to watch is ns_per_component (docs/performance.md
// quotes it for the release build).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/world.h"

namespace {

constexpr int kObjects = 1000;
constexpr double kDt = 1.0 / 60.0;

class Spinner : public pf::Component {
  PF_COMPONENT(Spinner)
 public:
  double wait = 0;       // the sequence's wait between steps; 0: every frame
  float interval = 0;    // the timed call's interval
  int steps = 0, ticks = 0, frames = 0;

  const pf::HandlerTable* Handlers() const override {
    static const pf::HandlerTable table = [] {
      pf::HandlerTable t;
      t.Add("Tick", &Spinner::Tick);
      return t;
    }();
    return &table;
  }
  void Tick() { ++ticks; }
  void OnFirstFrame() override {
    StartSequence("spin", Spin());
    InvokeRepeating("Tick", interval, interval);
  }
  void OnFrame() override { ++frames; }

 private:
  pf::Sequence Spin() {
    for (;;) {
      ++steps;
      co_await pf::Wait(wait);
    }
  }
};

// `wait` and `interval` of 0 / one frame make every sequence and every timed
// call due in every frame: the busiest case.
void BuildScene(pf::World& w, double wait, float interval) {
  w.AddScene({"Bench", [wait, interval](pf::World& world) {
                for (int i = 0; i < kObjects; ++i) {
                  pf::Object& o = world.CreateObject("Spinner " + std::to_string(i));
                  auto& s = o.AddComponent<Spinner>();
                  s.wait = wait;
                  s.interval = interval;
                }
              }});
  w.LoadSceneNow(0);
  w.Frame(kDt);  // first-frame hooks start the sequences and timed calls
  w.Frame(kDt);
}

void Report(benchmark::State& state) {
  state.counters["ns_per_component"] =
      benchmark::Counter(kObjects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// Every sequence resumes and every timed call fires in every frame.
void BM_Frame1000_AllDue(benchmark::State& state) {
  pf::World w;
  BuildScene(w, 0, static_cast<float>(kDt));
  for (auto _ : state) w.Frame(kDt);
  Report(state);
  auto* s = w.FindObjectOfType<Spinner>();
  if (!s || s->steps < 2 || s->ticks < 2) state.SkipWithError("the sequences or timed calls did not run");
}
BENCHMARK(BM_Frame1000_AllDue);

// Sequences waiting 0.5 s and timed calls every 0.5 s: most frames only check them.
void BM_Frame1000_Waiting(benchmark::State& state) {
  pf::World w;
  BuildScene(w, 0.5, 0.5f);
  for (auto _ : state) w.Frame(kDt);
  Report(state);
}
BENCHMARK(BM_Frame1000_Waiting);

// One event told to its subscribers (a hit, say, heard by the coaches, the review and the
// buzz): what the game pays each time something happens. A match emits a handful a second, so
// this times a frame's share of the events against the frame itself (bench_game's
// BM_MainSceneMatchFrame).
struct Landed {
  int attacker;
  float damage;
  int attackId;
  bool blocked;
};
void BM_EventEmit(benchmark::State& state) {
  pf::Events bus;
  std::vector<pf::Subscription> subs;
  int heard = 0;
  for (int i = 0; i < state.range(0); ++i)
    subs.push_back(bus.Subscribe<Landed>([&heard](const Landed& l) { heard += l.blocked ? 0 : 1; }));
  for (auto _ : state) {
    bus.Emit(Landed{0, 12, 3, false});
    benchmark::DoNotOptimize(heard);
  }
}
BENCHMARK(BM_EventEmit)->Arg(1)->Arg(5)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
