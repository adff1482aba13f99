// Events: the game's typed signals to whatever watches it (sounds, rumble, the hosts' pacing,
// the coaches, the balance lab). One plain struct per event; a watcher subscribes to the types
// it wants and is told at once, in the order the events were emitted.
//
//   struct HitLanded { int damage; };
//   pf::Subscription hits = world.events().Subscribe<HitLanded>([](const HitLanded& e) { ... });
//   world.events().Emit(HitLanded{12});  // every live subscriber of HitLanded, now
//
// A Subscription ends when it is destroyed or reset: a component keeps its own and so goes with
// its scene; a host keeps one as long as it runs. Emitting allocates nothing; subscribing does.
// A subscriber may subscribe or unsubscribe (itself or others) while it is being told: the
// newcomer hears from the next event on, the one that left hears nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pf {

class Events;

// The engine's own event: the scene is about to be unloaded for another (or built again).
struct SceneLeaving {
  int from;  // build index of the scene being left; -1 before the first
};

class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& o) noexcept { *this = std::move(o); }
  Subscription& operator=(Subscription&& o) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  void Reset();
  explicit operator bool() const { return id_ != 0 && !bus_.expired(); }

 private:
  friend class Events;
  Subscription(std::weak_ptr<Events*> bus, size_t channel, uint64_t id) : bus_(std::move(bus)), channel_(channel), id_(id) {}
  std::weak_ptr<Events*> bus_;  // expires with the bus, so a subscription may outlive it
  size_t channel_ = 0;
  uint64_t id_ = 0;
};

class Events {
 public:
  Events() : self_(std::make_shared<Events*>(this)) {}
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;

  template <class E>
  [[nodiscard]] Subscription Subscribe(std::function<void(const E&)> fn) {
    Channel& c = ChannelOf(Type<E>());
    const uint64_t id = nextId_++;
    c.slots.push_back({id, [fn = std::move(fn)](const void* e) { fn(*static_cast<const E*>(e)); }});
    return Subscription(self_, Type<E>(), id);
  }

  template <class E>
  void Emit(const E& e) {
    const size_t type = Type<E>();
    if (type >= channels_.size()) return;  // nobody has ever listened
    Dispatch(type, &e);
  }

  // Live subscribers of one event type.
  template <class E>
  size_t Subscribers() const {
    const size_t type = Type<E>();
    if (type >= channels_.size()) return 0;
    size_t n = 0;
    for (const Slot& s : channels_[type].slots) n += s.id != 0;
    return n;
  }

 private:
  friend class Subscription;
  struct Slot {
    uint64_t id;  // 0 once unsubscribed
    std::function<void(const void*)> fn;
  };
  struct Channel {
    std::vector<Slot> slots;
    int dispatching = 0;  // nested emits of this type under way
    bool holes = false;   // slots left by unsubscribing during a dispatch, removed after it
  };

  // One small index per event type, handed out on first use.
  static size_t NextType();
  template <class E>
  static size_t Type() {
    static const size_t index = NextType();
    return index;
  }
  Channel& ChannelOf(size_t type) {
    if (type >= channels_.size()) channels_.resize(type + 1);
    return channels_[type];
  }
  void Dispatch(size_t type, const void* e);
  void Unsubscribe(size_t channel, uint64_t id);

  std::vector<Channel> channels_;
  uint64_t nextId_ = 1;
  std::shared_ptr<Events*> self_;
};

}  // namespace pf
