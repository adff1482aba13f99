// The menus: the first-run name and character panels, names stored exactly,
// the sound setting, the pause panel, the rating link and versus-mode gating.
#include <regex>
#include <string>

#include "fighters/character.h"
#include "roster/player_selection.h"
#include "roster/skin_item.h"
#include "search/search_handler.h"
#include "ui/ui_manager.h"
#include "game_config.h"
#include "platform/services.h"
#include "support/game_harness.h"

using gametest::Game;

namespace {

// The stage is stored after Returning has run, so it stands whatever that helper put in the
// profile.
void Stage(pf::World& w, int stage) {
  gametest::Returning(w);
  w.store().SetInt("GameLevel", stage);
}

// Types into the name field and confirms, as the player does.
void EnterName(Game& g, const std::string& name) {
  // The text is set on the field itself, with no key events, so whatever limit the field has
  // applies before the confirm button reads it.
  g.Get<pf::InputField>("InputF")->SetText(name);
  // An ASSERT in a helper leaves only the helper. If the click fails the test is marked failed,
  // but its caller carries on with the next line.
  ASSERT_TRUE(g.Click("NameConfirm"));
}

// Reads the fighter through its scene object on every call, so the answer is current after a pick.
// The scene must hold a "Player" with a Character on it, as nothing is checked on the way.
int ActiveBody(const Game& g) { return g.world.FindByName("Player", true)->GetComponent<Korvane::Character>()->ActiveBodyIndex(); }

}  // namespace

// With no set-up function the profile starts without the first-run markers, so both panels are
// due. They must come one after the other: name first, character only once the name is confirmed.
TEST(Menus, FirstRunAsksForANameThenTheFirstCharacter) {
  Game g;
  g.Frame();
  EXPECT_TRUE(g.Active("NamePanel"));
  // The marker is stored as the panel shows, not when it is done.
  EXPECT_EQ(g.store().GetInt("IsNameEntered", 0), 99);
  // The character panel and its marker both wait for the name. Were the marker stored this early,
  // a player who quit here would never be asked to choose.
  EXPECT_FALSE(g.Active("CharacterSelectionPanel"));
  EXPECT_EQ(g.store().GetInt("IsFirstCharacterSelected", 0), 0);

  EnterName(g, "Mira");
  EXPECT_FALSE(g.Active("NamePanel"));
  EXPECT_TRUE(g.Active("CharacterSelectionPanel"));
  // As with the name panel, 99 is stored when the panel opens and before any character is tapped.
  EXPECT_EQ(g.store().GetInt("IsFirstCharacterSelected", 0), 99);
  EXPECT_EQ(g.store().GetString("UserName"), "Mira");
  EXPECT_EQ(g.TextOf("UserName"), "Mira");
  EXPECT_GE(g.AnalyticsAt("Name change panel closed"), 0);

  ASSERT_TRUE(g.Click("Character3"));
  // One index runs through the whole choice: the button Character3 stores 3 in SelectedPlayer and
  // turns on body 3.
  EXPECT_EQ(g.store().GetInt("SelectedPlayer", -1), 3);
  EXPECT_EQ(ActiveBody(g), 3);
  EXPECT_FALSE(g.Active("CharacterSelectionPanel"));
  EXPECT_GE(g.AnalyticsAt("First character selected: 3"), 0);
}

