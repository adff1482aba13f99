// A big purchase asks once before the cash goes: YES buys as the tap would have, NO keeps all.
#include <string>

#include "support/game_harness.h"
#include "ui/purchase_confirm.h"

using gametest::Game;

TEST(PurchaseConfirm, AsksOnlyForAPriceOfWeightThatTheCashCanPay) {
  const struct {
    int price, cash;
    bool asks;
  } cases[] = {
      {1600, 1700, true},    // nearly all of it
      {500, 500, true},      // all of it, at the least price asked about
      {499, 499, false},     // small purchases go through at once
      {1600, 3200, false},   // half the cash or less
      {1600, 3199, true},
      {1600, 1599, false},   // not enough: the tap offers a video instead, nothing to confirm
      {250, 260, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PurchaseConfirm::Asks(c.price, c.cash), c.asks) << c.price << " of " << c.cash;
}

TEST(PurchaseConfirm, NoKeepsEverythingAndYesBuysOnce) {
  Game g("Main", [](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("GameCash", 1700);
    w.store().SetInt("PlayerPowerLevel", 30);  // the next level costs 1600
  });
  g.Run(0.1);
  ASSERT_EQ(g.TextOf("powerPrice"), "1600");
  ASSERT_TRUE(g.Click("powerButton"));
  EXPECT_TRUE(g.Active("ConfirmPurchase"));
  EXPECT_EQ(g.TextOf("ConfirmQuestion"), "SPEND 1600\nOF YOUR 1700?");
  ASSERT_TRUE(g.Click("ConfirmNo"));
  g.Frame();
  EXPECT_FALSE(g.Active("ConfirmPurchase"));
  EXPECT_EQ(g.store().GetInt("GameCash"), 1700);
  EXPECT_EQ(g.store().GetInt("PlayerPowerLevel"), 30);

  ASSERT_TRUE(g.Click("powerButton"));
  ASSERT_TRUE(g.Click("ConfirmYes"));
  g.Frame();
  EXPECT_EQ(g.store().GetInt("GameCash"), 100);
  EXPECT_EQ(g.store().GetInt("PlayerPowerLevel"), 31);
  EXPECT_EQ(g.Find("analytics", "name", "Power bought using gold").size(), 1u);
  EXPECT_FALSE(g.Click("ConfirmYes")) << "the question is gone with its answer";
}
