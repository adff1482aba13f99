// The character roster: free and bought characters, the buy boundary, browsing
// with the fighter's slide, when the selection is stored, and closing.
#include <string>

#include "fighters/character.h"
#include "roster/player_selection.h"
#include "roster/skin_item.h"
#include "support/game_harness.h"

using gametest::Game;
using Korvane::PlayerSelection;

namespace {

// Each test builds a game of its own through this fixture, so stored values and scene state do not
// leak from one case to the next. The setup callback is handed to the game before the constructor
// body runs its first frame, which is why a test that needs cash or a stored selection passes it
// here and does not write it afterwards. Both pointers borrow objects from g.world and own
// nothing, so they serve only as long as the scene they were found in.
struct Roster {
  explicit Roster(std::function<void(pf::World&)> setup = gametest::Returning) : g("Main", std::move(setup)) {
    g.Frame();
    EXPECT_TRUE(g.Click("CharactersButton"));
    g.Frame();  // the roster sets itself up on its first active frame
    selection = g.world.FindObjectOfType<PlayerSelection>();
    fighter = g.world.FindByName("Player", true)->GetComponent<Korvane::Character>();
  }
  pf::Vec3 At() const { return fighter->transform().position(); }
  int Body() const { return fighter->ActiveBodyIndex(); }
  // A missing key reads as 0, the same as a stored choice of the first character.
  int Selected() { return g.store().GetInt("SelectedPlayer", 0); }
  // The default of -1 keeps a missing key apart from a balance that was really spent down to 0.
  int Cash() { return g.store().GetInt("GameCash", -1); }

  Game g;
  PlayerSelection* selection = nullptr;
  Korvane::Character* fighter = nullptr;
};

// The slide ends where it began, to the rounding of the interpolation.
bool Home(pf::Vec3 at, pf::Vec3 home) { return pf::Distance(at, home) < 1e-4f; }

// The returned function captures both numbers by value, so it may run after this call has ended.
// It applies the returning player's setup first and then writes cash and selection, so these two
// values win over whatever that setup stored.
std::function<void(pf::World&)> WithCash(int cash, int selected = 0) {
  return [=](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("GameCash", cash);
    w.store().SetInt("SelectedPlayer", selected);
  };
}

}  // namespace

// Items, skins and fighter bodies are parallel lists joined by index. Their sizes are asserted,
// not just expected, because the loop uses one i to index all three and would read past the end of
// a shorter one.
TEST(Roster, SetUpMakesOneButtonPerCharacterFromTheFighterBodies) {
  Roster r;
  ASSERT_NE(r.selection, nullptr);
  EXPECT_EQ(PlayerSelection::Instance.Get(), r.selection);
  ASSERT_EQ(r.selection->items.size(), r.selection->skins.size());
  ASSERT_EQ(r.selection->skins.size(), r.fighter->levelBodies.size());
  for (size_t i = 0; i < r.selection->items.size(); ++i) {
    SCOPED_TRACE(i);
    Korvane::SkinItem& item = *r.selection->items[i];
    const PlayerSelection::Skin& skin = r.selection->skins[i];
    EXPECT_EQ(item.Index, static_cast<int>(i));
    EXPECT_EQ(item.object().parent(), r.selection->viewContainer.Get());
    EXPECT_EQ(skin.Name, r.fighter->levelBodies[i]->name());
    ASSERT_TRUE(skin.Icon);
    EXPECT_NE(skin.Icon->name.find(skin.Name), std::string::npos);
    EXPECT_EQ(item.Icon->sprite, skin.Icon);
    // Each copy answers its own taps, not the template's.
    EXPECT_NE(item.Icon->object().parent(), nullptr);
    // Comparing addresses proves identity: the component above this icon must be this very item.
    // An equal-looking component on another object would not pass.
    EXPECT_EQ(&item.Icon->object().parent()->GetComponent<Korvane::SkinItem>()->object(), &item.object());
    // Size marks the current button, 100 wide against 80 for the others. Nothing but index 0 has
    // been selected yet, so the first button is the wide one.
    EXPECT_EQ(item.object().GetComponent<pf::UIRect>()->size.x, i == 0 ? 100 : 80);
  }
  // Prices: the first character is free, the others rise along the roster.
  EXPECT_EQ(r.selection->skins[0].Price, 0);
  // The comparison is strict and starts at 1, so two characters at the same price fail here, and
  // so does a second character that is free.
  for (size_t i = 1; i < r.selection->skins.size(); ++i)
    EXPECT_GT(r.selection->skins[i].Price, r.selection->skins[i - 1].Price);
  // No body switch at set-up: the fighter already wears the stored character.
  EXPECT_FALSE(r.selection->IsSequenceRunning("SetSkin"));
}

