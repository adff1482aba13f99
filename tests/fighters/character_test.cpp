// The fighters: where health and power come from, the timing of a landed hit,
// damage and death, the shield, the power punch and the glide back.
#include <cmath>

#include "content/pack.h"
#include "fighters/ai.h"
#include "fighters/player.h"
#include "match/game_manager.h"
#include "match/number_format.h"
#include "support/game_harness.h"

using gametest::Game;
using Korvane::AI;
using Korvane::Character;
using Korvane::GameManager;
using Korvane::Player;

namespace {

// The lookup runs again on each call, so after a scene reload it yields the new scene's fighter.
// The result is dereferenced at once, so the scene must already hold one.
Player& ThePlayer(Game& g) { return *g.world.FindObjectOfType<Player>(); }
AI& TheAI(Game& g) { return *g.world.FindObjectOfType<AI>(); }

// The numbers are captured by value because the set-up runs after this function has returned.
// Returning goes first, so the values set here stand over any it stores under the same keys.
std::function<void(pf::World&)> Profile(int stage, int power = 0, int health = 0, int selected = 0) {
  return [=](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("GameLevel", stage);
    w.store().SetInt("PlayerPowerLevel", power);
    w.store().SetInt("PlayerHealthLevel", health);
    w.store().SetInt("SelectedPlayer", selected);
  };
}

// An animator that plays one looping state of length L, so a swing reads L.
void PlayStateOfLength(Character& c, float L) {
  auto ctrl = std::make_shared<pf::AnimatorController>();
  auto clip = std::make_shared<pf::AnimationClip>();
  clip->name = "Hold";
  clip->length = L;
  clip->loop = true;
  // One state and no transitions: the triggers an attack sets have nowhere to lead, so the
  // animator stays in Hold and the length read is still L when the swing comes.
  ctrl->states.push_back({"Hold", clip, 1});
  c.animator->controller = ctrl;
  c.animator->Play("Hold");
}

}  // namespace

// Against the first row, three power levels add 36 to the punch and two health levels add 40 to
// the health. Stages 25 and 30 share one meter speed, which pins its upper limit.
TEST(PlayerFighter, StrengthComesFromUpgradesAndTheMeterFromTheStage) {
  struct Case {
    int stage, power, health;
    int punch;
    float full;
    float meterSpeed;
  } cases[] = {
      {1, 0, 0, 50, 300, 2.3f},
      {1, 3, 2, 86, 340, 2.3f},
      {25, 0, 0, 50, 300, 3.5f},
      {30, 0, 0, 50, 300, 3.5f},
  };
  for (const Case& c : cases) {
    Game g("Main", Profile(c.stage, c.power, c.health));
    g.Run(0.05);
    Player& p = ThePlayer(g);
    EXPECT_EQ(p.maxMeteDamage, c.punch) << c.stage;
    EXPECT_FLOAT_EQ(p.currentHealth, c.full);
    // maxHealh leaves out a fixed 200 that the fight adds: 100 stands for a full 300, and 140 for
    // 340.
    EXPECT_FLOAT_EQ(p.maxHealh + 200, c.full);
    EXPECT_FLOAT_EQ(p.meterSpeed, c.meterSpeed);
    EXPECT_EQ(g.TextOf("pHealth"), Korvane::Format00(c.full));
  }
  Game capped("Main", Profile(30));
  capped.Run(0.05);
  EXPECT_EQ(capped.Find("log", "message", "Meter Speed: 3.5").size(), 1u);
}

// The rows fit a roster of eight: 3 stays 3, while 8 comes round to 0 and 9 to 1.
TEST(PlayerFighter, SelectionBeyondTheRosterWrapsAround) {
  struct Case {
    int selected, body;
  } cases[] = {{0, 0}, {3, 3}, {8, 0}, {9, 1}};
  for (const Case& c : cases) {
    Game g("Main", Profile(1, 0, 0, c.selected));
    g.Run(0.05);
    EXPECT_EQ(ThePlayer(g).ActiveBodyIndex(), c.body) << c.selected;
  }
}

