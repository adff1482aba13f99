// The trace: what the player and the services would observe, as JSON lines.
// Each event carries "t" (the runner's clock in seconds), "frame" and "kind".
// Costs one branch when no sink is attached.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace pf {

class Trace {
 public:
  using Fields = nlohmann::ordered_json;

  bool on() const { return out_ != nullptr && muted_ == 0; }
  void SetSink(std::ostream* out) { out_ = out; }
  void SetClock(double seconds, int64_t frame) {
    seconds_ = seconds;
    frame_ = frame;
  }

  // Content set up while a scene is being built is not something the player watches happen.
  void Mute() { ++muted_; }
  void Unmute() { --muted_; }

  // A 32-bit float as the shortest decimal that reads back as the same float,
  // so a fill of 8/9 reads 0.8888889 and not the double 0.8888888955116272.
  static double Float(float value);

  // fields must be a JSON object; its members follow t, frame and kind in order.
  void Emit(std::string_view kind, const Fields& fields);
  // The same for fields made for this event alone (the usual braced list): their values move into the line.
  void Emit(std::string_view kind, Fields&& fields);

  // Optional observer of every event, used by tests.
  void SetObserver(std::function<void(const Fields&)> observer) { observer_ = std::move(observer); }
  // Readers of the screen as a player reads it (the balance lab's simulated player), told every
  // line after the observer, in the order they were added; they live beside a test's observer.
  int AddWatcher(std::function<void(const Fields&)> watcher);
  void RemoveWatcher(int id);
  bool observed() const { return (static_cast<bool>(observer_) || !watchers_.empty()) && muted_ == 0; }
  bool wanted() const { return on() || observed(); }

 private:
  std::ostream* out_ = nullptr;
  std::function<void(const Fields&)> observer_;
  std::vector<std::pair<int, std::function<void(const Fields&)>>> watchers_;
  int nextWatcher_ = 1;
  double seconds_ = 0;
  int64_t frame_ = 0;
  int muted_ = 0;
};

}  // namespace pf
