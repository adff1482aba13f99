// The tweening layer: delayed callbacks and moves and punches configured by
// tables of named parameters, as content authors write them:
//   tweens.MoveBy(skull, {{"y", 8}, {"time", 3}, {"easeType", "easeInOutSine"}, {"loopType", "pingPong"}});
// Parameters: "x", "y", "z" (amount per axis), "time" (seconds), "delay",
// "easeType" (linear, easeInQuad, easeOutQuad, easeInOutQuad, easeInOutSine,
// easeOutBack, easeOutExpo, spring), "loopType" (none, loop, pingPong).
// Everything runs in game time; a tween belongs to its target object.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene.h"
#include "platform/value.h"

namespace pf {

class World;
using TweenArgs = std::vector<std::pair<std::string, Value>>;

float Ease(std::string_view type, float t);

class Tweener {
 public:
  explicit Tweener(World& world) : world_(world) {}

  // Runs `fn` once after `seconds`; skipped if `owner` is gone by then. Never cancelled.
  void DelayedCall(Object& owner, float seconds, std::function<void()> fn);
  // Moves the target's local position by (x, y, z).
  void MoveBy(Object& target, const TweenArgs& args);
  // Moves the target's local position to (x, y, z); missing axes stay.
  void MoveTo(Object& target, const TweenArgs& args);
  // A decaying wobble of the local scale by (x, y, z) that ends where it began.
  void PunchScale(Object& target, const TweenArgs& args);
  void Stop(Object& target);
  size_t running() const { return tweens_.size(); }

  void Step(float dt);

 private:
  enum class Kind { Move, Punch };
  enum class Loop { None, Loop, PingPong };
  struct Tween {
    Kind kind;
    Ref<Object> target;
    Vec3 from{}, to{};
    float duration = 1, delay = 0, elapsed = 0;
    std::string ease;
    Loop loop = Loop::None;
    bool started = false;
    bool moveTo = false;
    Vec3 amount{};
    bool has[3] = {false, false, false};
  };
  void Add(Kind kind, Object& target, const TweenArgs& args, bool moveTo);

  World& world_;
  std::vector<Tween> tweens_;
};

}  // namespace pf
