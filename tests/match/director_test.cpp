// The match director: turn timing, the rating prompt, attack bands and icons,
// the end of a match and the versus countdown, as the player sees them.
#include <cmath>
#include <limits>

#include "fighters/ai.h"
#include "fighters/player.h"
#include "match/game_manager.h"
#include "match/player_meter.h"
#include "support/game_harness.h"
#include "ui/ui_manager.h"

using gametest::Game;
using Korvane::GameManager;

namespace {

// Looks the director up on each call, so it still finds the right one after a scene change. The
// result is dereferenced unchecked: the loaded scene must contain a director.
GameManager& Director(Game& g) { return *g.world.FindObjectOfType<GameManager>(); }

// Returning runs first, so the stage written here is the one left in the store whatever Returning
// put there.
void Stage(pf::World& w, int stage) {
  gametest::Returning(w);
  w.store().SetInt("GameLevel", stage);
}

// Clock of the first "anim" event setting `param` on `object` after `from`, or -1.
double AnimAt(const Game& g, const std::string& object, const std::string& param, double from = 0) {
  // Events are scanned in the order they were recorded and `from` is inclusive, so an event at
  // exactly that time counts.
  for (const auto& e : g.events)
    if (e["kind"] == "anim" && e["object"] == object && e["param"] == param && e["t"].get<double>() >= from)
      return e["t"].get<double>();
  // Callers tell "not found" by the sign: they expect a value above 0 when the event must exist
  // and below 0 when it must not.
  return -1;
}

}  // namespace

TEST(Director, FirstTurnIsThePlayersAndOpensTwoAndAHalfSecondsAfterTapToStart) {
  Game g("Main", gametest::Returning);
  g.Run(0.5);
  ASSERT_TRUE(g.Click("main"));
  double tapped = g.clock();
  // Stops one frame short of 2.5 s, so the single Frame that follows is the one that must open the
  // turn. This pins the delay to a frame.
  g.Run(2.5 - 1.0 / 60);
  EXPECT_FALSE(Director(g).Input);
  g.Frame();
  EXPECT_TRUE(Director(g).Input);
  EXPECT_TRUE(Director(g).IsPlayer);
  EXPECT_NEAR(g.AnalyticsAt("Start Pressed"), tapped, 1e-6);
  // The meter already sweeps from tap to start on.
  EXPECT_TRUE(g.Active("PlayerMeter"));
}

TEST(Director, TapInTheFirstHalfSecondIsLostAndTheMeterFreezesUntilTheTurnOpens) {
  Game g("Main", gametest::Returning);
  g.Run(0.5);
  g.Click("main");
  // 0.2 s after the start is still within the first half second, when no fighter is current to
  // receive the tap.
  g.Run(0.2);
  g.Click("TapArea");
  g.Frame();
  std::string frozen = g.TextOf("MeterDamage");
  // 1.2 s after the start the turn is still closed, so the meter must show the same number. The
  // next run passes the opening at 2.5 s.
  g.Run(1.0);
  EXPECT_EQ(g.TextOf("DamageText"), "");  // no current fighter took it
  EXPECT_EQ(g.TextOf("MeterDamage"), frozen);
  g.Run(1.5);  // the turn opens and the meter sweeps again
  EXPECT_TRUE(g.world.FindObjectOfType<Korvane::PlayerMeter>()->IsSequenceRunning("OnMeter"));
}

TEST(Director, TapBetweenHalfASecondAndTheTurnOpeningIsTheFirstAttack) {
  Game g("Main", gametest::Returning);
  g.Run(0.5);
  g.Click("main");
  // 0.8 s lies after the player becomes the current fighter at 0.5 s and before Input opens at 2.5
  // s, so the attack shows that a tap depends on the current fighter and not on Input.
  g.Run(0.8);
  g.Click("TapArea");
  g.Frame();
  EXPECT_NE(g.TextOf("DamageText"), "");
  EXPECT_FALSE(Director(g).Input);
}

TEST(Director, LaterTurnsOpenThreeAndAHalfSecondsAfterTheSwing) {
  Game g("Main", gametest::Returning);
  g.Run(0.5);
  g.Click("main");
  g.Run(2.6);
  g.Click("TapArea");
  g.Frame();
  double attackAt = g.clock();
  // The swing comes 0.5 s after the attack; the opponent's turn 3.5 s after that.
  g.Run(0.6);
  // The small margin below attackAt keeps rounding of the clock from hiding an event on that same
  // frame.
  double swing = AnimAt(g, "Player", "Attack", attackAt - 1e-6);
  ASSERT_GT(swing, 0);
  // Events fall on frames, so the tolerance is a little more than one frame of 1/60 s, about 0.017
  // s.
  EXPECT_NEAR(swing - attackAt, 0.5, 0.02);
  // Together with the 0.6 s above this covers 4.2 s, just past the expected 0.5 + 3.5 = 4.0 s.
  g.Run(3.6);
  double aiTurn = AnimAt(g, "AI", "OnAttack", swing);
  ASSERT_GT(aiTurn, 0);
  EXPECT_NEAR(aiTurn - swing, 3.5, 0.02);
  EXPECT_FALSE(Director(g).IsPlayer);
}