// Each stage adds 40 health and 10 punch: from 315 at stage 1, seven stages more give 315 + 280 =
// 595 at stage 8. The body is the stage's remainder by eight, so stage 8 wears body 0 and stage 10
// body 2.
TEST(Opponent, GrowsWithTheStageAndWearsTheStagesBody) {
  struct Case {
    int stage;
    float full;
    int minPunch, maxPunch;
    int body;
  } cases[] = {
      {1, 315, 55, 69, 1},
      {8, 595, 125, 139, 0},
      {9, 635, 135, 149, 1},
      {10, 675, 145, 159, 2},
  };
  for (const Case& c : cases) {
    // The punch is drawn within a span of 15 values, so several seeds are tried; health and body
    // must come out the same for each of them.
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      Game g("Main", Profile(c.stage), seed);
      g.Run(0.05);
      AI& ai = TheAI(g);
      EXPECT_FLOAT_EQ(ai.currentHealth, c.full) << c.stage;
      EXPECT_GE(ai.maxMeteDamage, c.minPunch);
      EXPECT_LE(ai.maxMeteDamage, c.maxPunch);
      EXPECT_EQ(ai.ActiveBodyIndex(), c.body);
      EXPECT_EQ(g.store().GetString("AIName"), ai.levelBodies[static_cast<size_t>(c.body)]->name());
    }
  }
}

TEST(Opponent, VersusStrengthIsDrawnAroundTheStageWithAHealthFloor) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    Game g("Multiplayer", Profile(1), seed);
    g.Run(0.05);
    AI& ai = TheAI(g);
    EXPECT_GE(ai.RandomHealth, -2);
    EXPECT_LE(ai.RandomHealth, 7);
    EXPECT_GE(ai.RandomPower, -2);
    EXPECT_LE(ai.RandomPower, 5);
    // The floor works on the base, before the fixed 200. A draw of -2 gives 15, raised to 100, so
    // 300 in all; a draw of 7 gives 285, so 485.
    float base = std::max(100.0f, static_cast<float>(30 * ai.RandomHealth + 75));
    EXPECT_FLOAT_EQ(ai.currentHealth, base + 200);
    EXPECT_FALSE(g.store().GetString("AIName").empty());
  }
}

// A league's ghost fielded by the search: the player's own formulas for its levels, its body,
// and its attacks as close as its player's taps were; without one the draw stays uniform.
TEST(Opponent, AGhostFightsWithItsLevelsItsBodyAndItsTapsCloseness) {
  // All the weight sits in the ninth of ten closeness entries. Ten equal shares of 90 degrees are
  // 9 degrees each, so index 8 covers 72 up to but not including 81, the range checked below.
  const std::string ghost =
      R"({"name":"Alice","character":2,"healthLevel":3,"powerLevel":4,"closeness":[0,0,0,0,0,0,0,0,7,0]})";
  Game g("Multiplayer", [&](pf::World& w) {
    Profile(1)(w);
    w.store().SetString("LeagueGhost", ghost);
  });
  g.Run(0.05);
  AI& ai = TheAI(g);
  const content::Pack& pack = content::PackOf(g.world);
  EXPECT_EQ(ai.maxMeteDamage, pack.playerPower.At(4));
  EXPECT_FLOAT_EQ(ai.maxHealh, static_cast<float>(pack.playerHealth.At(3)));
  EXPECT_EQ(ai.ActiveBodyIndex(), 2 % static_cast<int>(ai.levelBodies.size()));
  for (int i = 0; i < 200; ++i) {
    const float c = ai.DrawAngle();
    ASSERT_GE(c, 72.0f);
    ASSERT_LT(c, 81.0f);
  }

  Game plain("Multiplayer", Profile(1));
  plain.Run(0.05);
  // Both start at the far end of the range, so the draws themselves pull them to the true least
  // and most.
  float least = 90, most = 0;
  for (int i = 0; i < 200; ++i) {
    const float c = TheAI(plain).DrawAngle();
    least = std::min(least, c);
    most = std::max(most, c);
    // The computer's needle stands at whole degrees, so its blow is the whole degrees' share.
    ASSERT_EQ(c, std::floor(c));
  }
  // Both outer fifths of the 90 degrees must be reached. A uniform draw would miss one of them in
  // 200 tries with a chance of about 0.8 to the power 200, so this does not fail by bad luck.
  EXPECT_LT(least, 18.0f);
  EXPECT_GT(most, 72.0f);
}