// The ownership key is the character's name followed by "Player". It is absent here, so the hidden
// Buy and Lock and the visible menu buttons cannot come from a stored purchase.
TEST(Roster, FreeCharacterIsOwnedWithoutAnyStoredKey) {
  Roster r;
  EXPECT_FALSE(r.g.store().HasKey("BrawlerPlayer"));
  EXPECT_EQ(r.g.TextOf("buyPrice"), "00");
  EXPECT_EQ(r.g.TextOf("Name"), "Brawler");
  EXPECT_FALSE(r.g.Active("Buy"));
  EXPECT_FALSE(r.g.Active("Lock"));
  EXPECT_TRUE(r.g.Active("main"));
  EXPECT_TRUE(r.g.Active("MultiplayerButton"));
}

TEST(Roster, TappingAButtonShowsItsCharacter) {
  Roster r;
  // The tap goes through the button and not through OnSkinClick, so it also covers the link from
  // the button to its item's index.
  pf::Button* third = r.selection->items[2]->object().GetComponent<pf::Button>();
  ASSERT_TRUE(third->Click());
  EXPECT_EQ(r.selection->currentIndex, 2);
  EXPECT_EQ(r.g.TextOf("Name"), "Orc");
  EXPECT_EQ(r.g.TextOf("Stats"), "") << "the built-in characters all grow alike: nothing to compare";
  EXPECT_EQ(r.selection->items[2]->object().GetComponent<pf::UIRect>()->size.x, 100);
  EXPECT_EQ(r.selection->items[0]->object().GetComponent<pf::UIRect>()->size.x, 80);
}

// The two passes sit on either side of the boundary. With a price p, cash p leaves p - p = 0 and
// stores the purchase, while cash p - 1 stays as it was and brings up the message.
TEST(Roster, BuyingWithCashEqualToThePriceAndOneLess) {
  for (int offset : {0, -1}) {
    SCOPED_TRACE(offset);
    // Cash has to be in the store before a game opens, yet the price is known only from an opened
    // roster. A first game is therefore started just to read it, and a second one starts with the
    // amount worked out from it.
    Roster probe;  // the content's price of the second character
    int price = probe.selection->skins[1].Price;
    Roster r(WithCash(price + offset));
    r.selection->OnSkinClick(1);
    // Half a second lets the slide and the body change run out before the purchase is tried.
    r.g.Run(0.5);
    ASSERT_TRUE(r.g.Click("Buy"));
    // Spending all the cash on one fighter is asked about once; one short offers nothing to ask.
    EXPECT_EQ(r.g.Active("ConfirmPurchase"), offset == 0);
    if (offset == 0) {
      EXPECT_EQ(r.Cash(), price) << "nothing is paid before YES";
      ASSERT_TRUE(r.g.Click("ConfirmYes"));
    }
    r.g.Frame();
    if (offset == 0) {
      EXPECT_EQ(r.Cash(), 0);
      EXPECT_EQ(r.g.store().GetInt("GolemPlayer", 0), 1);
      // Buying also selects: the stored index moves to 1 with no further tap.
      EXPECT_EQ(r.Selected(), 1);
      EXPECT_FALSE(r.g.Active("Buy"));
      EXPECT_FALSE(r.g.Active("Lock"));
      EXPECT_TRUE(r.g.Active("main"));
      EXPECT_TRUE(r.g.Active("MultiplayerButton"));
      EXPECT_FALSE(r.g.Active("msg"));
    } else {
      EXPECT_EQ(r.Cash(), price - 1);
      EXPECT_EQ(r.g.store().GetInt("GolemPlayer", 0), 0);
      // A refused purchase leaves the stored selection on the first character, although the second
      // is the one on show.
      EXPECT_EQ(r.Selected(), 0);
      EXPECT_TRUE(r.g.Active("msg"));
      EXPECT_EQ(r.g.TextOf("msgTitle"), "NOT ENOUGH CASH");
      EXPECT_EQ(r.g.TextOf("msgDetail"), "PLAY GAME OR WATCH VIDEO TO EARN CASH");
      EXPECT_TRUE(r.g.Active("Buy"));
    }
  }
}