// A stored FirstShow of 2 stops the prompt, while 0 and 1 let it appear. Stage 0 also divides by
// ten but must not prompt, and neither may the versus scene.
TEST(Director, RatingPromptOnEveryTenthStageUnlessTheyChoseNever) {
  struct Case {
    int stage;
    int firstShow;
    const char* scene;
    bool prompt;
  } cases[] = {
      {10, 0, "Main", true},  {20, 1, "Main", true},         {30, 2, "Main", false},
      {9, 0, "Main", false},  {0, 0, "Main", false},         {10, 0, "Multiplayer", false},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh game with its values already in the store, so no prompt or event from
    // one case can leak into the next.
    Game g(c.scene, [&](pf::World& w) {
      Stage(w, c.stage);
      w.store().SetInt("FirstShow", c.firstShow);
    });
    g.Run(0.1);
    EXPECT_EQ(g.Find("rating").size(), c.prompt ? 1u : 0u) << "stage " << c.stage << " in " << c.scene;
    // The stage is reported in each case, with or without a prompt, so a missing prompt cannot be
    // explained by a director that never started.
    EXPECT_GE(g.AnalyticsAt("Level No: " + std::to_string(c.stage)), 0) << c.stage;
  }
}

TEST(Director, AttackBandsIncludeTheirTopAndExcludeTheirBottom) {
  Game g("Main", gametest::Returning);
  GameManager& gm = Director(g);
  // The two bands share the edge 60. Since a band includes its top and excludes its bottom, 60
  // belongs to "low" (7) and 60.5 to "top" (3), with no gap or overlap between them.
  gm.Targets = {{"top", 90, 60, 3}, {"low", 60, -90, 7}};
  EXPECT_EQ(gm.getAttackID(90), 3);
  EXPECT_EQ(gm.getAttackID(60), 7);
  EXPECT_EQ(gm.getAttackID(60.5f), 3);
  // Outside every band, or not a number: a band drawn at random.
  for (float a : {-90.0f, 120.0f, std::numeric_limits<float>::quiet_NaN()}) {
    // -90 is the excluded bottom of "low", 120 is above both bands, and NaN fails every
    // comparison. The draw is random, so either id is accepted.
    int id = gm.getAttackID(a);
    EXPECT_TRUE(id == 3 || id == 7) << a;
  }
}

TEST(Director, IconsAreFoundByNameWithTheFirstAsFallback) {
  Game g("Main", gametest::Returning);
  GameManager& gm = Director(g);
  EXPECT_EQ(gm.getIcon("Golem")->name, "Icon_Golem");
  EXPECT_EQ(gm.getIcon("Nobody")->name, gm.characterIcons.front()->name);
}

TEST(Director, OnlyTheFirstEndOfMatchCountsAndALossStillCompletesWithFiveExperience) {
  Game g("Main", gametest::Returning);
  g.Run(0.1);
  // Both calls come before any frame runs, and with opposite results. If the second one counted, a
  // "Player Won" event or a second "Match Ended" would show it.
  Director(g).OnGameEnd(false);
  Director(g).OnGameEnd(true);
  // Runs just past the 4 s after which the end panel opens, so its title can be read.
  g.Run(4.1);
  EXPECT_EQ(g.Find("analytics", "name", "Match Ended").size(), 1u);
  auto lost = g.Find("analytics", "name", "Player Lost");
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0]["status"], 2);
  EXPECT_TRUE(g.Find("analytics", "name", "Player Won").empty());
  EXPECT_FLOAT_EQ(g.store().GetFloat("CurrentExp"), 5);
  EXPECT_EQ(g.TextOf("eTitle"), "YOU LOSE !");
}

TEST(Director, EndPanelOpensFourSecondsAfterTheKillingBlow) {
  Game g("Main", gametest::Returning);
  g.Run(0.1);
  double end = g.clock();
  Director(g).OnGameEnd(true);
  // Stops two frames before 4 s; the next run ends one frame after it. The panel must open between
  // the two checks.
  g.Run(4.0 - 2.0 / 60);
  EXPECT_FALSE(g.Active("gameEnd"));
  g.Run(3.0 / 60);
  EXPECT_TRUE(g.Active("gameEnd"));
  EXPECT_NEAR(g.AnalyticsAt("Player Won") - end, 1.0, 0.02);
}

