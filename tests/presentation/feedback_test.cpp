// The sounds around the fight: each action the player takes is answered once,
// on its own source, and the music follows the menus and the match.
#include <string>
#include <vector>

#include "fighters/character.h"
#include "match/game_manager.h"
#include "platform/services.h"
#include "presentation/feedback.h"
#include "roster/player_selection.h"
#include "roster/skin_item.h"
#include "support/game_harness.h"
#include "ui/experience.h"
#include "ui/ui_manager.h"

using gametest::Game;

namespace {

// Plays the game through gametest::Game and checks which sounds it makes, and when. Clips picks
// the traced sound lines of one source and returns their clip names in order; presses, outcomes,
// cues and music each have a source of their own, so a test can look at one without the others.
// The lists run from the start of the game, so later checks expect them to grow or compare against
// an earlier size. Profile prepares the stored cash and special attacks a test starts with, and
// after an action the tests run some frames before they look at its effects.
std::vector<std::string> Clips(const Game& g, const char* source) {
  std::vector<std::string> out;
  for (const auto& e : g.Find("sound", "source", source)) out.push_back(e["clip"]);
  return out;
}

std::function<void(pf::World&)> Profile(int cash, int attacks = 0) {
  // Captures by value because the function is called after Profile has returned. Returning runs
  // first, so the amounts set here win over any it stores.
  return [=](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("GameCash", cash);
    w.store().SetInt("SpecialAttacksCount", attacks);
  };
}

}  // namespace