TEST(Fighter, HitLandsPartWayThroughTheSwingByTheStatesLength) {
  struct Case {
    float L;
    double delay;
  } cases[] = {{2.5f, 0.5}, {2.0f, 0.4}, {1.4f, 0.2}, {1.0f, 1.0 / 7}, {0.8f, 0.3}, {0.3f, 0.0}};
  for (const Case& c : cases) {
    Game g("Main", Profile(1));
    g.Run(0.05);
    Player& p = ThePlayer(g);
    PlayStateOfLength(p, c.L);
    p.currentDamage = 10;
    float before = TheAI(g).currentHealth;
    p.OnAttack(10, 30);
    g.Run(0.5);  // the wind-up; the swing reads L in this frame
    double swing = -1;
    // Later matches overwrite earlier ones, so this ends as the time of the player's latest swing;
    // -1 would mean that none was traced.
    for (const auto& e : g.Find("anim", "param", "Attack"))
      if (e["object"] == "Player") swing = e["t"].get<double>();
    ASSERT_GT(swing, 0) << c.L;
    ASSERT_TRUE(g.RunUntil([&] { return TheAI(g).currentHealth < before; }, 2)) << c.L;
    auto hit = g.Find("anim", "param", "Hit");
    ASSERT_FALSE(hit.empty());
    // Hits land on frame boundaries, so the measured delay may be off by one frame; the tiny extra
    // absorbs rounding.
    EXPECT_NEAR(hit.back()["t"].get<double>() - swing, c.delay, 1.0 / 60 + 1e-6) << c.L;
  }
}

// A blow of 80 on 50 health must leave 0 and not -30, a blow of exactly 50 kills as well, and half
// a point left keeps the fighter alive.
TEST(Fighter, DamageStopsAtZeroAndKillsOnceWhenItReachesIt) {
  struct Case {
    float health, damage, left;
    bool dead;
  } cases[] = {{50, 80, 0, true}, {50, 50, 0, true}, {50, 49.5f, 0.5f, false}};
  for (const Case& c : cases) {
    Game g("Main", Profile(1));
    g.Run(0.05);
    AI& ai = TheAI(g);
    ai.currentHealth = c.health;
    ai.OnDamage(1, c.damage, 3);
    EXPECT_FLOAT_EQ(ai.currentHealth, c.left);
    EXPECT_EQ(ai.IsDeath, c.dead);
    if (c.dead) {
      ai.OnDamage(1, 10, 3);  // a dead fighter takes no more
      g.Run(4.2);
      // Exactly one event shows that the second blow on the dead fighter did not start the ending
      // again.
      EXPECT_EQ(g.Find("analytics", "name", "Player Won").size(), 1u);
      EXPECT_EQ(g.TextOf("eTitle"), "YOU WIN !");
    }
  }
  Game g("Main", Profile(1));
  g.Run(0.05);
  ThePlayer(g).currentHealth = 5;
  ThePlayer(g).OnDamage(1, 5, 21);
  g.Run(4.2);
  EXPECT_EQ(g.TextOf("eTitle"), "YOU LOSE !");
}

// The bound belongs to the lower side: 60 still draws from 21 to 35, and 60.5 already draws from 0
// to 14. The id is random within its family, hence the forty rounds.
TEST(Fighter, TheAttackFamilyFollowsTheMetersAngle) {
  Game g("Main", Profile(1));
  g.Run(0.05);
  Player& p = ThePlayer(g);
  for (int i = 0; i < 40; ++i) {
    p.OnAttack(10, 60);
    EXPECT_GE(p.currentAttackID, 21);
    EXPECT_LE(p.currentAttackID, 35);
    p.OnAttack(10, 60.5f);
    EXPECT_GE(p.currentAttackID, 0);
    EXPECT_LE(p.currentAttackID, 14);
  }
  // Each OnAttack above left a delayed swing waiting; they are dropped here, since only the choice
  // of id matters.
  p.CancelInvoke();
}

