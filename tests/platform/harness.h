// Shared set-up of the engine-layer tests: a world stepped on the virtual clock,
// a journal of hook calls and a probe component that writes to it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/physics.h"
#include "platform/world.h"

namespace pftest {

// What happened, in order: "label.hook" lines.
struct Journal {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  int IndexOf(std::string_view line) const {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
  }
  int LastIndexOf(std::string_view line) const {
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
      if (lines[static_cast<size_t>(i)] == line) return i;
    return -1;
  }
  int Count(std::string_view line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  // Index of the first line that ends with ".suffix".
  int FirstWithSuffix(std::string_view suffix) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].size() >= suffix.size() && lines[i].compare(lines[i].size() - suffix.size(), suffix.size(), suffix) == 0)
        return static_cast<int>(i);
    return -1;
  }
  int LastWithSuffix(std::string_view suffix) const {
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
      const std::string& l = lines[static_cast<size_t>(i)];
      if (l.size() >= suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0) return i;
    }
    return -1;
  }
  void Clear() { lines.clear(); }
};

// A behaviour that notes each hook in a journal as "label.hook" and can run a
// test's code in any of them. Named handlers: Ping(), Add(int), Say(string).
class Probe : public pf::Component {
  PF_COMPONENT(Probe)
 public:
  PF_CLONABLE(Probe)
  // The journal comes with the constructor: outside a scene build, creation
  // hooks run inside AddComponent.
  explicit Probe(Journal* j = nullptr) : journal(j) {}
  Journal* journal = nullptr;
  std::string label;
  int pings = 0;
  int sum = 0;
  std::vector<std::string> said;
  int triggerEnters = 0;
  std::vector<std::string> triggerOthers;

  std::function<void(Probe&)> onCreate, onEnable, onFirstFrame, onFrame, onAfterFrame, onDisable, onDestroy;

  const pf::HandlerTable* Handlers() const override { return &Table(); }
  static const pf::HandlerTable& Table() {
    static const pf::HandlerTable table = [] {
      pf::HandlerTable t;
      t.Add("Ping", &Probe::Ping);
      t.Add("Add", &Probe::Add);
      t.Add("Say", &Probe::Say);
      return t;
    }();
    return table;
  }
  void Ping() {
    ++pings;
    Note("Ping");
  }
  void Add(int n) {
    sum += n;
    Note("Add" + std::to_string(n));
  }
  void Say(std::string s) { said.push_back(std::move(s)); }

  void OnCreate() override { Hook("create", onCreate); }
  void OnEnable() override { Hook("enable", onEnable); }
  void OnFirstFrame() override { Hook("first", onFirstFrame); }
  void OnFrame() override { Hook("frame", onFrame); }
  void OnAfterFrame() override { Hook("after", onAfterFrame); }
  void OnDisable() override { Hook("disable", onDisable); }
  void OnDestroy() override { Hook("destroy", onDestroy); }
  void OnTriggerEnter(pf::Collider& other) override {
    ++triggerEnters;
    triggerOthers.push_back(other.object().name());
    Note("trigger");
  }

  void Note(const std::string& what) {
    if (journal) journal->Add(Label() + "." + what);
  }
  std::string Label() const { return label.empty() ? object().name() : label; }

 private:
  void Hook(const char* name, const std::function<void(Probe&)>& fn) {
    Note(name);
    if (fn) fn(*this);
  }
};

// Adds an object with a probe that writes to `journal`.
inline Probe& AddProbe(pf::World& w, Journal& journal, std::string name, pf::Object* parent = nullptr) {
  pf::Object& o = w.CreateObject(std::move(name), parent);
  return o.AddComponent<Probe>(&journal);
}

// Every event of the world's trace, as JSON.
struct TraceLog {
  std::vector<pf::Trace::Fields> events;
  explicit TraceLog(pf::World& w) {
    w.trace().SetObserver([this](const pf::Trace::Fields& f) { events.push_back(f); });
  }
  std::vector<pf::Trace::Fields> OfKind(std::string_view kind) const {
    std::vector<pf::Trace::Fields> out;
    for (auto& e : events)
      if (e["kind"] == kind) out.push_back(e);
    return out;
  }
  // Log lines (warnings and infos) whose message contains `part`.
  int LogCount(std::string_view part) const {
    int n = 0;
    for (auto& e : events)
      if (e["kind"] == "log" && e["message"].get<std::string>().find(part) != std::string::npos) ++n;
    return n;
  }
};

// Steps `frames` frames of `dt` real seconds each.
inline void Step(pf::World& w, int frames, double dt = 0.1) {
  for (int i = 0; i < frames; ++i) w.Frame(dt);
}

// A world with one empty scene loaded ("Test"); tests build their objects after that.
inline void LoadEmptyScene(pf::World& w) {
  w.AddScene({"Test", [](pf::World&) {}});
  w.LoadSceneNow(0);
}

}  // namespace pftest
