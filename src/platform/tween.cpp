/*
 * Turns parameter tables into tweens and plays them on their targets' local position or scale. The
 * move and punch calls only queue a record through Add; the target is first read and changed in
 * Step, which also drops finished records. Delayed calls are passed to the world and never enter
 * this list, so Stop does not touch them.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"

namespace pf {

// The input is clamped but the result is not: easeOutBack and spring rise above 1 before settling
// there. The exponential curve would end at 1 - 1/1024, so its last value is forced to 1.
float Ease(std::string_view type, float t) {
  t = Clamp01(t);
  if (type == "linear") return t;
  if (type == "easeInQuad") return t * t;
  if (type == "easeOutQuad") return t * (2 - t);
  if (type == "easeInOutQuad") return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
  if (type == "easeInOutSine") return -(std::cos(kPi * t) - 1) / 2;
  if (type == "easeOutBack") {
    const float c1 = 1.70158f, c3 = c1 + 1;
    return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
  }
  if (type == "spring") {
    return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) * (1 + 1.2f * (1 - t));
  }
  // easeOutExpo, also for names this layer does not know
  return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
}

void Tweener::DelayedCall(Object& owner, float seconds, std::function<void()> fn) {
  world_.DelayedCall(owner, seconds, std::move(fn));
}

void Tweener::MoveBy(Object& target, const TweenArgs& args) { Add(Kind::Move, target, args, false); }
void Tweener::MoveTo(Object& target, const TweenArgs& args) { Add(Kind::Move, target, args, true); }
void Tweener::PunchScale(Object& target, const TweenArgs& args) { Add(Kind::Punch, target, args, false); }

void Tweener::Add(Kind kind, Object& target, const TweenArgs& args, bool moveTo) {
  Tween tw;
  tw.kind = kind;
  tw.target = Ref<Object>(target);
  tw.moveTo = moveTo;
  tw.ease = kind == Kind::Punch ? "linear" : "easeOutExpo";
  // Unknown names are skipped and a repeated one takes its last value. The time is kept at 0.0001
  // or more because Step divides by it.
  for (auto& [key, value] : args) {
    if (key == "x") tw.amount.x = value.AsFloat(), tw.has[0] = true;
    else if (key == "y") tw.amount.y = value.AsFloat(), tw.has[1] = true;
    else if (key == "z") tw.amount.z = value.AsFloat(), tw.has[2] = true;
    else if (key == "time") tw.duration = std::max(1e-4f, value.AsFloat());
    else if (key == "delay") tw.delay = value.AsFloat();
    else if (key == "easeType") tw.ease = value.AsString();
    else if (key == "loopType") {
      const std::string& l = value.AsString();
      tw.loop = l == "pingPong" ? Loop::PingPong : l == "loop" ? Loop::Loop : Loop::None;
    }
  }
  tweens_.push_back(std::move(tw));
}

void Tweener::Stop(Object& target) {
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.target.Get() == &target; }),
                tweens_.end());
}

void Tweener::Step(float dt) {
  for (size_t i = 0; i < tweens_.size(); ++i) {
    Tween& tw = tweens_[i];
    Object* o = tw.target.Get();
    if (!o || o->destroyed()) continue;
    float step = dt;
    if (tw.delay > 0) {
      tw.delay -= step;
      if (tw.delay > 0) continue;
      // The part of the frame past the delay still counts: with 0.01 left, a 0.03 frame advances
      // the tween by 0.02.
      step = -tw.delay;
      tw.delay = 0;
    }
    Transform& t = o->transform();
    if (!tw.started) {
      tw.started = true;
      // Read only once the delay is over, so a move starts from wherever the target is by then.
      tw.from = tw.kind == Kind::Move ? t.localPosition() : t.localScale();
      if (tw.kind == Kind::Move) {
        tw.to = tw.from;
        for (int a = 0; a < 3; ++a) {
          float* dst = a == 0 ? &tw.to.x : a == 1 ? &tw.to.y : &tw.to.z;
          float amt = a == 0 ? tw.amount.x : a == 1 ? tw.amount.y : tw.amount.z;
          if (!tw.has[a]) continue;
          *dst = tw.moveTo ? amt : *dst + amt;
        }
      }
    }
    tw.elapsed += step;
    float u = tw.elapsed / tw.duration;
    bool finished = false;
    float phase;
    if (tw.loop == Loop::None) {
      phase = std::min(u, 1.0f);
      finished = u >= 1;
    } else if (tw.loop == Loop::Loop) {
      phase = u - std::floor(u);
    } else {
      // A cycle runs from 0 to 2 with its second half backwards: u = 1.25 gives phase 0.75.
      float cycle = std::fmod(u, 2.0f);
      phase = cycle <= 1 ? cycle : 2 - cycle;
    }
    if (tw.kind == Kind::Move) {
      // Writes all three axes, so of two moves running on one target the one added later wins the
      // frame.
      t.SetLocalPosition(Lerp(tw.from, tw.to, Ease(tw.ease, phase)));
    } else {
      // Punch: a sine wobble that decays to nothing at the end.
      float wobble = phase >= 1 ? 0.0f : std::sin(phase * kPi * 4) * (1 - phase);
      t.SetLocalScale(tw.from + tw.amount * wobble);
    }
    // Only marks the record; the sweep after the loop removes it, so indices stay valid meanwhile.
    // Looping tweens never finish.
    if (finished) tw.target = nullptr;
  }
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.target; }), tweens_.end());
}

}  // namespace pf
