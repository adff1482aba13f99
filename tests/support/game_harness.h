// A whole game in a test: the real scenes on the virtual clock, with every
// trace event kept so a test can check what the player would have seen.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"
#include "platform/world.h"
#include "scenes/scenes.h"

namespace gametest {

class Game {
 public:
  static constexpr double kStep = 1.0 / 60.0;

  // `setup` runs before the scene's creation hooks (store the profile there).
  explicit Game(std::string_view scene = "Main", std::function<void(pf::World&)> setup = {}, uint64_t seed = 1,
                scenes::Flags flags = {})
      : world(seed) {
    world.trace().SetObserver([this](const pf::Trace::Fields& e) { events.push_back(e); });
    scenes::Register(world, flags);
    if (setup) setup(world);
    world.LoadSceneNow(*world.SceneIndex(scene));
  }

  pf::World world;
  std::vector<pf::Trace::Fields> events;

  double clock() const { return world.time().unscaledTime; }
  void Frame() { world.Frame(kStep); }
  void Run(double seconds) {
    auto frames = static_cast<long>(std::lround(seconds / kStep));
    for (long i = 0; i < frames; ++i) Frame();
  }
  // Steps until `done` holds; false if it never did within `maxSeconds`.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds) {
    auto frames = static_cast<long>(std::lround(maxSeconds / kStep));
    for (long i = 0; i < frames; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  pf::Object* Obj(std::string_view name) const { return world.FindByName(name, true); }
  template <class T>
  T* Get(std::string_view name) const {
    pf::Object* o = Obj(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  std::string TextOf(std::string_view name) const {
    auto* t = Get<pf::Text>(name);
    return t ? t->text() : std::string("<no text " + std::string(name) + ">");
  }
  bool Active(std::string_view name) const {
    pf::Object* o = Obj(name);
    return o && o->activeInHierarchy();
  }
  // A tap on the button of that object, as the runner's click does.
  bool Click(std::string_view name) {
    auto* b = Get<pf::Button>(name);
    return b && b->Click();
  }

  // Events of one kind whose field `key` equals `value` (any value when key is empty).
  std::vector<pf::Trace::Fields> Find(std::string_view kind, std::string_view key = {},
                                      const pf::Trace::Fields& value = {}) const {
    std::vector<pf::Trace::Fields> out;
    for (const auto& e : events)
      if (e["kind"] == kind && (key.empty() || (e.contains(key) && e[std::string(key)] == value))) out.push_back(e);
    return out;
  }
  // Clock of the first analytics event with that name, or -1.
  double AnalyticsAt(std::string_view name) const {
    for (const auto& e : events)
      if (e["kind"] == "analytics" && e["name"] == name) return e["t"].get<double>();
    return -1;
  }

  pf::Store& store() { return world.store(); }
};

// A profile that skips the first-run panels.
inline void Returning(pf::World& w) {
  w.store().SetInt("IsNameEntered", 99);
  w.store().SetInt("IsFirstCharacterSelected", 99);
  w.store().SetString("UserName", "Tester");
}

}  // namespace gametest
