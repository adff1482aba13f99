// The upgrade panel: prices and titles, the video badges at the cash
// boundaries, buying with cash, and every outcome of a rewarded video.
#include <string>

#include "platform/services.h"
#include "support/game_harness.h"

using gametest::Game;

namespace {

// A returning player with this much cash and these levels on the player's fighter ("Player").
std::function<void(pf::World&)> Profile(int cash, int health = 0, int power = 0, int attacks = 0, int shields = 0) {
  // The values are captured by copy because the setup runs after this function has returned. They
  // are written after Returning, so they replace anything it stored under the same keys.
  return [=](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("GameCash", cash);
    w.store().SetInt("PlayerHealthLevel", health);
    w.store().SetInt("PlayerPowerLevel", power);
    w.store().SetInt("SpecialAttacksCount", attacks);
    w.store().SetInt("ShieldsCount", shields);
  };
}

// Counts the requests for a rewarded video, whether or not the service ever answers them.
int RewardedRequests(const Game& g) { return static_cast<int>(g.Find("ad", "type", "rewarded").size()); }
// Counts the events whose name matches exactly, so a test can tell one tap from two.
int Designs(const Game& g, const std::string& name) { return static_cast<int>(g.Find("analytics", "name", name).size()); }

// One item of the panel as the player meets it.
struct Item {
  // The first three fields are names of scene objects, the last a store key; a typing mistake in
  // one shows up only when a test runs.
  const char* button;
  const char* badge;
  const char* title;  // the title label
  const char* key;    // what a purchase raises
};
const Item kHealth{"healthButton", "videoadHealth", "healthTitle", "PlayerHealthLevel"};
// The power badge is plain "videoad", without the item's name that the other three carry.
const Item kPower{"powerButton", "videoad", "powerTitle", "PlayerPowerLevel"};
const Item kAttack{"specialAttackButton", "specialAttackvideoad", "specialAttackTitle", "SpecialAttacksCount"};
const Item kShield{"shieldButton", "shieldvideoad", "shieldTitle", "ShieldsCount"};

}  // namespace

TEST(Upgrades, FreshProfileBuysTheFirstHealthLevelWithAllItsCash) {
  Game g("Main", gametest::Returning);
  g.Frame();
  // The title shows the stored level plus one, so level 0 reads HEALTH(1).
  EXPECT_EQ(g.TextOf("healthTitle"), "HEALTH(1)");
  EXPECT_EQ(g.TextOf("healthPrice"), "100");
  EXPECT_FALSE(g.Active("videoadHealth"));
  EXPECT_EQ(g.TextOf("pHealth"), "300");

  ASSERT_TRUE(g.Click("healthButton"));
  g.Frame();
  EXPECT_EQ(g.store().GetInt("GameCash", -1), 0);
  EXPECT_EQ(g.store().GetInt("PlayerHealthLevel", -1), 1);
  EXPECT_EQ(g.TextOf("healthTitle"), "HEALTH(2)");
  // A level costs 100 plus 50 for each one already bought: 100 at level 0, 150 at level 1.
  EXPECT_EQ(g.TextOf("healthPrice"), "150");
  // With no cash left the next level can only be had for a video, so the badge appears by the
  // frame after the purchase.
  EXPECT_TRUE(g.Active("videoadHealth"));
  EXPECT_EQ(g.TextOf("cash"), "0");
  // The fighter takes the new level at once: 120 maximum health, plus 200 to start with.
  EXPECT_EQ(g.TextOf("pHealth"), "320");
  EXPECT_EQ(Designs(g, "Health upgraded"), 1);
  EXPECT_EQ(Designs(g, "Health bought using gold"), 1);
  EXPECT_EQ(RewardedRequests(g), 0);
}

// Health level 3 gives 100 + 3 * 50 = 250 and power level 7 gives 100 + 7 * 50 = 450. Attacks and
// shields show their stock as it is, without adding one, and cost 250 whatever the stock.
TEST(Upgrades, PricesTitlesAndStocksFollowTheProfile) {
  Game g("Main", Profile(1000, 3, 7, 2, 5));
  g.Frame();
  EXPECT_EQ(g.TextOf("healthTitle"), "HEALTH(4)");
  EXPECT_EQ(g.TextOf("healthPrice"), "250");
  EXPECT_EQ(g.TextOf("powerTitle"), "POWER(8)");
  EXPECT_EQ(g.TextOf("powerPrice"), "450");
  EXPECT_EQ(g.TextOf("specialAttackTitle"), "Attacks(2)");
  EXPECT_EQ(g.TextOf("specialAttackPrice"), "250");
  EXPECT_EQ(g.TextOf("shieldTitle"), "Shields(5)");
  EXPECT_EQ(g.TextOf("shieldPrice"), "250");
}

