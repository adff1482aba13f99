// Whole numbers read from outside text, and the owning handle of a coroutine.
#include <gtest/gtest.h>

#include <string>

#include "platform/coroutine.h"
#include "platform/parse.h"

namespace {

TEST(ParseInt, TakesOnlyAWholeDecimalIntWithin32Bits) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // Both ends are probed one apart: 2147483647 is taken and 2147483648 refused. The smallest int
  // is written as -2147483647 - 1 because 2147483648 does not fit an int before the minus is
  // applied.
  const Case cases[] = {
      {"0", true, 0},           {"42", true, 42},         {"-7", true, -7},
      {"+7", true, 7},          {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
      {"", false, 0},           {"12x", false, 0},        {"1.5", false, 0},
      {"1e3", false, 0},        {"0x10", false, 0},       {"5 ", false, 0},
      {"-", false, 0},
  };
  for (const Case& c : cases) {
    // No case expects 123, so a failed parse that wrote anything, even 0, would show.
    int out = 123;
    EXPECT_EQ(pf::ParseInt(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.value : 123) << c.text << ": a failed parse leaves the int as it was";
  }
}

// The view ends after the 3 while the buffer goes on, so a parser that ran to the terminating NUL
// would give 123456.
TEST(ParseInt, ReadsOnlyTheViewItIsGiven) {
  std::string text = "123456";
  int out = 0;
  ASSERT_TRUE(pf::ParseInt(std::string_view(text).substr(0, 3), out));
  EXPECT_EQ(out, 123);
}

// A coroutine that counts its frames alive.
struct Counted {
  struct promise_type {
    Counted get_return_object() {
      return Counted{pf::OwnedCoroutine<promise_type>(pf::coro::coroutine_handle<promise_type>::from_promise(*this))};
    }
    // The call itself runs none of the body, so alive stays 0 until the first resume.
    pf::coro::suspend_always initial_suspend() noexcept { return {}; }
    // Stopping at the end leaves the frame to its owner; a coroutine that ran past this point
    // would free itself, and the owner would then free it again.
    pf::coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
  pf::OwnedCoroutine<promise_type> owned;
};

struct Alive {
  int* count;
  explicit Alive(int* c) : count(c) { ++*count; }
  ~Alive() { --*count; }
};

// The guard lives in the coroutine's frame and the body stays parked at the co_await, so
// destroying the frame is what brings the count down.
Counted Frame(int* alive) {
  Alive guard(alive);
  co_await pf::coro::suspend_always{};
}

TEST(OwnedCoroutine, FreesItsFrameOnceWhateverBecomesOfIt) {
  int alive = 0;
  {
    Counted a = Frame(&alive);
    a.owned.Get().resume();  // the guard is made on the first step
    Counted b = Frame(&alive);
    b.owned.Get().resume();
    ASSERT_EQ(alive, 2);
    a.owned = std::move(b.owned);  // a's own frame goes; b's now belongs to a
    EXPECT_EQ(alive, 1);
    EXPECT_FALSE(b.owned);
    Counted c = std::move(a);
    EXPECT_FALSE(a.owned);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);

  Counted d = Frame(&alive);
  d.owned.Get().resume();
  auto handle = d.owned.Release();  // handed on: the new owner frees it
  EXPECT_FALSE(d.owned);
  EXPECT_EQ(alive, 1);
  handle.destroy();
  EXPECT_EQ(alive, 0);
}

}  // namespace
