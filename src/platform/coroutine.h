// The coroutine types the game's routines are built on, and a handle that owns its coroutine.
#pragma once

#include <cassert>
#include <utility>

// The browser build's library has coroutines only under their experimental name.
#if __has_include(<coroutine>)
#include <coroutine>
namespace pf::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace pf::coro
#else
#include <experimental/coroutine>
namespace pf::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace pf::coro
#endif

namespace pf {

// A coroutine's frame, owned: freed when the owner goes, unless handed on with Release.
// Move-only, so one frame never has two owners that would both free it.
template <class Promise>
class OwnedCoroutine {
 public:
  using Handle = coro::coroutine_handle<Promise>;

  OwnedCoroutine() = default;
  explicit OwnedCoroutine(Handle h) : h_(h) {}
  OwnedCoroutine(OwnedCoroutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  OwnedCoroutine& operator=(OwnedCoroutine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  OwnedCoroutine(const OwnedCoroutine&) = delete;
  OwnedCoroutine& operator=(const OwnedCoroutine&) = delete;
  ~OwnedCoroutine() { Reset(); }

  explicit operator bool() const { return static_cast<bool>(h_); }
  Handle Get() const {
    assert(h_ && "a coroutine used after it was released or moved away");
    return h_;
  }
  Handle Release() { return std::exchange(h_, {}); }

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

}  // namespace pf
