// The typed event stream: every live subscriber hears each event once, in emission order;
// subscriptions end with their holder, also while an event is being told.
#include "platform/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/world.h"

namespace {

struct Hit {
  int damage;
};
struct Ended {
  bool won;
};

TEST(Events, SubscribersHearTheirOwnTypeInEmissionOrder) {
  pf::Events bus;
  std::vector<std::string> heard;
  pf::Subscription a = bus.Subscribe<Hit>([&](const Hit& h) { heard.push_back("a hit " + std::to_string(h.damage)); });
  pf::Subscription b = bus.Subscribe<Ended>([&](const Ended& e) { heard.push_back(e.won ? "b won" : "b lost"); });
  pf::Subscription c = bus.Subscribe<Hit>([&](const Hit& h) { heard.push_back("c hit " + std::to_string(h.damage)); });
  bus.Emit(Hit{12});
  bus.Emit(Ended{true});
  bus.Emit(Hit{3});
  EXPECT_EQ(heard, (std::vector<std::string>{"a hit 12", "c hit 12", "b won", "a hit 3", "c hit 3"}));
  EXPECT_EQ(bus.Subscribers<Hit>(), 2u);
}

TEST(Events, ASubscriptionEndsWithItsHolderOrOnReset) {
  pf::Events bus;
  int heard = 0;
  {
    pf::Subscription s = bus.Subscribe<Hit>([&](const Hit&) { ++heard; });
    bus.Emit(Hit{1});
    pf::Subscription moved = std::move(s);  // the move carries it; the husk ends nothing
    s.Reset();
    bus.Emit(Hit{1});
  }
  bus.Emit(Hit{1});
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(bus.Subscribers<Hit>(), 0u);
  bus.Emit(Ended{false});  // a type nobody ever listened to
}

TEST(Events, LeavingAndJoiningWhileAnEventIsToldIsSafe) {
  pf::Events bus;
  std::vector<std::string> heard;
  pf::Subscription second, late;
  pf::Subscription first = bus.Subscribe<Hit>([&](const Hit&) {
    heard.push_back("first");
    second.Reset();  // the next one in line leaves before its turn
    if (!late) late = bus.Subscribe<Hit>([&](const Hit&) { heard.push_back("late"); });
    first.Reset();   // and the one being told leaves too
  });
  second = bus.Subscribe<Hit>([&](const Hit&) { heard.push_back("second"); });
  bus.Emit(Hit{1});
  bus.Emit(Hit{2});
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "late"}));
  EXPECT_EQ(bus.Subscribers<Hit>(), 1u);
}

TEST(Events, ASubscriptionMayOutliveItsBus) {
  pf::Subscription s;
  {
    pf::World world;
    s = world.events().Subscribe<Hit>([](const Hit&) {});
    EXPECT_TRUE(s);
  }
  EXPECT_FALSE(s);
  s.Reset();
}

}  // namespace
