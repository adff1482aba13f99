// Sequences: game routines written as C++20 coroutines.
//
//   pf::Sequence GameManager::OnStartRound() {
//     co_await pf::Wait(1.5);      // game seconds
//     co_await pf::EndOfFrame();   // after every OnAfterFrame of this frame
//     co_await pf::NextFrame();    // the next frame's sequence pass
//   }
//
// A sequence belongs to the component that starts it (Component::StartSequence).
// Its first step runs at once; the world resumes it in later frames. It is
// stopped by name, all at once, or when its object is deactivated or destroyed,
// and it never resumes on a dead owner.
#pragma once

#include <cstdlib>

#include "platform/coroutine.h"

namespace pf {

struct WaitRequest {
  enum class Kind { None, Seconds, NextFrame, EndOfFrame };
  Kind kind = Kind::None;
  double seconds = 0;
};

class Sequence {
 public:
  struct promise_type {
    WaitRequest request;
    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::abort(); }
  };
  using Handle = OwnedCoroutine<promise_type>::Handle;

  Sequence() = default;

  Handle Release() { return h_.Release(); }

 private:
  explicit Sequence(Handle h) : h_(h) {}
  OwnedCoroutine<promise_type> h_;
};

namespace detail {
struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept { h.promise().request = request; }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resume once at least `seconds` of game time have passed; 0 means the next frame.
inline detail::WaitAwaiter Wait(double seconds) {
  if (seconds <= 0) return {{WaitRequest::Kind::NextFrame, 0}};
  return {{WaitRequest::Kind::Seconds, seconds}};
}
inline detail::WaitAwaiter NextFrame() { return {{WaitRequest::Kind::NextFrame, 0}}; }
inline detail::WaitAwaiter EndOfFrame() { return {{WaitRequest::Kind::EndOfFrame, 0}}; }

}  // namespace pf