TEST(Director, TurnChangeAfterTheEndTellsNoFighterToAttack) {
  Game g("Main", gametest::Returning);
  g.Run(0.5);
  g.Click("main");
  g.Run(3);  // the player's turn is open
  GameManager& gm = Director(g);
  pf::Component* before = gm.currentPlayer.Get();
  // The end must come before SwitchRound, since it is what keeps the turn change from handing over
  // to the opponent.
  gm.OnGameEnd(true);
  gm.SwitchRound();
  g.Run(2);
  EXPECT_EQ(gm.currentPlayer.Get(), before);
  // The search starts at the time of SwitchRound, two seconds back, so an earlier attack order
  // would not count. A negative result means none was given.
  EXPECT_LT(AnimAt(g, "AI", "OnAttack", g.clock() - 2), 0);
}

TEST(Director, VersusCountdownFiresTheMeterByItselfTenSecondsAfterTheTurnPasses) {
  // The counter is static and outlives each Game, so it is set before the scene starts to keep
  // this test independent of those run before it.
  GameManager::counter = 5;
  Game g("Multiplayer", gametest::Returning);
  // The match starts on the director's first frame; the player's turn passes 0.5 s later.
  g.Run(0.5 + 2.0 / 60);
  double turnPassed = g.clock();
  g.Run(10.2);
  std::vector<std::string> shown;
  for (const auto& e : g.Find("text", "object", "CountDonwText")) shown.push_back(e["value"]);
  ASSERT_GE(shown.size(), 6u);
  // Only the first six texts are compared, so later texts on the same object do not matter.
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 6),
            (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
  double started = g.AnalyticsAt("Multiplayer Countdown started");
  // The countdown starts 5 s after the turn passes, and counting from 5 down to 0 takes the other
  // 5 s before the automatic punch.
  EXPECT_NEAR(started - turnPassed, 5.0, 0.05);
  auto damage = g.Find("text", "object", "DamageText");
  ASSERT_GE(damage.size(), 2u);  // the empty text at creation, then the automatic punch
  EXPECT_NEAR(damage[1]["t"].get<double>() - turnPassed, 10.0, 0.05);
  EXPECT_FALSE(g.Active("CountDonwText"));
  // Back at its full value, so the next match does not start from 0.
  EXPECT_EQ(GameManager::counter, 5);
}

TEST(Director, AVersusTapBeforeTheCountdownCancelsIt) {
  GameManager::counter = 5;
  Game g("Multiplayer", gametest::Returning);
  g.Run(3.2);  // the player's turn opened at 2.5 s
  g.Click("TapArea");
  // Brings the clock to 11.2 s, past the 10.5 s at which an uncancelled countdown would have ended
  // in a punch.
  g.Run(8);
  EXPECT_LT(g.AnalyticsAt("Multiplayer Countdown started"), 0);
  EXPECT_TRUE(g.Find("text", "object", "CountDonwText").empty());
}

// RESTART in the middle of a countdown: the next versus match still counts from 5,
// and its first automatic punch comes 10 s after the turn passes, not earlier.
TEST(Director, ACountdownCutShortByRestartLeavesTheNextVersusMatchCountingFromFive) {
  GameManager::counter = 5;
  Game g("Multiplayer", gametest::Returning);
  ASSERT_TRUE(g.RunUntil([&] { return g.TextOf("CountDonwText") == "3"; }, 10));
  // Makes sure the restart interrupts a counter that has really moved; at 5 the rest of the test
  // would prove nothing.
  ASSERT_NE(GameManager::counter, 5);
  g.world.FindObjectOfType<Korvane::UIManager>()->ShowSettings();
  ASSERT_TRUE(g.Click("RestartButton"));
  g.Frame();
  ASSERT_EQ(g.world.ActiveSceneName(), "Main");
  g.Run(0.1);

  // LoadScene takes effect during the next Frame, unlike LoadSceneNow, so the active scene is
  // checked only after it.
  g.world.LoadScene("Multiplayer");
  g.Frame();
  ASSERT_EQ(g.world.ActiveSceneName(), "Multiplayer");
  // Remembers where the new match's events begin, so the 5, 4, 3 of the interrupted countdown are
  // not read as its own.
  size_t from = g.events.size();
  g.Run(0.5 + 1.0 / 60);
  double turnPassed = g.clock();
  g.Run(10.2);
  std::vector<std::string> shown;
  double punch = -1;
  for (size_t i = from; i < g.events.size(); ++i) {
    const auto& e = g.events[i];
    if (e["kind"] == "text" && e["object"] == "CountDonwText") shown.push_back(e["value"]);
    // Keeps only the first non-empty text, because the empty one written at creation is not a
    // punch. If none comes, punch stays -1 and the final check fails.
    if (punch < 0 && e["kind"] == "text" && e["object"] == "DamageText" && e["value"] != "") punch = e["t"].get<double>();
  }
  ASSERT_GE(shown.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 6),
            (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
  EXPECT_NEAR(punch - turnPassed, 10.0, 0.05);
}
