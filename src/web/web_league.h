// The page's league: the versus search asks it for a ghost, and the profile's queue of uploads
// is sent from it, with the browser's fetch; no frame waits for an answer.
#pragma once

#include <string>

namespace pf {
class World;
}  // namespace pf

namespace web {

// Sets the world's league once its profile is open: the page's ?league=URL (none forgets the
// stored one) is kept under the profile's league address, and the stored address, if the
// address rule allows it, becomes the world's league. No address: the simulated search, as
// always. False with `why` for an address the rule refuses (then no league is set).
bool AttachLeague(pf::World& world, std::string& why);

}  // namespace web