TEST(Feedback, EachPurchaseAndRewardIsAnsweredOnceWithItsOwnSound) {
  struct Case {
    const char* what;
    int cash;
    pf::RewardedOutcome video;
    const char* button;
    std::vector<std::string> outcome;  // what the outcome source plays
  };
  // The cash cases use None, under which a video never answers, so their sound can come only from
  // the payment. The video cases start with no cash, which leaves the video as the only way to the
  // reward.
  const Case cases[] = {
      {"health paid in cash", 100, pf::RewardedOutcome::None, "healthButton", {"Coins"}},
      {"a shield paid in cash", 250, pf::RewardedOutcome::None, "shieldButton", {"Coins"}},
      {"health for a watched video", 0, pf::RewardedOutcome::Complete, "healthButton", {"Reward"}},
      {"a video closed early grants nothing", 0, pf::RewardedOutcome::Skip, "powerButton", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g("Main", Profile(c.cash));
    pf::SetLocalRewardedOutcome(*g.world.services().ads, c.video);
    g.Run(0.1);
    ASSERT_TRUE(g.Click(c.button));
    // A video answers on a later frame, so the outcome cannot be checked straight after the click.
    g.Run(0.5);
    EXPECT_EQ(Clips(g, "OutcomeSounds"), c.outcome);
    // The press is heard in every case, even where the outcome source stays silent.
    EXPECT_EQ(Clips(g, "PressSounds"), std::vector<std::string>{"Click"});
  }
}

TEST(Feedback, ButtonsClickButThePunchTapDoesNot) {
  Game g("Main", gametest::Returning);
  g.Run(0.1);
  ASSERT_TRUE(g.Click("SettingsButton"));
  ASSERT_TRUE(g.Click("ResumeButton"));
  EXPECT_EQ(Clips(g, "PressSounds").size(), 2u);
  // Click must report success here: the tap is taken, and the count still stays at 2.
  ASSERT_TRUE(g.Click("TapArea"));
  EXPECT_EQ(Clips(g, "PressSounds").size(), 2u);
  // The roster's buttons are made when it first opens, and click as well.
  ASSERT_TRUE(g.Click("CharactersButton"));
  g.Run(0.5);
  auto* selection = g.world.FindObjectOfType<Korvane::PlayerSelection>();
  ASSERT_NE(selection, nullptr);
  ASSERT_FALSE(selection->items.empty());
  // Counted after the roster has opened, so the click on its opening button is not taken for the
  // item's.
  size_t before = Clips(g, "PressSounds").size();
  ASSERT_TRUE(selection->items[1]->object().GetComponent<pf::Button>()->Click());
  EXPECT_EQ(Clips(g, "PressSounds").size(), before + 1);
}

TEST(Feedback, ALevelUpPlaysItsFanfareButTheFirstLevelDoesNot) {
  Game g("Main", gametest::Returning);
  g.Run(0.1);
  EXPECT_TRUE(Clips(g, "OutcomeSounds").empty()) << "a new profile's level 1 is no level-up";
  Experience::GainExp(g.world, 10);
  g.Frame();
  EXPECT_EQ(Clips(g, "OutcomeSounds"), std::vector<std::string>{"LevelUp"});
  // One more point stays within the level just reached, so the list must keep its single LevelUp.
  Experience::GainExp(g.world, 1);
  g.Frame();
  EXPECT_EQ(Clips(g, "OutcomeSounds").size(), 1u) << "experience without a new level stays quiet";
}

TEST(Feedback, TheMagicPunchLaunchSounds) {
  // One special attack in stock and no cash: the launch must use up the stock, from 1 to 0.
  Game g("Main", Profile(0, 1));
  g.Run(0.1);
  ASSERT_TRUE(g.Click("main"));
  ASSERT_TRUE(g.RunUntil([&] { return Korvane::GameManager::Instance->Input; }, 5));
  ASSERT_TRUE(g.Click("InGameAttack"));
  g.Run(0.1);
  EXPECT_EQ(g.store().GetInt("SpecialAttacksCount"), 0);
  EXPECT_EQ(Clips(g, "CueSounds"), std::vector<std::string>{"MagicLaunch"});
}

TEST(Feedback, TheVersusCountdownTicksEachSecondAndTheLastOneDifferently) {
  // The counter is static and keeps its value from one game to the next, so it is set before the
  // scene is built.
  Korvane::GameManager::counter = 5;
  Game g("Multiplayer", gametest::Returning);
  g.Run(11);
  auto ticks = Clips(g, "CueSounds");
  ASSERT_GE(ticks.size(), 5u);
  // Only the first five are compared, as this source plays other cues too, such as MagicLaunch.
  // Counting from 5 gives four plain ticks and then the last one.
  EXPECT_EQ(std::vector<std::string>(ticks.begin(), ticks.begin() + 5),
            (std::vector<std::string>{"Tick", "Tick", "Tick", "Tick", "TickLast"}));
  // Each tick comes with the number it goes with.
  auto cues = g.Find("sound", "source", "CueSounds");
  auto shown = g.Find("text", "object", "CountDonwText");
  ASSERT_GE(shown.size(), 5u);
  // The number and its tick may fall one frame apart, 1/60 s. The extra 1e-6 covers the trace's
  // rounding of both times to the microsecond.
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(cues[i]["t"].get<double>(), shown[i]["t"].get<double>(), 1.0 / 60 + 1e-6);
}

TEST(Feedback, TheRosterSoundsItsBuyAndPickAndTheHudPortraitFollowsAtOnce) {
  Game g("Main", [](pf::World& w) {
    Profile(5000)(w);
    w.store().SetInt("SelectedPlayer", 0);
  });
  g.Run(0.1);
  auto& gm = *Korvane::GameManager::Instance;
  auto* portrait = g.Get<pf::Image>("pIcon");
  ASSERT_TRUE(g.Click("CharactersButton"));
  g.Run(0.1);
  auto* selection = g.world.FindObjectOfType<Korvane::PlayerSelection>();
  ASSERT_NE(selection, nullptr);
  // Clicking a fighter not yet owned only shows it; buying is a separate step.
  selection->OnSkinClick(2);
  g.Run(0.5);
  selection->OnBuyButtonClick();
  g.Frame();
  // Buying also selects the fighter, as the next check shows, but must not add a RosterSelect on
  // top.
  EXPECT_EQ(Clips(g, "OutcomeSounds"), std::vector<std::string>{"RosterBuy"});
  EXPECT_EQ(gm.SelectedPlayer(), 2);
  EXPECT_EQ(portrait->sprite, gm.getIcon(gm.player->levelBodies[2]->name())) << "the portrait changes before the next match";
  // Fighter 0 is already owned, so the click alone selects it.
  selection->OnSkinClick(0);
  g.Run(0.5);
  EXPECT_EQ(gm.SelectedPlayer(), 0);
  EXPECT_EQ(Clips(g, "OutcomeSounds"), (std::vector<std::string>{"RosterBuy", "RosterSelect"}));
  EXPECT_EQ(portrait->sprite, gm.getIcon(gm.player->levelBodies[0]->name()));
}

TEST(Feedback, MusicLoopsInTheMenusThenTheMatchAndFollowsTheSoundSetting) {
  Game g("Main", [](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("GameSound", 0);
  });
  g.Run(0.1);
  auto* music = g.Get<pf::AudioSource>("Music");
  ASSERT_NE(music, nullptr);
  ASSERT_TRUE(music->clip);
  EXPECT_EQ(music->clip->name, "MenuMusic");
  EXPECT_TRUE(music->loop);
  EXPECT_TRUE(g.world.audio().paused) << "sound off holds the music as well";
  ASSERT_TRUE(g.Click("main"));
  g.Frame();
  EXPECT_EQ(music->clip->name, "MatchMusic");
  // The changes of track are traced even while the audio is paused, so the order can be checked
  // with the sound off.
  EXPECT_EQ(Clips(g, "Music"), (std::vector<std::string>{"MenuMusic", "MatchMusic"}));

  // A versus game goes straight into the match, so MenuMusic must not come first.
  Game versus("Multiplayer", gametest::Returning);
  versus.Run(0.1);
  EXPECT_EQ(Clips(versus, "Music"), std::vector<std::string>{"MatchMusic"});
}

// The loops join without a seam: the last sample leads into the first as any two neighbours do.
TEST(Feedback, TheMusicLoopsHaveNoSeam) {
  Game g("Main", gametest::Returning);
  g.Frame();
  auto* fb = g.world.FindObjectOfType<Feedback>();
  ASSERT_NE(fb, nullptr);
  for (const auto& clip : {fb->MenuMusic, fb->MatchMusic}) {
    SCOPED_TRACE(clip->name);
    const auto& s = clip->samples;
    // Guards the check below: a clip with no samples has no front or back, and a tiny one would
    // prove little.
    ASSERT_GT(s.size(), 1000u);
    float biggestStep = 0;
    for (size_t i = 1; i < s.size(); ++i) biggestStep = std::max(biggestStep, std::fabs(s[i] - s[i - 1]));
    // The clip sets its own limit: if its largest step between neighbours is 0.02, a jump of 0.02
    // from the last sample to the first passes and one of 0.3, heard as a click, fails.
    EXPECT_LE(std::fabs(s.front() - s.back()), biggestStep + 1e-6f);
  }
}

// The arena's murmur belongs to the match: once the end panel gives way to the menus (or a
// versus match hands back to them) it fades out instead of playing on under the menu music.
TEST(Feedback, TheArenaFallsSilentOnTheMenus) {
  for (const char* from : {"Main", "Multiplayer"}) {
    SCOPED_TRACE(from);
    Game g(from, gametest::Returning);
    g.Run(0.05);
    // Main opens on the start panel and needs a click to begin, while the versus scene begins by
    // itself.
    if (std::string(from) == "Main") {
      ASSERT_TRUE(g.Click("main"));
    }
    ASSERT_TRUE(g.RunUntil([&] { return g.Get<pf::AudioSource>("BGSounds")->isPlaying(); }, 10));
    // This pointer is used until the next match has begun, so the source has to stay the same
    // object across the return to the menus.
    auto* murmur = g.Get<pf::AudioSource>("BGSounds");
    // Taken during the match, before any fade, as the level the next match has to return to.
    const float level = murmur->volume;
    Korvane::GameManager::Instance->OnGameEnd(true);
    ASSERT_TRUE(g.RunUntil([&] { return g.Active("eButton"); }, 10));
    EXPECT_TRUE(murmur->isPlaying()) << "the crowd goes on over the end panel";
    ASSERT_TRUE(g.Click("eButton"));
    ASSERT_TRUE(g.RunUntil([&] { return g.Active("main"); }, 5)) << "back on the menus";
    g.Run(Feedback::kArenaFadeSeconds / 2);
    EXPECT_TRUE(murmur->isPlaying());
    EXPECT_LT(murmur->volume, level) << "fading";
    // Together with the half before it this makes one and a half fade times, well past the end of
    // the fade.
    g.Run(Feedback::kArenaFadeSeconds);
    EXPECT_FALSE(murmur->isPlaying()) << "the menus are quiet of the crowd";
    EXPECT_EQ(g.Get<pf::AudioSource>("Music")->clip->name, "MenuMusic");

    // The next match brings it back at its own level.
    ASSERT_TRUE(g.Click("main"));
    ASSERT_TRUE(g.RunUntil([&] { return murmur->isPlaying(); }, 10));
    g.Frame();
    // Compared exactly: one frame after the murmur starts again it must be back at its full level,
    // not still rising from the fade.
    EXPECT_EQ(murmur->volume, level);
  }
}

// The roster hides the start panel to show a fighter; it is still the menus, and so is their music.
TEST(Feedback, TheRosterKeepsTheMenuMusic) {
  // No cash, so the fighter picked below stays locked and the start panel stays hidden.
  Game g("Main", Profile(0));
  g.Run(0.1);
  ASSERT_TRUE(g.Click("CharactersButton"));
  g.Run(0.1);
  auto* selection = g.world.FindObjectOfType<Korvane::PlayerSelection>();
  ASSERT_NE(selection, nullptr);
  selection->OnSkinClick(3);  // a fighter not yet bought
  g.Run(0.5);
  ASSERT_FALSE(g.Active("main")) << "a locked fighter cannot be started with";
  // A single entry means the track was neither switched nor started afresh when the panel went
  // away.
  EXPECT_EQ(Clips(g, "Music"), std::vector<std::string>{"MenuMusic"});
}