// Follows one pick from the first-run panel into the roster. The pick must be recorded as owned
// there, or coming back to it after looking at another character would offer it for sale.
TEST(Menus, TheFirstPickStaysOwnedWhenTheRosterBrowsesAwayAndBack) {
  for (int k : {0, 2, 5}) {
    SCOPED_TRACE(k);
    Game g;
    g.Frame();
    EnterName(g, "Mira");
    ASSERT_TRUE(g.Click("Character" + std::to_string(k)));
    Korvane::Character& fighter = *g.world.FindByName("Player", true)->GetComponent<Korvane::Character>();
    // Written with the choice, under the roster's own key for that body; no other character's.
    for (size_t i = 0; i < fighter.levelBodies.size(); ++i) {
      // The key is the body object's name with "Player" added, so renaming a body in the scene
      // would orphan what players already own.
      std::string key = fighter.levelBodies[i]->name() + "Player";
      if (static_cast<int>(i) == k) {
        EXPECT_EQ(g.store().GetInt(key, 0), 1) << key;
      } else {
        // HasKey is stricter than reading a 0: even a stored zero for a character that was not
        // picked fails here.
        EXPECT_FALSE(g.store().HasKey(key)) << key;
      }
    }

    ASSERT_TRUE(g.Click("CharactersButton"));
    g.Frame();
    auto* roster = g.world.FindObjectOfType<Korvane::PlayerSelection>();
    ASSERT_NE(roster, nullptr);
    // Browsing away needs a different item from the pick: pick 0 goes to item 1, while picks 2 and
    // 5 go to item 0.
    int away = k == 0 ? 1 : 0;
    ASSERT_TRUE(roster->items[static_cast<size_t>(away)]->object().GetComponent<pf::Button>()->Click());
    g.Run(0.5);
    ASSERT_TRUE(roster->items[static_cast<size_t>(k)]->object().GetComponent<pf::Button>()->Click());
    g.Run(0.5);
    // No price and no lock, with the start button on show, means the roster treats the pick as
    // owned. The last two checks then make sure it is also selected and worn again.
    EXPECT_FALSE(g.Active("Buy"));
    EXPECT_FALSE(g.Active("Lock"));
    EXPECT_TRUE(g.Active("main"));
    EXPECT_EQ(g.store().GetInt("SelectedPlayer", -1), k);
    EXPECT_EQ(ActiveBody(g), k);
  }
}

// The profile names character 2 as selected but holds no ownership key for it. Half a second of
// running gives any start-up code the chance to add one, and none may appear.
TEST(Menus, AProfileFromBeforeTheFirstPickWasOwnedIsLeftAsItIs) {
  // A player who picked a priced character on an older build: nothing is written for them now.
  Game g("Main", [](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("SelectedPlayer", 2);
  });
  g.Run(0.5);
  Korvane::Character& fighter = *g.world.FindByName("Player", true)->GetComponent<Korvane::Character>();
  EXPECT_FALSE(g.store().HasKey(fighter.levelBodies[2]->name() + "Player"));
}

TEST(Menus, ReturningPlayerSeesNeitherFirstRunPanel) {
  Game g("Main", gametest::Returning);
  g.Run(0.5);
  EXPECT_FALSE(g.Active("NamePanel"));
  EXPECT_FALSE(g.Active("CharacterSelectionPanel"));
  EXPECT_EQ(g.TextOf("UserName"), "Tester");
}

// Only the character marker is set, so the name panel still opens. Confirming a name must look at
// that marker and not open the choice a second time.
TEST(Menus, NamePanelClosedAgainLaterDoesNotReopenTheCharacterChoice) {
  Game g("Main", [](pf::World& w) { w.store().SetInt("IsFirstCharacterSelected", 99); });
  g.Frame();
  EnterName(g, "Mira");
  EXPECT_FALSE(g.Active("CharacterSelectionPanel"));
}

// The seed fixes the game's random numbers, so a failing name can be had again from the seed in
// the trace. The whole stored name must match the pattern, and both 500 and 9999 are allowed.
TEST(Menus, EmptyNameGetsAGeneratedOne) {
  const std::regex generated("Player([0-9]+)");
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Game g("Main", {}, seed);
    g.Frame();
    EnterName(g, "");
    std::string stored = g.store().GetString("UserName");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(stored, m, generated)) << stored;
    int n = std::stoi(m[1]);
    EXPECT_GE(n, 500);
    EXPECT_LE(n, 9999);
    EXPECT_EQ(g.TextOf("UserName"), stored);
  }
}

