// MatchWatch: whether a match is being played, for the hosts' pacing and the screen's wake lock,
// heard from the game's events: from a match's start to its end, less the pause.
#pragma once

#include <vector>

#include "platform/events.h"

namespace pf {
class World;
}

namespace runner {

class MatchWatch {
 public:
  explicit MatchWatch(pf::World& world);

  // A match is on and not paused: the player is watching the fight.
  bool InMatch() const { return started_ && !ended_ && !paused_; }
  bool Paused() const { return paused_; }

 private:
  bool started_ = false, ended_ = false, paused_ = false;
  std::vector<pf::Subscription> heard_;
};

}  // namespace runner
