#include "platform/events.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace pf {

Subscription& Subscription::operator=(Subscription&& o) noexcept {
  if (this == &o) return *this;
  Reset();
  bus_ = std::move(o.bus_);
  channel_ = o.channel_;
  id_ = std::exchange(o.id_, 0);
  return *this;
}

void Subscription::Reset() {
  if (id_ == 0) return;
  if (auto bus = bus_.lock()) (*bus)->Unsubscribe(channel_, id_);
  id_ = 0;
  bus_.reset();
}

size_t Events::NextType() {
  // Several worlds (the balance lab's) share the indices; only the first use of a type counts.
  static std::atomic<size_t> next{0};
  return next++;
}

void Events::Dispatch(size_t type, const void* e) {
  assert(type < channels_.size());
  // By index, and only over the subscribers there were when the event came: a subscriber may
  // subscribe (the vectors may grow) or leave while it is told.
  const size_t n = channels_[type].slots.size();
  ++channels_[type].dispatching;
  for (size_t i = 0; i < n; ++i) {
    Slot& s = channels_[type].slots[i];
    if (s.id != 0) s.fn(e);
  }
  Channel& c = channels_[type];
  assert(c.dispatching > 0);
  if (--c.dispatching == 0 && c.holes) {
    c.slots.erase(std::remove_if(c.slots.begin(), c.slots.end(), [](const Slot& s) { return s.id == 0; }), c.slots.end());
    c.holes = false;
  }
}

void Events::Unsubscribe(size_t channel, uint64_t id) {
  // A live subscription's channel was made when it subscribed, and its slot is only let go here.
  assert(channel < channels_.size() && id != 0);
  if (channel >= channels_.size()) return;
  Channel& c = channels_[channel];
  for (size_t i = 0; i < c.slots.size(); ++i) {
    if (c.slots[i].id != id) continue;
    if (c.dispatching > 0) {
      // Its function may be the one running: keep it until the dispatch is over.
      c.slots[i].id = 0;
      c.holes = true;
    } else {
      c.slots.erase(c.slots.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return;
  }
  assert(false && "a subscription ended that its bus no longer held");
}

}  // namespace pf
