// The trace, the log, input edges and the local services.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "harness.h"
#include "platform/input.h"
#include "platform/ui.h"

using pftest::Step;

namespace {
// Drives a bare pf::World and checks what its trace, log, input and services report. The trace
// tests set a string stream as sink, run frames or log lines, then hand the text to Parse, which
// reads one JSON object per line. It uses ordered_json so that the order of keys survives for
// checking, and a line that is not valid JSON makes parse throw, which fails the test. The other
// tests listen through callbacks or a pftest::TraceLog, and step the world by hand because several
// answers arrive only on a later frame.
std::vector<nlohmann::ordered_json> Parse(const std::string& text) {
  std::vector<nlohmann::ordered_json> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(nlohmann::ordered_json::parse(line));
  return out;
}
}  // namespace

TEST(Trace, LinesAreJsonWithTimeFrameAndKindFirst) {
  pf::World w;
  std::ostringstream out;
  // The sink goes in before the scene loads, so the scene's own line, at frame 0, is the first of
  // the three.
  w.trace().SetSink(&out);
  pftest::LoadEmptyScene(w);
  Step(w, 1, 1.0 / 60.0);
  w.log().Info("hello");
  // The keys are given as b then a on purpose: a container that sorts its keys would turn them
  // round and fail the last check.
  w.trace().Emit("custom", {{"b", 2}, {"a", "x"}});
  auto lines = Parse(out.str());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["kind"], "scene");
  EXPECT_EQ(lines[0]["frame"], 0);
  const auto& log = lines[1];
  std::vector<std::string> keys;
  for (auto it = log.begin(); it != log.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"t", "frame", "kind", "level", "message"}));
  EXPECT_EQ(log["message"], "hello");
  EXPECT_EQ(log["level"], "info");
  // One step of 1/60 s is 0.0166666..., which becomes 0.016667 at six decimals.
  EXPECT_DOUBLE_EQ(log["t"].get<double>(), 0.016667) << "rounded to the microsecond";
  EXPECT_EQ(log["frame"], 1);
  keys.clear();
  for (auto it = lines[2].begin(); it != lines[2].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"t", "frame", "kind", "b", "a"})) << "fields keep their order";
}

TEST(Trace, TheClockIsTheRunnersNotTheScaledGameTime) {
  pf::World w;
  std::ostringstream out;
  w.trace().SetSink(&out);
  // With the scale at zero game time stands still, yet ten steps of 0.1 must still bring the
  // trace's clock to 1.0.
  w.time().timeScale = 0;
  Step(w, 10, 0.1);
  w.log().Info("x");
  auto lines = Parse(out.str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0]["t"].get<double>(), 1.0);
}

TEST(Trace, TextThatIsNotUtf8IsWrittenAsValidJson) {
  pf::World w;
  std::ostringstream out;
  w.trace().SetSink(&out);
  pftest::LoadEmptyScene(w);
  auto& t = w.CreateObject("Label").AddComponent<pf::Text>();
  // The bytes ff and fe never occur in UTF-8. The space after them also ends the hex escape; a hex
  // digit there would be read as part of it.
  t.SetText("bad \xff\xfe bytes");
  // The length of 6 keeps the zero byte and what follows it; without it the string would end after
  // "nul".
  w.store().SetString("k", std::string("nul\0in", 6));
  auto lines = Parse(out.str());
  ASSERT_EQ(lines.size(), 3u);
  // Only the readable start is compared, which leaves open what stands in for the bad bytes. That
  // the line parsed at all is the main check.
  EXPECT_NE(lines[1]["value"].get<std::string>().find("bad "), std::string::npos);
  EXPECT_EQ(lines[2]["value"].get<std::string>(), std::string("nul\0in", 6));
}

TEST(Trace, OffUnlessASinkOrAnObserverIsThere) {
  pf::World w;
  EXPECT_FALSE(w.trace().wanted());
  std::ostringstream out;
  w.trace().SetSink(&out);
  EXPECT_TRUE(w.trace().on());
  // Muting outranks a sink that is still set. The line logged meanwhile is dropped, not held back,
  // since the stream is still empty after Unmute.
  w.trace().Mute();
  EXPECT_FALSE(w.trace().wanted());
  w.log().Info("muted");
  w.trace().Unmute();
  EXPECT_TRUE(out.str().empty());
  w.trace().SetSink(nullptr);
  int seen = 0;
  w.trace().SetObserver([&](const pf::Trace::Fields&) { ++seen; });
  EXPECT_TRUE(w.trace().wanted());
  w.log().Warning("observed");
  EXPECT_EQ(seen, 1);
}

