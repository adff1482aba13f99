// The desktop's ad and rating overlays, and the analytics file lines.
#include "desktop/overlays.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop/desktop_services.h"
#include "platform/world.h"

namespace {

// A point 10 units in from the close rectangle's left and top edges. The tests tap here to close
// an ad, and to show that a notice ignores the same spot.
float CloseX() { return desktop::OverlayCloseRect().x + 10; }
float CloseY() { return desktop::OverlayCloseRect().y + 10; }

TEST(Overlays, ARewardedVideoCompletesOnlyWhenClosedAfterItsEnd) {
  struct Case {
    float watched;
    bool completed;
  };
  // The cases straddle the five-second mark: 4.9 is still unfinished, while 5.0 exactly already
  // counts as watched to the end.
  for (Case c : {Case{0, false}, Case{4.9f, false}, Case{5.0f, true}, Case{12, true}}) {
    desktop::Overlays o;
    int calls = 0;
    // Starts as the opposite of the expected answer, so a callback that passes the wrong value, or
    // never runs, fails the check below.
    bool result = !c.completed;
    o.ShowRewarded([&](bool done) {
      ++calls;
      result = done;
    });
    o.Advance(c.watched);
    EXPECT_TRUE(o.Tap(360, 640));  // a tap anywhere else is taken and does nothing
    // Holds for the 5 and 12 second cases too: reaching the end does not answer the request,
    // closing does.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(o.Tap(CloseX(), CloseY()));
    EXPECT_EQ(calls, 1) << c.watched;
    EXPECT_EQ(result, c.completed) << c.watched;
    EXPECT_FALSE(o.active());
    EXPECT_FALSE(o.Tap(CloseX(), CloseY()));  // nothing shown: taps go to the game
  }
}

TEST(Overlays, RequestsQueueAndShowOneAtATime) {
  desktop::Overlays o;
  int first = 0, second = 0;
  o.ShowRewarded([&](bool) { ++first; });
  o.ShowInterstitial();
  o.ShowRewarded([&](bool) { ++second; });
  EXPECT_EQ(o.kind(), desktop::Overlays::Kind::Rewarded);
  // Back closes the front ad as the corner does: its callback runs once and the next request in
  // the queue is up at once, with no frame in between.
  o.Back();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(o.kind(), desktop::Overlays::Kind::Interstitial);
  o.Tap(CloseX(), CloseY());
  EXPECT_EQ(o.kind(), desktop::Overlays::Kind::Rewarded);
  // The second video is now showing, but its callback waits for its own close.
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(o.Items().empty());
}

TEST(Overlays, ANoticeShowsItsWordsUntilItsOkButton) {
  desktop::Overlays o;
  o.ShowNotice("kept as profile.db.unreadable-1");
  bool shown = false;
  for (const render::DrawItem& d : o.Items()) shown = shown || d.text == "kept as profile.db.unreadable-1";
  EXPECT_TRUE(shown);
  EXPECT_TRUE(o.Tap(CloseX(), CloseY()));  // no close corner: only OK closes it
  EXPECT_TRUE(o.active());
  const pf::UIRect::Rect ok = desktop::NoticeOkRect();
  EXPECT_TRUE(o.Tap(ok.x + ok.w / 2, ok.y + ok.h / 2));
  EXPECT_FALSE(o.active());
  o.ShowNotice("again");
  o.Back();
  EXPECT_FALSE(o.active());
}

TEST(Overlays, TheRatingDialogStoresTheChoiceAndOpensTheStoreOnRate) {
  struct Case {
    int button;
    int firstShow;
    bool opened;
  };
  // Button 0 opens the store page and leaves FirstShow at 1, button 1 leaves it at 1 and opens
  // nothing, button 2 stores 2.
  for (Case c : {Case{0, 1, true}, Case{1, 1, false}, Case{2, 2, false}}) {
    pf::World world;
    world.store().SetBackend(pf::MakeMemoryStore());
    desktop::Overlays o;
    std::vector<std::string> urls;
    struct Web : pf::WebOpener {
      explicit Web(pf::World& w) : WebOpener(w) {}
      std::vector<std::string>* seen = nullptr;
      void DoOpen(std::string_view url) override { seen->emplace_back(url); }
    };
    auto web = std::make_unique<Web>(world);
    // Set before the move below, which hands the opener to the world; afterwards the test sees
    // opened addresses only through urls.
    web->seen = &urls;
    world.services().web = std::move(web);
    auto rating = desktop::MakeDesktopRating(world, o, "https://store.example/dialbrawl");
    rating->ForceShow();
    // Showing the dialog already stores 1, before a button is tapped.
    EXPECT_EQ(world.store().GetInt("FirstShow"), 1);
    pf::UIRect::Rect r = desktop::RatingButtonRect(c.button);
    EXPECT_TRUE(o.Tap(r.x + 5, r.y + 5));
    EXPECT_FALSE(o.active());
    EXPECT_EQ(world.store().GetInt("FirstShow"), c.firstShow) << c.button;
    EXPECT_EQ(urls.size(), c.opened ? 1u : 0u) << c.button;
  }
}

TEST(Overlays, TheRewardedAnswerReachesTheGameOnALaterFrame) {
  pf::World world;
  desktop::Overlays o;
  auto ads = desktop::MakeDesktopAds(world, o);
  int calls = 0;
  bool completed = true;
  std::string advertiser;
  ads->ShowRewarded([&](bool c, std::string a) {
    ++calls;
    completed = c;
    advertiser = std::move(a);
  });
  // Closed with no time advanced, so the answer must be false; completed starts true to make that
  // visible.
  o.Tap(CloseX(), CloseY());
  EXPECT_EQ(calls, 0);
  // The tap only queues the answer; it must have arrived, once, by the end of two frames.
  world.Frame(1.0 / 60);
  world.Frame(1.0 / 60);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(completed);
  EXPECT_EQ(advertiser, "desktop");
}

TEST(Analytics, EachEventIsOneJsonLine) {
  auto progression = nlohmann::json::parse(desktop::AnalyticsLine(1700000000.25, 2, "progression", "Player Won"));
  EXPECT_EQ(progression["event"], "progression");
  EXPECT_EQ(progression["status"], "complete");
  EXPECT_EQ(progression["name"], "Player Won");
  EXPECT_DOUBLE_EQ(progression["time"].get<double>(), 1700000000.25);
  // A status of -1 leaves the field out, and the quotes and line break in the name must survive
  // escaping and parsing.
  auto design = nlohmann::json::parse(desktop::AnalyticsLine(1, -1, "design", "Settings \"pressed\"\n"));
  EXPECT_FALSE(design.contains("status"));
  EXPECT_EQ(design["name"], "Settings \"pressed\"\n");
  // The returned text has no line break, not even at its end.
  EXPECT_EQ(desktop::AnalyticsLine(1, 0, "progression", "Match Ended").find('\n'), std::string::npos);
}

}  // namespace