TEST(Roster, ClickingTheCharacterShownAgainDoesNotMoveTheFighter) {
  Roster r;
  pf::Vec3 start = r.At();
  // Index 0 is already current, so no slide may begin. The 0.3 seconds that follow would be enough
  // to see the fighter leave its place.
  r.selection->OnSkinClick(0);
  r.g.Run(0.3);
  EXPECT_FALSE(r.selection->IsSequenceRunning("SetSkin"));
  EXPECT_TRUE(Home(r.At(), start));
  EXPECT_EQ(r.g.TextOf("Name"), "Brawler");
}

TEST(Roster, BrowsingACharacterNotOwnedShowsItWithoutSelectingIt) {
  Roster r(WithCash(100));
  // Home is read before the click, as the slide starts to move the fighter from then on.
  pf::Vec3 home = r.At();
  r.selection->OnSkinClick(4);
  EXPECT_EQ(r.g.TextOf("Name"), "Rat");
  EXPECT_EQ(r.g.TextOf("buyPrice"), std::to_string(r.selection->skins[4].Price));
  EXPECT_FALSE(r.g.Active("main"));
  EXPECT_FALSE(r.g.Active("MultiplayerButton"));
  EXPECT_TRUE(r.g.Active("Buy"));
  EXPECT_TRUE(r.g.Active("Lock"));

  // It slides back ten units, changes body, and slides forward home again.
  bool reachedTheBack = false;
  // The position is checked after every single frame because the fighter only passes through the
  // far end. A check after the whole run would see it back home and miss the turn.
  for (int i = 0; i < 30; ++i) {
    r.g.Frame();
    if (pf::Distance(r.At(), r.selection->StartPosition) < 1e-3f) reachedTheBack = true;
  }
  EXPECT_TRUE(reachedTheBack);
  // StartPosition is the far end of the slide, not the resting place, so it must lie ten units
  // from where the fighter stood.
  EXPECT_NEAR(pf::Distance(r.selection->StartPosition, home), 10, 1e-4);
  EXPECT_TRUE(Home(r.At(), home));
  EXPECT_EQ(r.Body(), 4);
  EXPECT_EQ(r.Selected(), 0);

  // Closing takes the fighter back to the stored character, then gives the menu back.
  ASSERT_TRUE(r.g.Click("RosterClose"));
  EXPECT_TRUE(r.g.Active("main"));
  // This stops one frame short of half a second. The fighter is already home in body 0 while the
  // panel is still open, and the single frame below is the one that swaps the roster for the
  // upgrade panel. It pins the order: the body returns first, the panel closes after.
  r.g.Run(0.5 - 1.0 / 60);
  EXPECT_EQ(r.Body(), 0);
  EXPECT_TRUE(Home(r.At(), home));
  EXPECT_TRUE(r.g.Active("characterSelection"));
  EXPECT_FALSE(r.g.Active("upgradePanel"));
  r.g.Frame();
  EXPECT_FALSE(r.g.Active("characterSelection"));
  EXPECT_TRUE(r.g.Active("upgradePanel"));
  EXPECT_TRUE(r.g.Active("main"));
}

// Ownership is planted under the name of the character at index 2, so the click browses something
// the player may select. The store must still read 0 right after the click and 2 once the body has
// changed, which ties the write to the switch.
TEST(Roster, BrowsingAnOwnedCharacterStoresItAtTheBodySwitch) {
  Roster r([](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("OrcPlayer", 1);
  });
  r.selection->OnSkinClick(2);
  EXPECT_EQ(r.Selected(), 0);  // not at the click
  ASSERT_TRUE(r.g.RunUntil([&] { return r.Body() == 2; }, 1));
  EXPECT_EQ(r.Selected(), 2);
}

