// MatchAnalytics: the analytics events that say a match began and ended, written as the game's
// own events tell it so ("Start Pressed" on MatchStarted, "Match Ended" on MatchEnded). It sits
// on the director's object, after everything built before it has subscribed: the match's other
// watchers (the end panel's review) are told first, as when the director wrote these itself.
#pragma once

#include <vector>

#include "platform/events.h"
#include "platform/scene.h"

namespace Korvane {

class MatchAnalytics : public pf::Component {
  PF_COMPONENT(MatchAnalytics)
 public:
  void OnCreate() override;

 private:
  std::vector<pf::Subscription> heard_;
};

}  // namespace Korvane