TEST(Fighter, ShieldBlocksEveryFighterForTwoSecondsButTheHitStillShows) {
  Game g("Main", [](pf::World& w) {
    Profile(1)(w);
    w.store().SetInt("ShieldsCount", 2);
  });
  g.Run(0.05);
  AI& ai = TheAI(g);
  Player& p = ThePlayer(g);
  ai.OnShieldPressed();
  EXPECT_EQ(g.store().GetInt("ShieldsCount"), 1);
  // The flag is static, one for both fighters, which is why the opponent's press also covers the
  // player.
  EXPECT_TRUE(Character::isShieldPressed);
  // The shield belongs to the fighter told, but stands over the player's fighter and moves with it.
  ASSERT_TRUE(ai.currentShield);
  EXPECT_EQ(ai.currentShield->parent(), &p.object());
  EXPECT_NEAR(ai.currentShield->transform().position().y, p.transform().position().y + 4, 1e-4);
  // No damage sound on either fighter; the HUD answers the block of the opponent's blow on the
  // player with a clang of its own (ShieldSounds), once.
  auto fightersSounds = [&] {
    size_t n = 0;
    for (const auto& e : g.Find("sound")) n += e["source"] != "ShieldSounds";
    return n;
  };
  // Counted after the shield is up, so a sound made by raising it cannot be mistaken for a damage
  // sound.
  size_t sounds = fightersSounds();
  p.OnDamage(1, 50, 3);
  ai.OnDamage(1, 50, 3);
  EXPECT_FLOAT_EQ(p.currentHealth, 300);
  EXPECT_FLOAT_EQ(ai.currentHealth, 315);
  EXPECT_EQ(fightersSounds(), sounds);
  EXPECT_EQ(g.Find("sound", "source", "ShieldSounds").size(), 1u);
  ai.currentDamage = 30;
  // This lands the opponent's blow directly, without wind-up or swing. Health must hold at 300
  // while the spark is still switched on.
  ai.OnTriggerAction();
  EXPECT_FLOAT_EQ(p.currentHealth, 300);
  bool sparkShown = false;
  for (const auto& e : g.Find("active", "value", true))
    if (e["object"].get<std::string>().find("HitSpark") != std::string::npos) sparkShown = true;
  EXPECT_TRUE(sparkShown);
  // Just past the two seconds; the same blow of 50 that was blocked above now takes 300 down to
  // 250.
  g.Run(2.05);
  EXPECT_FALSE(Character::isShieldPressed);
  p.OnDamage(1, 50, 3);
  EXPECT_FLOAT_EQ(p.currentHealth, 250);
}

// The shield flag is static and so outlives the scene's objects. Unless it is cleared on the way,
// the new match would start protected and the blow of 10 would leave 300 instead of 290.
TEST(Fighter, AShieldRaisedJustBeforeAReloadDoesNotProtectTheNextMatch) {
  Game g("Main", [](pf::World& w) {
    Profile(1)(w);
    w.store().SetInt("ShieldsCount", 1);
  });
  g.Run(0.05);
  TheAI(g).OnShieldPressed();
  g.world.LoadScene(0);
  g.Run(0.05);
  EXPECT_FALSE(Character::isShieldPressed);
  ThePlayer(g).OnDamage(1, 10, 3);
  EXPECT_FLOAT_EQ(ThePlayer(g).currentHealth, 290);
}

TEST(Fighter, PowerPunchSpendsOneAndDealsTwiceTheFullMeter) {
  Game g("Main", [](pf::World& w) {
    Profile(1, 3)(w);
    w.store().SetInt("SpecialAttacksCount", 2);
    w.store().SetInt("SelectedPlayer", 4);
  });
  g.Run(0.05);
  Player& p = ThePlayer(g);
  PlayStateOfLength(p, 2.5f);
  p.OnPowerAttack();
  EXPECT_EQ(g.store().GetInt("SpecialAttacksCount"), 1);
  // 41 lies outside both tap families, 0 to 14 and 21 to 35, so it tells the punch from a tap
  // wherever ids are compared.
  EXPECT_EQ(p.currentAttackID, 41);
  // Power level 3 gives a full meter of 86, and twice that is 172.
  EXPECT_FLOAT_EQ(p.currentDamage, 172);
  ASSERT_TRUE(p.currentPower);
  EXPECT_EQ(p.currentPower->name(), "Projectile_Rat");
  g.Run(1.2);
  EXPECT_FALSE(p.currentPower);  // the projectile lives 1.1 s
  EXPECT_FLOAT_EQ(TheAI(g).currentHealth, 315 - 172);
  EXPECT_FLOAT_EQ(TheAI(g).currentAttackID, 41);
}

TEST(Fighter, TheGlideBackEndsExactlyOnTheStartAndIgnoresASecondCall) {
  Game g("Main", Profile(1));
  g.Run(0.05);
  Player& p = ThePlayer(g);
  pf::Vec3 start = p.startPosition;
  p.transform().SetPosition(start + pf::Vec3{0.3f, 0, -1.7f});
  // Lowered by hand so that the last check proves the glide raised it again.
  p.animator->SetBool(Character::vAnimation().StartPositon, false);
  p.OnCurrentToStart();
  EXPECT_TRUE(p.IsReseting);
  p.OnCurrentToStart();
  g.Run(0.4);
  EXPECT_FALSE(p.IsReseting);
  // Compared exactly, not nearly: the glide has to finish by setting the start itself, or small
  // offsets would remain after each attack.
  EXPECT_EQ(p.transform().position(), start);
  EXPECT_TRUE(p.animator->GetBool(Character::vAnimation().StartPositon));
}

