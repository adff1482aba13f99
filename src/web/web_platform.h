// What the shared front-end asks of the browser: the profile kept in IndexedDB
// and the services as a web page offers them.
#pragma once

#include <memory>
#include <string>

#include "platform/services.h"
#include "platform/store.h"

namespace pf {
class World;
}

namespace desktop {
class Overlays;
}

namespace web {

// The profile read from IndexedDB before the game started; an unreadable one
// was copied to a database of its own and a fresh profile begun (the log says so).
bool OpenProfile(pf::World& world, std::string& error);

// Ads and the rating prompt as the desktop's overlays; analytics to the console
// and the trace; reachability from navigator.onLine; the store page in a new tab.
// Also sends a hidden tab to the settings panel and answers the page's test hooks.
void InstallServices(pf::World& world, desktop::Overlays& overlays, std::string storeUrl);

// The browser's services one by one (InstallServices uses these).
std::unique_ptr<pf::Analytics> MakeConsoleAnalytics(pf::World& world);
std::unique_ptr<pf::Reachability> MakeOnlineReachability(pf::World& world);
std::unique_ptr<pf::WebOpener> MakeTabOpener(pf::World& world);

}  // namespace web