// Cash equal to the price pays; one less offers a video instead, and the badge says so beforehand.
TEST(Upgrades, CashEqualToThePriceBuysAndOneLessPlaysAVideo) {
  struct Case {
    // health and power are the levels stored before the tap; price must be what the item costs at
    // those levels.
    Item item;
    int health, power;
    int price;
    const char* titleAfter;  // after a purchase with cash
  };
  // For example, health level 2 costs 100 + 2 * 50 = 200, and buying it moves the title from
  // HEALTH(3) to HEALTH(4).
  const Case cases[] = {
      {kHealth, 0, 0, 100, "HEALTH(2)"},
      {kHealth, 2, 0, 200, "HEALTH(4)"},
      {kPower, 0, 4, 300, "POWER(6)"},
      {kAttack, 0, 0, 250, "Attacks(1)"},
      {kShield, 0, 0, 250, "Shields(1)"},
  };
  for (const Case& c : cases) {
    for (int cash : {c.price, c.price - 1}) {
      SCOPED_TRACE(std::string(c.item.button) + " with cash " + std::to_string(cash));
      Game g("Main", Profile(cash, c.health, c.power));
      // The service never answers, so with one coin too few the test sees the request alone,
      // without a grant.
      pf::SetLocalRewardedOutcome(*g.world.services().ads, pf::RewardedOutcome::None);
      g.Frame();
      int before = g.store().GetInt(c.item.key, 0);
      bool paid = cash >= c.price;
      // Read before the tap: the badge must already tell how the tap will be paid.
      EXPECT_EQ(g.Active(c.item.badge), !paid);
      ASSERT_TRUE(g.Click(c.item.button));
      g.Frame();
      if (paid) {
        EXPECT_EQ(g.store().GetInt("GameCash", -1), 0);
        EXPECT_EQ(g.store().GetInt(c.item.key, 0), before + 1);
        EXPECT_EQ(g.TextOf(c.item.title), c.titleAfter);
        EXPECT_EQ(RewardedRequests(g), 0);
      } else {
        // Asking for a video must take no cash and raise nothing by itself.
        EXPECT_EQ(g.store().GetInt("GameCash", -1), cash);
        EXPECT_EQ(g.store().GetInt(c.item.key, 0), before);
        EXPECT_EQ(RewardedRequests(g), 1);
      }
    }
  }
}