TEST(Roster, PanelClosedBeforeTheSwitchKeepsTheStoredSelection) {
  Roster r([](pf::World& w) {
    gametest::Returning(w);
    w.store().SetInt("OrcPlayer", 1);
  });
  r.selection->OnSkinClick(2);
  // The panel is hidden directly, without the close button, while the slide is still under way.
  // Half a second would normally cover the switch, so an unchanged body and store show that the
  // pending change was dropped.
  r.g.Obj("characterSelection")->SetActive(false);
  r.g.Run(0.5);
  EXPECT_EQ(r.Selected(), 0);
  EXPECT_EQ(r.Body(), 0);
}

TEST(Roster, TwoQuickClicksEndOnTheSecondCharacterAtHome) {
  Roster r;
  pf::Vec3 home = r.At();
  r.selection->OnSkinClick(3);
  r.g.Frame();
  // The second click lands one frame into the first slide, when the fighter is already on the
  // move. Home must remain the position from before both clicks; taking the current position as
  // home would leave the fighter displaced for good.
  r.selection->OnSkinClick(5);
  r.g.Run(1);
  EXPECT_EQ(r.Body(), 5);
  EXPECT_TRUE(Home(r.At(), home));
  EXPECT_EQ(r.g.TextOf("Name"), "Luchador");
}

TEST(Roster, PurchaseSurvivesARestartAndDressesTheNextMatch) {
  Roster r(WithCash(100000));
  r.selection->OnSkinClick(6);
  r.g.Run(0.5);
  // No question is answered here: the purchase is expected in the store straight after Buy, since
  // this price leaves cash over.
  ASSERT_TRUE(r.g.Click("Buy"));
  EXPECT_EQ(r.g.store().GetInt("RobotPlayer", 0), 1);
  EXPECT_EQ(r.Selected(), 6);
  EXPECT_EQ(r.Cash(), 100000 - r.selection->skins[6].Price);
  r.g.Click("RosterClose");
  // Closing takes half a second, so 0.6 leaves a margin before the settings are opened.
  r.g.Run(0.6);

  r.g.Click("SettingsButton");
  r.g.Click("RestartButton");
  r.g.Run(0.2);
  // The fighter is looked up again because r.fighter was found before the restart.
  auto* fighter = r.g.world.FindByName("Player", true)->GetComponent<Korvane::Character>();
  EXPECT_EQ(fighter->ActiveBodyIndex(), 6);
  r.g.Click("CharactersButton");
  r.g.Frame();
  EXPECT_EQ(r.g.TextOf("Name"), "Robot");
  EXPECT_FALSE(r.g.Active("Buy"));
  EXPECT_TRUE(r.g.Active("main"));
}

// A selection out of the roster's range (from older content, or a script) opens the
// roster on the character the fighter wears instead of failing.
TEST(Roster, StoredSelectionOutOfRangeOpensOnTheCharacterTheFighterWears) {
  for (int stored : {8, 11, -3}) {
    SCOPED_TRACE(stored);
    Roster r(WithCash(0, stored));
    int n = static_cast<int>(r.selection->skins.size());
    // A stored index past the end wraps round: in a roster of eight, 8 gives 0 and 11 gives 3.
    // Negative values need their own branch, as the remainder of -3 by 8 is -3 in C++ and not a
    // valid index.
    int expected = stored < 0 ? 0 : stored % n;
    EXPECT_EQ(r.selection->currentIndex, expected);
    EXPECT_EQ(r.Body(), expected);
    r.g.Click("RosterClose");
    r.g.Run(0.6);
    EXPECT_EQ(r.Selected(), stored);  // what was stored stays
    EXPECT_FALSE(r.g.Active("characterSelection"));
  }
}

TEST(Roster, UnknownIndexChangesNothing) {
  Roster r;
  r.selection->OnSkinClick(99);
  r.selection->OnSkinClick(-1);
  EXPECT_EQ(r.selection->currentIndex, 0);
  EXPECT_EQ(r.g.TextOf("Name"), "Brawler");
  // Each refused index logs one warning, so the two calls leave exactly two, and the character on
  // show stays as it was.
  EXPECT_EQ(r.g.Find("log", "level", "warning").size(), 2u);
}