// Whatever is typed is kept exactly; only the label at a later scene start drops leading white space.
TEST(Menus, NamesAreStoredExactlyAsTyped) {
  // One typed name and its two later forms: what the profile and the label hold at once, and what
  // the label reads after a restart.
  struct Case {
    std::string typed;
    std::string kept;  // the name field takes 20 letters, whole ones
    std::string shownAfterRestart;
  };
  // The limit counts letters, not bytes. Nineteen x's and a two-byte letter make 20 letters in 21
  // bytes, so that letter is kept whole and the "!" after it is dropped. The name with quotes and
  // an emoji has 16 letters and passes untouched. In the last row only the leading tab goes from
  // the label, while the line break inside stays.
  const Case cases[] = {
      {"  Mira", "  Mira", "Mira"},
      {"   ", "   ", ""},
      {std::string(300, 'x') + "END", std::string(20, 'x'), std::string(20, 'x')},
      {std::string(19, 'x') + "\xc3\xab!", std::string(19, 'x') + "\xc3\xab", std::string(19, 'x') + "\xc3\xab"},
      {"Zo\xc3\xab \xf0\x9f\xa5\x8a \"x\" '); --", "Zo\xc3\xab \xf0\x9f\xa5\x8a \"x\" '); --",
       "Zo\xc3\xab \xf0\x9f\xa5\x8a \"x\" '); --"},
      {"\tTab\nLine", "\tTab\nLine", "Tab\nLine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Game g;
    g.Frame();
    EnterName(g, c.typed);
    EXPECT_EQ(g.store().GetString("UserName"), c.kept);
    EXPECT_EQ(g.TextOf("UserName"), c.kept);
    // Restarting from the settings panel loads the scene again with the same profile, which is
    // when the label drops the leading white space. The stored name must not be trimmed along with
    // it.
    g.Click("SettingsButton");
    g.Click("RestartButton");
    g.Run(0.1);
    EXPECT_EQ(g.store().GetString("UserName"), c.kept);
    EXPECT_EQ(g.TextOf("UserName"), c.shownAfterRestart);
  }
}

// A name kept from an older game or edited into the profile may be megabytes long: every
// label shows it held to the name field's 20 letters, and the profile keeps it as it is.
TEST(Menus, AStoredNameOfAnyLengthIsShownHeldToTheNameFieldsLimit) {
  struct Case {
    const char* what;
    std::string stored;
    std::string menu;   // the menu's label drops leading white space first
    std::string plate;  // the versus search's and the match's name plates
  };
  const std::string x20(20, 'x');
  // The string constructor can only repeat a single byte, and this letter takes two, so a loop
  // builds the 20 letters (40 bytes).
  const std::string e20 = [] {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "\xc3\xab";
    return s;
  }();
  // In the row with leading spaces the order of trimming and cutting shows. The menu drops the
  // three spaces first and still has 20 x's to show, while the plates count the spaces, leaving
  // room for 17 x's.
  const Case cases[] = {
      {"a megabyte", std::string(1 << 20, 'x'), x20, x20},
      {"five megabytes behind leading spaces", "   " + std::string(5 << 20, 'x'), x20, "   " + std::string(17, 'x')},
      {"whole letters", std::string(19, 'x') + "\xc3\xab" + std::string(1 << 20, 'y'), std::string(19, 'x') + "\xc3\xab",
       std::string(19, 'x') + "\xc3\xab"},
      {"two-byte letters", [&] { std::string s; for (int i = 0; i < 100000; ++i) s += "\xc3\xab"; return s; }(), e20, e20},
      {"exactly 20 letters", x20, x20, x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g("Main", [&](pf::World& w) {
      // Stage 4 is the first with versus mode open, which the MultiplayerButton click below needs.
      Stage(w, 4);
      w.store().SetString("UserName", c.stored);
    });
    g.Frame();
    EXPECT_EQ(g.TextOf("UserName"), c.menu);
    // The same profile is taken through each place that shows the name: the menu, the versus
    // search, then, with the search closed, a match started from "main".
    ASSERT_TRUE(g.Click("MultiplayerButton"));
    g.Frame();
    EXPECT_EQ(g.world.FindObjectOfType<SearchHandler>(true)->PlayerName->text(), c.plate);
    ASSERT_TRUE(g.Click("SearchClose"));
    g.Frame();
    ASSERT_TRUE(g.Click("main"));
    g.Frame();
    EXPECT_EQ(g.world.FindObjectOfType<Korvane::UIManager>()->PlayerName->text(), c.plate);
    EXPECT_EQ(g.store().GetString("UserName"), c.stored);
  }
}

// Child 0 of the switch is the icon for sound on and child 1 the one for sound off, so exactly one
// is active at a time.
TEST(Menus, SoundToggleSwapsTheIconsPausesAllAudioAndPersists) {
  Game g("Main", gametest::Returning);
  g.Frame();
  pf::Object* toggle = g.Obj("soundOnOff");
  EXPECT_TRUE(toggle->Child(0)->activeSelf());
  EXPECT_FALSE(toggle->Child(1)->activeSelf());
  EXPECT_FALSE(g.world.audio().paused);

  g.Click("SettingsButton");
  ASSERT_TRUE(g.Click("soundOnOff"));
  EXPECT_EQ(g.store().GetInt("GameSound", -1), 0);
  EXPECT_FALSE(toggle->Child(0)->activeSelf());
  EXPECT_TRUE(toggle->Child(1)->activeSelf());
  EXPECT_TRUE(g.world.audio().paused);

  // A restart starts the new scene with the sound still off, from its first frame.
  g.Click("RestartButton");
  // The reload happens in a frame after the click, so a second frame is run for the new scene. The
  // switch is then looked up again, as the old pointer belongs to the scene that was replaced.
  g.Frame();
  g.Frame();
  toggle = g.Obj("soundOnOff");
  EXPECT_TRUE(toggle->Child(1)->activeSelf());
  EXPECT_TRUE(g.world.audio().paused);
  g.Click("SettingsButton");
  g.Click("soundOnOff");
  EXPECT_EQ(g.store().GetInt("GameSound", -1), 1);
  EXPECT_FALSE(g.world.audio().paused);
}

TEST(Menus, AnyStoredSoundValueButOneMeansOff) {
  for (int stored : {0, 2, -1}) {
    SCOPED_TRACE(stored);
    Game g("Main", [stored](pf::World& w) {
      gametest::Returning(w);
      w.store().SetInt("GameSound", stored);
    });
    g.Frame();
    EXPECT_TRUE(g.world.audio().paused);
    EXPECT_TRUE(g.Obj("soundOnOff")->Child(1)->activeSelf());
    // A press from any off value stores 1: 2 and -1 become 1 just as 0 does, so the switch goes by
    // on or off and not by arithmetic on the number.
    g.Click("SettingsButton");
    g.Click("soundOnOff");
    EXPECT_EQ(g.store().GetInt("GameSound", -1), 1);
  }
}

TEST(Menus, SettingsPauseTheGameAndResumeOrRestartIt) {
  Game g("Main", gametest::Returning);
  g.Run(0.5);
  g.Click("main");
  g.Run(1.0);
  ASSERT_TRUE(g.Click("SettingsButton"));
  EXPECT_TRUE(g.Active("settings"));
  EXPECT_EQ(g.world.time().timeScale, 0);
  EXPECT_GE(g.AnalyticsAt("Settings pressed"), 0);
  // At time scale 0 two seconds of running add nothing to the game's clock, so the two readings
  // can be compared exactly.
  double frozen = g.world.time().time;
  g.Run(2.0);
  EXPECT_EQ(g.world.time().time, frozen);

  ASSERT_TRUE(g.Click("ResumeButton"));
  EXPECT_FALSE(g.Active("settings"));
  EXPECT_EQ(g.world.time().timeScale, 1);

  g.Click("SettingsButton");
  // Scene loads already in the trace are counted first, so the check is for one more and not for a
  // fixed number.
  size_t loads = g.Find("scene").size();
  ASSERT_TRUE(g.Click("RestartButton"));
  // Checked before any frame runs: the click itself must undo the pause, ahead of the reload.
  EXPECT_EQ(g.world.time().timeScale, 1);
  g.Frame();
  EXPECT_EQ(g.Find("scene").size(), loads + 1);
  EXPECT_EQ(g.world.ActiveSceneName(), "Main");
  EXPECT_TRUE(g.Active("main"));  // the abandoned match pays nothing and starts over
}

TEST(Menus, RateLinkOpensTheStorePage) {
  Game g("Main", gametest::Returning);
  g.Frame();
  ASSERT_TRUE(g.Click("RateButton"));
  EXPECT_GE(g.AnalyticsAt("Rate us pressed"), 0);
  auto opened = g.Find("url");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["value"], game::StorePageUrl());
}

TEST(Menus, CharactersButtonSwapsTheUpgradesForTheRoster) {
  Game g("Main", gametest::Returning);
  g.Frame();
  ASSERT_TRUE(g.Click("CharactersButton"));
  EXPECT_TRUE(g.Active("characterSelection"));
  EXPECT_FALSE(g.Active("upgradePanel"));
}

TEST(Menus, VersusModeIsLockedUpToStageThree) {
  // 3 and 4 are the two sides of the limit. While locked, the button takes no press, so Click
  // itself must answer false.
  for (int stage : {1, 3, 4, 9}) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    Game g("Main", [stage](pf::World& w) { Stage(w, stage); });
    g.Run(0.2);
    bool unlocked = stage > 3;
    EXPECT_EQ(g.Active("MultiplayerLock"), !unlocked);
    EXPECT_EQ(g.Click("MultiplayerButton"), unlocked);
    EXPECT_EQ(g.Active("LoadingPanel"), unlocked);
  }
}