// The balance lab's simulated player reads the screen while a test watches the same world.
TEST(Trace, AWatcherAndTheObserverBothSeeEveryLineUntilTheWatcherLeaves) {
  pf::World w;
  std::vector<std::string> observed, watched;
  w.trace().SetObserver([&](const pf::Trace::Fields& f) { observed.push_back(f["message"]); });
  const int id = w.trace().AddWatcher([&](const pf::Trace::Fields& f) { watched.push_back(f["message"]); });
  w.log().Info("one");
  w.trace().Mute();
  w.log().Info("muted");
  w.trace().Unmute();
  w.log().Info("two");
  w.trace().RemoveWatcher(id);
  w.log().Info("three");
  EXPECT_EQ(observed, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(watched, (std::vector<std::string>{"one", "two"}));
  // With the observer gone and no sink set, only the new watcher can keep the trace wanted, so
  // removing it must turn that off.
  w.trace().SetObserver(nullptr);
  const int again = w.trace().AddWatcher([](const pf::Trace::Fields&) {});
  EXPECT_TRUE(w.trace().wanted());
  w.trace().RemoveWatcher(again);
  EXPECT_FALSE(w.trace().wanted());
}

TEST(Log, EchoesEveryLineWithItsLevel) {
  pf::World w;
  std::vector<std::pair<pf::Log::Level, std::string>> echoed;
  // The message comes as a string_view, so it is copied to outlast the callback.
  w.log().SetEcho([&](pf::Log::Level l, std::string_view m) { echoed.emplace_back(l, std::string(m)); });
  w.log().Info("a");
  w.log().Warning("b");
  ASSERT_EQ(echoed.size(), 2u);
  EXPECT_EQ(echoed[0].first, pf::Log::Level::Info);
  EXPECT_EQ(echoed[1].first, pf::Log::Level::Warning);
  EXPECT_EQ(echoed[1].second, "b");
}

TEST(Input, KeyEdgesLastOneFrame) {
  pf::World w;
  bool downInFrame = false;
  // The phase runs inside Frame after frameCount has gone up: the first call sees 1, so the press
  // falls in the second Frame and the release in the fourth.
  w.SetInputPhase([&](pf::World& world) {
    if (world.time().frameCount == 2) world.input().Press(pf::Key::Space);
    if (world.time().frameCount == 4) world.input().Release(pf::Key::Space);
    downInFrame = world.input().GetKeyDown(pf::Key::Space);
  });
  w.Frame(0.1);
  EXPECT_FALSE(downInFrame);
  w.Frame(0.1);
  EXPECT_TRUE(downInFrame);
  EXPECT_TRUE(w.input().GetKey(pf::Key::Space));
  w.Frame(0.1);
  EXPECT_FALSE(w.input().GetKeyDown(pf::Key::Space));
  EXPECT_TRUE(w.input().GetKey(pf::Key::Space));
  w.Frame(0.1);
  EXPECT_TRUE(w.input().GetKeyUp(pf::Key::Space));
  EXPECT_FALSE(w.input().GetKey(pf::Key::Space));
}

TEST(Input, KeyNamesRoundTrip) {
  // Relies on the keys being numbered from 0 to Count without gaps.
  for (int k = 0; k < static_cast<int>(pf::Key::Count); ++k) {
    auto key = static_cast<pf::Key>(k);
    auto parsed = pf::ParseKey(pf::KeyName(key));
    ASSERT_TRUE(parsed) << pf::KeyName(key);
    EXPECT_EQ(*parsed, key);
  }
  EXPECT_EQ(pf::ParseKey("q"), pf::Key::Q);
  EXPECT_FALSE(pf::ParseKey("F13"));
  EXPECT_FALSE(pf::ParseKey(""));
}

TEST(Services, RewardedAdAnswersOnALaterFrame) {
  pf::World w;
  pftest::TraceLog log(w);
  std::vector<std::pair<bool, int64_t>> answers;
  auto ask = [&] {
    // Each answer is stored with the frame it came on, so the test can tell a late answer from an
    // immediate one.
    w.services().ads->ShowRewarded([&](bool completed, std::string) {
      answers.emplace_back(completed, w.time().frameCount);
    });
  };
  ask();
  EXPECT_TRUE(answers.empty());
  w.Frame(0.1);
  pf::SetLocalRewardedOutcome(*w.services().ads, pf::RewardedOutcome::Skip);
  ask();
  // The second request is still waiting here, yet it answers as skipped on frame 2: a request
  // keeps the outcome that was set when it was made. The third, made under None, gets no answer in
  // the three frames that follow, though it still has its ad line.
  pf::SetLocalRewardedOutcome(*w.services().ads, pf::RewardedOutcome::None);
  ask();
  Step(w, 3);
  EXPECT_EQ(answers, (std::vector<std::pair<bool, int64_t>>{{true, 1}, {false, 2}}));
  EXPECT_EQ(log.OfKind("ad").size(), 3u);
}

TEST(Services, ReachabilityAnswersListenersStillThere) {
  pf::World w;
  std::vector<std::string> heard;
  auto& r = *w.services().reachability;
  int a = r.AddListener([&](bool online) { heard.push_back(std::string("a:") + (online ? "on" : "off")); });
  int b = r.AddListener([&](bool online) { heard.push_back(std::string("b:") + (online ? "on" : "off")); });
  EXPECT_NE(a, b);
  r.Check();
  // Removed between the check and the frame that delivers its answer, so b must hear nothing, not
  // even the check made while it was listening.
  r.RemoveListener(b);
  w.Frame(0.1);
  pf::SetLocalOnline(r, false);
  r.Check();
  w.Frame(0.1);
  EXPECT_EQ(heard, (std::vector<std::string>{"a:on", "a:off"}));
}

TEST(Services, AnalyticsRatingAndWebAreTraced) {
  pf::World w;
  pftest::TraceLog log(w);
  w.services().analytics->Progression(1, "Level No: 1");
  w.services().analytics->Design("Settings pressed");
  w.services().rating->ForceShow();
  w.services().web->Open("https://example.com/a?b=c");
  auto an = log.OfKind("analytics");
  ASSERT_EQ(an.size(), 2u);
  EXPECT_EQ(an[0]["event"], "progression");
  EXPECT_EQ(an[0]["status"], 1);
  EXPECT_EQ(an[0]["name"], "Level No: 1");
  EXPECT_EQ(an[1]["event"], "design");
  EXPECT_EQ(log.OfKind("rating").size(), 1u);
  auto url = log.OfKind("url");
  ASSERT_EQ(url.size(), 1u);
  EXPECT_EQ(url[0]["value"], "https://example.com/a?b=c");
}
