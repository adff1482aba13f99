// A pack's balance bands: the figures a designer declares a short sweep must land in ("a novice
// wins the first stage-1 match 50-90 % of the time"), checked by `dialbrawl --check-pack FILE --balance`.
#pragma once

#include <iosfwd>
#include <string>

namespace sim {

// Plays the short sweep the pack's "balance" asks for, under that pack, and says each band's
// figure. 0 when every band holds, 1 when one is left, 2 when the pack declares no bands or a
// band names a figure the summary does not have. The pack is already known to be good.
int CheckBands(const std::string& packPath, std::ostream& out, std::ostream& err);

}  // namespace sim
