// The window's services leave the trace the headless ones do: each call the game makes is
// traced once, by the platform layer, whichever front-end answers it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/desktop_services.h"
#include "desktop/overlays.h"
#include "platform/harness.h"
#include "platform/services.h"
#include "platform/world.h"

namespace {

// The services' trace lines after the game's calls to each of them.
std::vector<std::string> ServiceTrace(const std::function<void(pf::World&, desktop::Overlays&)>& install) {
  pf::World w;
  w.store().SetBackend(pf::MakeMemoryStore());
  desktop::Overlays overlays;
  install(w, overlays);
  pftest::TraceLog log(w);
  pf::Services& s = w.services();
  s.ads->ShowInterstitial();
  s.ads->ShowRewarded([](bool, std::string) {});
  s.analytics->Progression(1, "Level No: 1");
  s.analytics->Design("Settings pressed");
  s.rating->ForceShow();
  std::vector<std::string> lines;
  for (const pf::Trace::Fields& e : log.events) {
    const std::string kind = e.value("kind", "");
    if (kind == "ad" || kind == "analytics" || kind == "rating") lines.push_back(e.dump());
  }
  return lines;
}

TEST(ServicesTrace, TheWindowsServicesTraceEachCallOnceAsTheHeadlessOnesDo) {
  const std::vector<std::string> headless = ServiceTrace([](pf::World&, desktop::Overlays&) {});
  ASSERT_EQ(headless.size(), 5u);
  // The analytics file is left out: the trace is the same either way.
  EXPECT_EQ(ServiceTrace([](pf::World& w, desktop::Overlays& o) {
              w.services().ads = desktop::MakeDesktopAds(w, o);
              w.services().analytics = desktop::MakeFileAnalytics(w, "");
              w.services().rating = desktop::MakeDesktopRating(w, o, "https://store.example/dialbrawl");
            }),
            headless);
}

}  // namespace
