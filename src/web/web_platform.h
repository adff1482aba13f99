// What the browser's host is made of: the profile kept in IndexedDB and the services
// as a web page offers them.
#pragma once

#include <memory>
#include <string>

#include "platform/services.h"
#include "platform/store.h"
#include "runner/profile.h"

namespace pf {
class World;
}

namespace desktop {
class Overlays;
}

namespace runner {
class ReplayRecorder;
}

namespace web {

// The profile read from IndexedDB before the game started; an unreadable one
// was copied to a database of its own and a fresh profile begun (the log says so, and
// `notice`, if given, receives the words for the player).
bool OpenProfile(pf::World& world, std::string& error, runner::ProfileNotice* notice = nullptr);
// Between frames: after a write the browser did not keep (and those sent after it, which it
// then did not make), the game goes on from what the profile holds, as it would have after
// the desktop's profile rolled the group back.
void ProfileBetweenFrames(pf::World& world);

// Ads and the rating prompt as the desktop's overlays; analytics to the console; reachability
// from navigator.onLine (its answers kept in `recorder`); the store page in a new tab. Also
// buzzes and keeps the screen awake as the game asks, and answers the page's test hooks.
void InstallServices(pf::World& world, desktop::Overlays& overlays, runner::ReplayRecorder& recorder, std::string storeUrl);
// The canvas is up: it is fitted to the page.
void PageShown();
// Lets the font fetch the faces of other scripts when wanted (web_fonts.cpp); before the font loads.
void StartFaces();

// The browser's services one by one (InstallServices uses these).
std::unique_ptr<pf::Analytics> MakeConsoleAnalytics(pf::World& world);
std::unique_ptr<pf::Reachability> MakeOnlineReachability(pf::World& world, runner::ReplayRecorder* recorder);
std::unique_ptr<pf::WebOpener> MakeTabOpener(pf::World& world);

}  // namespace web
