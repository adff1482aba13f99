/*
 * Subscribes to the match's start and end events at creation and turns them into analytics
 * progression entries, with status 1 for the start and 0 for the end.
 */
#include "match/match_analytics.h"

#include "game_events.h"
#include "platform/services.h"
#include "platform/world.h"

namespace Korvane {

void MatchAnalytics::OnCreate() {
  pf::Events& events = world().events();
  heard_.push_back(events.Subscribe<game::MatchStarted>(
      [this](const game::MatchStarted&) { world().services().analytics->Progression(1, "Start Pressed"); }));
  heard_.push_back(events.Subscribe<game::MatchEnded>(
      [this](const game::MatchEnded&) { world().services().analytics->Progression(0, "Match Ended"); }));
}

}  // namespace Korvane
