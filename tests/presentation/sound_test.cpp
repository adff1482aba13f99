// The sound cues: one live controller, the pools, and the order of a match's sounds.
#include "fighters/player.h"
#include "match/game_manager.h"
#include "presentation/sound_controller.h"
#include "support/game_harness.h"

using gametest::Game;

TEST(Sound, APoolNeverPlaysItsLastClip) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  SoundController& s = *SoundController::Instance;
  pf::AudioSource& src = *g.world.FindObjectOfType<Korvane::Player>()->audioSource;
  std::set<std::string> played;
  // With a roughly even draw among three clips, 200 plays make it practically impossible to miss
  // one. The set can then be compared exactly, and a play of the pool's last clip would show up as
  // an extra name.
  for (int i = 0; i < 200; ++i) {
    s.PlayHitSound(src);
    played.insert(src.clip->name);
  }
  EXPECT_EQ(played, (std::set<std::string>{"Punch1", "Punch2", "Punch3"}));
  // Leaving out the last entry of a one-clip pool would leave nothing to choose from, so that
  // single clip must still play.
  s.Hit.resize(1);
  s.PlayDamageSound(src, 3);
  EXPECT_EQ(src.clip->name, "Hit1");
}

TEST(Sound, ALossWithoutACrowdSourceStillThuds) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  SoundController::Instance->Crowd = nullptr;
  size_t before = g.Find("sound").size();  // the menus' music has started by now
  SoundController::Instance->OnGameOver();
  auto sounds = g.Find("sound");
  // Cuts away the sounds counted before the call, which leaves what OnGameOver itself added.
  sounds.erase(sounds.begin(), sounds.begin() + static_cast<std::ptrdiff_t>(before));
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["source"], "falling");
}

TEST(Sound, ReloadsKeepOneLiveControllerAndItsSources) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  SoundController* first = SoundController::Instance.Get();
  // The scene is loaded once by index and once by name, and the controller must be the same object
  // after both.
  g.world.LoadScene(0);
  g.Run(0.05);
  g.world.LoadScene("Multiplayer");
  g.Run(0.05);
  EXPECT_EQ(SoundController::Instance.Get(), first);
  // An equal pointer alone would not show that the controller still works, so a sound is played
  // through it after the reloads.
  SoundController::Instance->PlayMatchStart();
  EXPECT_EQ(g.Find("sound").back()["clip"], "Bell");
}

TEST(Sound, TheBellRingsTwoSecondsIntoTheMatchAndTheAmbienceAFrameLater) {
  Game g("Main", gametest::Returning);
  g.Run(0.05);
  g.Click("main");
  double tap = g.clock();
  g.Run(2.2);
  auto sounds = g.Find("sound");
  // A sound that never plays leaves -1 here, which puts the differences below far outside their
  // tolerance.
  double bell = -1, ambience = -1;
  for (const auto& e : sounds) {
    if (e["clip"] == "Bell") bell = e["t"];
    if (e["clip"] == "Ambience") {
      ambience = e["t"];
      EXPECT_EQ(e["loop"], true);
    }
  }
  EXPECT_NEAR(bell - tap, 2.0, 1.0 / 60 + 1e-6);
  EXPECT_NEAR(ambience - bell, 1.0 / 60, 1e-6);
}
