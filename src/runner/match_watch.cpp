#include "runner/match_watch.h"

#include "game_events.h"
#include "platform/world.h"

namespace runner {

MatchWatch::MatchWatch(pf::World& world) {
  pf::Events& e = world.events();
  heard_.push_back(e.Subscribe<game::MatchStarted>([this](const game::MatchStarted&) {
    started_ = true;
    ended_ = false;
  }));
  heard_.push_back(e.Subscribe<game::MatchEnded>([this](const game::MatchEnded&) { ended_ = true; }));
  heard_.push_back(e.Subscribe<game::Paused>([this](const game::Paused& p) { paused_ = p.on; }));
  // A scene left (the menus after a match, a restart from the pause) leaves no match behind.
  heard_.push_back(e.Subscribe<pf::SceneLeaving>([this](const pf::SceneLeaving&) { started_ = ended_ = paused_ = false; }));
}

}  // namespace runner