TEST(Upgrades, BadgesMatchTheCashOnEveryItemRightAfterTheyAreShown) {
  struct Case {
    int cash;
    // True means the cash falls short of that item's price and the tap would ask for a video.
    bool health, power, attack, shield;  // badges shown
  };
  // Health level 1 costs 150, power level 3 costs 250.
  const Case cases[] = {
      {149, true, true, true, true},
      {150, false, true, true, true},
      {249, false, true, true, true},
      {250, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("cash " + std::to_string(c.cash));
    // Attack and shield cost 250 like power level 3, so those three badges go out together at 250,
    // while health's goes out at 150.
    Game g("Main", Profile(c.cash, 1, 3));
    g.Frame();
    EXPECT_EQ(g.Active("videoadHealth"), c.health);
    EXPECT_EQ(g.Active("videoad"), c.power);
    EXPECT_EQ(g.Active("specialAttackvideoad"), c.attack);
    EXPECT_EQ(g.Active("shieldvideoad"), c.shield);
  }
}

TEST(Upgrades, BadgesFollowCashThatChangesWhileThePanelIsOpen) {
  Game g("Main", Profile(300));
  g.Frame();
  EXPECT_FALSE(g.Active("shieldvideoad"));
  // Written straight to the store with no purchase, so the panel has to read the cash again by
  // itself. 99 is one below the cheapest price, 100.
  g.store().SetInt("GameCash", 99);
  g.Frame();
  EXPECT_TRUE(g.Active("shieldvideoad"));
  EXPECT_TRUE(g.Active("videoadHealth"));
}

// A video watched to the end grants the item for nothing; one closed early shows the
// notice for 1.5 s; a service that never answers changes nothing.
TEST(Upgrades, RewardedVideoOutcomes) {
  struct Case {
    Item item;
    const char* videoEvent;
    const char* titleAfter;
    // False for the special attack, whose closed video writes no log line; the other three do.
    bool logsTheClose;
  };
  const Case cases[] = {
      {kHealth, "Health bought using video", "HEALTH(2)", true},
      {kPower, "Power bought using video", "POWER(2)", true},
      {kAttack, "Special Attack bought using video", "Attacks(1)", false},
      {kShield, "Shield bought using video", "Shields(1)", true},
  };
  for (const Case& c : cases) {
    for (pf::RewardedOutcome outcome :
         {pf::RewardedOutcome::Complete, pf::RewardedOutcome::Skip, pf::RewardedOutcome::None}) {
      SCOPED_TRACE(std::string(c.item.button) + " outcome " + std::to_string(static_cast<int>(outcome)));
      // 40 is below every price here, 100 for the levels and 250 for the stocks, so each tap asks
      // for a video.
      Game g("Main", Profile(40));
      pf::SetLocalRewardedOutcome(*g.world.services().ads, outcome);
      g.Frame();
      ASSERT_TRUE(g.Click(c.item.button));
      g.Frame();  // the service answers on the frame after the request
      bool completed = outcome == pf::RewardedOutcome::Complete;
      EXPECT_EQ(g.store().GetInt("GameCash", -1), 40);
      EXPECT_EQ(g.store().GetInt(c.item.key, 0), completed ? 1 : 0);
      EXPECT_EQ(Designs(g, c.videoEvent), completed ? 1 : 0);
      // The notice belongs to a video closed early. It must stay hidden after a full one and when
      // no answer came.
      EXPECT_EQ(g.Active("AdNotAvailable"), outcome == pf::RewardedOutcome::Skip);
      if (completed) {
        EXPECT_EQ(g.TextOf(c.item.title), c.titleAfter);
      }
      std::string line = std::string("Closed rewarded from: local -> Completed ") + (completed ? "True" : "False");
      bool answered = outcome != pf::RewardedOutcome::None;
      // The line is expected once for an answered request, with True or False for the result, and
      // not at all when the service stays silent.
      EXPECT_EQ(g.Find("log", "message", line).size(), c.logsTheClose && answered ? 1u : 0u);
      if (outcome == pf::RewardedOutcome::Skip) {
        // Timing starts on the frame where the notice was first seen, not on the tap, since the
        // answer came a frame later.
        double shown = g.clock();
        ASSERT_TRUE(g.RunUntil([&] { return !g.Active("AdNotAvailable"); }, 3));
        // RunUntil gives up after 3 seconds. The tolerance is one and a half frames, 0.025 s,
        // because the notice can only vanish on a frame.
        EXPECT_NEAR(g.clock() - shown, 1.5, 1.5 / 60);
      }
    }
  }
}

TEST(Upgrades, UpgradeEventIsSentOnEveryTapWhicheverWayItIsPaid) {
  Game g("Main", Profile(150));
  pf::SetLocalRewardedOutcome(*g.world.services().ads, pf::RewardedOutcome::Skip);
  g.Frame();
  g.Click("powerButton");  // 100 with cash
  g.Frame();
  g.Click("powerButton");  // 150 wanted, 50 left: a video, closed early
  g.Run(0.1);
  // Two taps give two of these events, though only the first raised the level. The events for gold
  // and video count what was actually granted, here one and none.
  EXPECT_EQ(Designs(g, "Power upgraded"), 2);
  EXPECT_EQ(Designs(g, "Power bought using gold"), 1);
  EXPECT_EQ(Designs(g, "Power bought using video"), 0);
  EXPECT_EQ(g.store().GetInt("PlayerPowerLevel", 0), 1);
}

TEST(Upgrades, TwoHealthVideosInARowRaiseTheLevelByTwo) {
  Game g("Main", Profile(0));
  g.Frame();
  g.Click("healthButton");
  // Both taps come before any frame runs, so two requests are waiting at once. Each answer must
  // add one to the level stored at that moment, 0 to 1 to 2; a target fixed at the tap would end
  // at 1.
  g.Click("healthButton");
  g.Run(0.1);
  EXPECT_EQ(RewardedRequests(g), 2);
  EXPECT_EQ(g.store().GetInt("PlayerHealthLevel", 0), 2);
  EXPECT_EQ(g.TextOf("healthTitle"), "HEALTH(3)");
  EXPECT_EQ(g.store().GetInt("GameCash", -1), 0);
}

// The way of paying is settled at the tap, when 20 was too little. If the answer went through the
// purchase again, 5000 would now cover the 250 and drop to 4750.
TEST(Upgrades, CompletedVideoGrantsEvenWhenThePlayerCouldNowPayAndLeavesCashAlone) {
  Game g("Main", Profile(20));
  g.Frame();
  g.Click("shieldButton");
  g.store().SetInt("GameCash", 5000);  // a reward arrives while the video plays
  g.Run(0.1);
  EXPECT_EQ(g.store().GetInt("ShieldsCount", 0), 1);
  EXPECT_EQ(g.store().GetInt("GameCash", -1), 5000);
  EXPECT_EQ(g.TextOf("shieldTitle"), "Shields(1)");
}
