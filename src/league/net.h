// The league over the network for the native game: each request on a thread of its own, its
// answer taken by the game on a later frame, so no frame waits for the league.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace pf {
class World;
}  // namespace pf

namespace league {

// Seconds a request to the league may take to connect, and then to answer. The search waits
// 5 to 19 s of its own; what has not come by then is not waited for.
inline constexpr int kConnectSeconds = 5;
inline constexpr int kAnswerSeconds = 10;

// Sets the world's league once its profile is open: `given` (from --league; "none" forgets
// the stored one) is stored under kLeagueAddressKey, then the stored address, if any and if the
// address rule allows it, becomes the world's league. No address: nothing changes. Returns
// false with `why` for a given address the rule refuses.
// `headless`: the run's clock is not the wall's (see pf::League::TakeOpponent).
bool AttachLeague(pf::World& world, const std::string& given, bool headless, std::string& why);

}  // namespace league
