// A versus match the game kept for the league plays again, from a fresh profile, to exactly the
// end the game claims; a match left before its end is no upload.
#include <gtest/gtest.h>

#include <optional>

#include "league/client.h"
#include "league/verify.h"
#include "league/versus_record.h"
#include "platform/world.h"
#include "runner/profile.h"
#include "runner/replay.h"
#include "scenes/scenes.h"

namespace {

using nlohmann::json;

// A game that has played a while in the main scene (its clock, its random source, the sound
// kept across scenes), then goes to a versus match against a fielded ghost, at stronger levels
// than a fresh profile's. `leaveAfter` frames into the match it goes home instead.
std::optional<json> PlayVersus(int64_t leaveAfter = -1, bool dev = false) {
  std::optional<json> upload;
  pf::World world(99);
  scenes::Register(world, {dev});
  std::string error;
  EXPECT_TRUE(runner::OpenProfile(world, ":memory:", error)) << error;
  pf::Store& store = world.store();
  store.SetInt("IsNameEntered", 1);
  store.SetInt("IsFirstCharacterSelected", 1);
  store.SetString("UserName", "Ann");
  store.SetInt("PlayerHealthLevel", 3);
  store.SetInt("PlayerPowerLevel", 5);
  store.SetString(league::kGhostKey, json{{"player", "g1"}, {"name", "Bob"}, {"character", 1}, {"healthLevel", 2},
                                          {"powerLevel", 1}, {"closeness", {0, 0, 1, 2, 3, 4, 3, 2, 1, 0}}}
                                         .dump());
  runner::ReplayRecorder recorder;
  recorder.Start(99, 0, dev, false, "");
  league::VersusRecorder versus(world, [&](json u) { upload = std::move(u); });
  world.SetInputPhase([&](pf::World& w) { recorder.InputStep(w); });
  world.LoadSceneNow(0);
  const double dt = 1.0 / 60;
  auto frame = [&] {
    recorder.Step(world.time().frameCount + 1, dt);
    world.Frame(dt);
  };
  for (int i = 0; i < 437; ++i) frame();
  versus.Arm();
  world.LoadScene("Multiplayer");
  frame();
  EXPECT_EQ(versus.recording(), !dev);
  // Home again, no versus match can end: a while past where one would have is enough.
  const int64_t last = leaveAfter >= 0 ? leaveAfter + 12000 : league::kMaxMatchFrames;
  for (int64_t i = 0; i < last && !upload; ++i) {
    if (i == leaveAfter) world.LoadScene(0);
    frame();
  }
  return upload;
}

TEST(VersusRecord, TheLeaguePlaysTheMatchAgainToTheEndTheGameClaims) {
  const std::optional<json> upload = PlayVersus();
  ASSERT_TRUE(upload) << "the match ended and was kept";
  EXPECT_EQ((*upload)["opponent"], "g1");
  const std::string replay = (*upload)["replay"];
  EXPECT_NE(replay.find("f0 store set PlayerHealthLevel int 3\n"), std::string::npos) << replay.substr(0, 600);
  const league::Verification v = league::Verify(replay);
  ASSERT_EQ(v.verdict, league::Verdict::Played) << v.error;
  const json& claim = (*upload)["result"];
  EXPECT_EQ(claim["won"], v.outcome.won);
  EXPECT_EQ(claim["damageDealt"].get<double>(), v.outcome.damageDealt);
  EXPECT_EQ(claim["healthLeft"].get<double>(), v.outcome.healthLeft);
  EXPECT_EQ(claim["endHash"], v.outcome.endHash);
  EXPECT_GT(v.outcome.damageDealt, 0);
  EXPECT_EQ(v.outcome.healthLevel, 3);
  EXPECT_EQ(v.outcome.powerLevel, 5);
}

TEST(VersusRecord, AMatchLeftBeforeItsEndIsNoUpload) { EXPECT_FALSE(PlayVersus(600)); }

// The league plays a match without the developer aids, so one played with them would be refused.
TEST(VersusRecord, AMatchPlayedWithTheDeveloperAidsIsNoUpload) { EXPECT_FALSE(PlayVersus(-1, true)); }

}  // namespace