TEST(Fighter, ABlockedHitStillRefreshesTheHealthBar) {
  Game g("Main", Profile(1));
  g.Run(0.05);
  size_t shown = g.Find("text", "object", "pHealth").size();
  Character::isShieldPressed = true;
  ThePlayer(g).OnDamage(1, 40, 3);
  // The flag was raised without a shield object or its timer, and being static it would carry over
  // into later tests if left up.
  Character::isShieldPressed = false;
  EXPECT_EQ(g.Find("text", "object", "pHealth").size(), shown + 1);
  EXPECT_EQ(g.TextOf("pHealth"), "300");
}

TEST(Fighter, ATapSoonAfterThePowerPunchFollowsItInsteadOfReplacingIt) {
  Game g("Main", [](pf::World& w) {
    Profile(1)(w);
    w.store().SetInt("SpecialAttacksCount", 1);
  });
  g.Run(0.5);
  ASSERT_TRUE(g.Click("main"));
  g.Run(2.6);  // the player's first turn is open
  ASSERT_TRUE(GameManager::Instance->Input);
  Player& p = ThePlayer(g);
  AI& ai = TheAI(g);
  double pressed = g.clock();
  ASSERT_TRUE(g.Click("InGameAttack"));
  g.Run(0.2);
  ASSERT_TRUE(g.Click("TapArea"));
  g.Frame();  // the meter takes the tap at the end of this frame
  // Noted now, because currentAttackID and currentDamage hold only the latest attack, while the
  // punch's hit is still to come.
  int tapID = p.currentAttackID;
  float tap = p.currentDamage;
  ASSERT_NE(tapID, 41);
  ASSERT_GT(tap, 0);  // a tap of 0 would move no health

  std::vector<float> drops;
  float last = ai.currentHealth;
  for (int i = 0; i < 180; ++i) {
    g.Frame();
    // One entry per frame in which health changed; two hits landing in the same frame would show
    // as a single sum and fail the comparison.
    if (ai.currentHealth != last) drops.push_back(last - ai.currentHealth);
    last = ai.currentHealth;
  }
  EXPECT_EQ(drops, (std::vector<float>{2.0f * static_cast<float>(p.maxMeteDamage), tap}));
  EXPECT_EQ(g.store().GetInt("SpecialAttacksCount"), 0);
  // Each swing and each reaction carries its own attack: the punch's, then the tap's.
  std::vector<int> swung, received;
  for (const auto& e : g.Find("anim", "param", "AttackID")) {
    // The trace covers the whole game, so swings from before the press are skipped.
    if (e["t"].get<double>() < pressed) continue;
    int id = static_cast<int>(std::lround(e["value"].get<double>()));
    if (e["object"] == "Player") swung.push_back(id);
    if (e["object"] == "AI") received.push_back(id);
  }
  EXPECT_EQ(swung, (std::vector<int>{41, tapID}));
  EXPECT_EQ(received, (std::vector<int>{41, tapID}));
}

TEST(Fighter, AHitDueSoonerLandsFirstWithItsOwnAttack) {
  Game g("Main", [](pf::World& w) {
    Profile(1)(w);
    w.store().SetInt("SpecialAttacksCount", 1);
  });
  g.Run(0.05);
  Player& p = ThePlayer(g);
  AI& ai = TheAI(g);
  // The punch swings from a long state (its hit 0.5 s into the swing), the tap's
  // swing 0.2 s later from a short one (its hit at once), so the tap lands first.
  PlayStateOfLength(p, 2.5f);
  p.OnPowerAttack();
  g.Run(0.2);
  p.OnAttack(10, 30);
  int tapID = p.currentAttackID;
  g.Run(0.4);
  // At 0.6 s the punch, pressed at 0, has swung at 0.5 and read 2.5, so its hit is due near 1.0.
  // The tap, pressed at 0.2, swings near 0.7, reads 0.3 and hits at once. The state must change
  // between those two swings.
  PlayStateOfLength(p, 0.3f);
  std::vector<float> drops;
  std::vector<int> received;
  float last = ai.currentHealth;
  for (int i = 0; i < 60; ++i) {
    g.Frame();
    if (ai.currentHealth != last) {
      drops.push_back(last - ai.currentHealth);
      // Read in the very frame of the drop, before the other hit can replace the id.
      received.push_back(ai.currentAttackID);
    }
    last = ai.currentHealth;
  }
  EXPECT_EQ(drops, (std::vector<float>{10, 2.0f * static_cast<float>(p.maxMeteDamage)}));
  EXPECT_EQ(received, (std::vector<int>{tapID, 41}));
}
