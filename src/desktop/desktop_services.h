// The services as the desktop offers them: ads and the rating prompt as
// overlays in the window, analytics as JSON lines in the player's data
// directory, the network check from the machine's interfaces, and the
// store page through the desktop's opener.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/overlays.h"
#include "platform/services.h"

namespace pf {
class World;
}

namespace runner {
class ReplayRecorder;
}

namespace desktop {

std::unique_ptr<pf::AdService> MakeDesktopAds(pf::World& world, Overlays& overlays);
// Appends to `path`; an empty path keeps events in the trace only.
std::unique_ptr<pf::Analytics> MakeFileAnalytics(pf::World& world, std::string path);
// `storeUrl` is what "rate" opens.
std::unique_ptr<pf::RatingPrompt> MakeDesktopRating(pf::World& world, Overlays& overlays, std::string storeUrl);
// Each answer that differs from the one before goes into `recorder` (if given) as a "net" line.
std::unique_ptr<pf::Reachability> MakeInterfaceReachability(pf::World& world, runner::ReplayRecorder* recorder = nullptr);
// The same over another way of asking whether the machine is online (the browser's own idea of it).
std::unique_ptr<pf::Reachability> MakeProbeReachability(pf::World& world, runner::ReplayRecorder* recorder,
                                                        std::function<bool()> probe);
std::unique_ptr<pf::WebOpener> MakeDesktopWeb(pf::World& world);

// One JSON line of an analytics event, as the file keeps it.
std::string AnalyticsLine(double unixSeconds, int status, std::string_view event, std::string_view name);

}  // namespace desktop