TEST(Menus, VersusModeWithoutNetworkShowsTheNoticeForOneAndAHalfSeconds) {
  Game g("Main", [](pf::World& w) { Stage(w, 4); });
  pf::SetLocalOnline(*g.world.services().reachability, false);
  // Long enough for a reachability check to be answered. A press before the first answer would
  // count as connected and open the search.
  g.Run(0.2);
  ASSERT_TRUE(g.Click("MultiplayerButton"));
  EXPECT_GE(g.AnalyticsAt("Multiplayer pressed"), 0);
  EXPECT_FALSE(g.Active("LoadingPanel"));
  EXPECT_TRUE(g.Active("msgVersusMode"));
  // One frame short of the notice's time: 1.5 s is 90 frames at 60 a second, so it must still show
  // after 89 and be gone after the next.
  g.Run(1.5 - 1.0 / 60);
  EXPECT_TRUE(g.Active("msgVersusMode"));
  g.Frame();
  EXPECT_FALSE(g.Active("msgVersusMode"));

  // The network comes back: the next check lets the search start.
  pf::SetLocalOnline(*g.world.services().reachability, true);
  g.Run(0.1);
  g.Click("MultiplayerButton");
  EXPECT_TRUE(g.Active("LoadingPanel"));
}

// The network is off, but only one frame has run, so the press comes before the game has heard so.
// It must open the search and not the notice.
TEST(Menus, VersusPressBeforeAnyReachabilityAnswerCountsAsConnected) {
  Game g("Main", [](pf::World& w) { Stage(w, 4); });
  pf::SetLocalOnline(*g.world.services().reachability, false);
  g.Frame();  // the first check is asked; its answer comes next frame
  ASSERT_TRUE(g.Click("MultiplayerButton"));
  EXPECT_TRUE(g.Active("LoadingPanel"));
  EXPECT_FALSE(g.Active("msgVersusMode"));
}
