// The versus search screen: cutting the names text, picking the opponent's
// name, the tip rotation, and the timing from opening to the versus match.
#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "scenes/opponent_names.h"
#include "search/search_handler.h"
#include "support/game_harness.h"

using gametest::Game;

namespace {

void Stage4(pf::World& w) {
  gametest::Returning(w);
  w.store().SetInt("GameLevel", 4);
}

SearchHandler& Screen(Game& g) { return *g.world.FindObjectOfType<SearchHandler>(true); }

// Clock of the first activation of `object` to `value` at or after `from`, or -1.
double ActiveAt(const Game& g, const std::string& object, bool value, double from = 0) {
  for (const auto& e : g.events)
    if (e["kind"] == "active" && e["object"] == object && e["value"] == value && e["t"].get<double>() >= from)
      return e["t"].get<double>();
  return -1;
}

double SceneAt(const Game& g, const std::string& name) {
  for (const auto& e : g.events)
    if (e["kind"] == "scene" && e["name"] == name) return e["t"].get<double>();
  return -1;
}

bool IsTip(const SearchHandler& s, const std::string& text) {
  for (const auto& t : s.tips)
    if (t == text) return true;
  return false;
}

}  // namespace

TEST(SearchNames, TextIsCutAtEveryCommaAndKeptExactly) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"Ann,Bob", {"Ann", "Bob"}},
      {"Ann,,Bob", {"Ann", "", "Bob"}},
      {"Ann, Bob", {"Ann", " Bob"}},
      {"Ann,\nBob", {"Ann", "\nBob"}},
      {"Ann,", {"Ann", ""}},
      {"Solo", {"Solo"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SearchHandler::SplitNames(c.text), c.pieces);
  }
}

TEST(SearchNames, ShippedTextHasManyNamesAFewEmptyPiecesAndNoBlankOnes) {
  std::vector<std::string> pieces = SearchHandler::SplitNames(scenes::OpponentNamesText());
  int names = 0, empty = 0;
  for (const std::string& p : pieces) {
    if (p.empty()) {
      ++empty;
      continue;
    }
    ++names;
    EXPECT_EQ(p.find_first_not_of(" \t\r\n"), 0u) << "\"" << p << "\"";
    EXPECT_EQ(p.find_last_not_of(" \t\r\n"), p.size() - 1) << "\"" << p << "\"";
  }
  EXPECT_GE(names, 60);
  EXPECT_GE(empty, 2);
  EXPECT_LT(empty, names / 5);
}

// Many screens in one world, each drawing its own name once.
TEST(SearchNames, EmptyPiecesGiveRockNamesAboutAsOftenAsThePiecesCount) {
  pf::World w(7);
  const std::regex rock("Rock([0-9]+)");
  const int kScreens = 900;
  std::vector<SearchHandler*> screens;
  for (int i = 0; i < kScreens; ++i) {
    pf::Object& o = w.CreateObject("Screen" + std::to_string(i));
    auto& s = o.AddComponent<SearchHandler>();
    s.OpponentName = &o.AddComponent<pf::Text>();
    s.textFile = "Ann,,Bob";
    screens.push_back(&s);
  }
  w.Frame(1.0 / 60);
  int rocks = 0, ann = 0, bob = 0;
  for (SearchHandler* s : screens) {
    const std::string& name = s->OpponentName->text();
    std::smatch m;
    if (std::regex_match(name, m, rock)) {
      ++rocks;
      int n = std::stoi(m[1]);
      EXPECT_GE(n, 0);
      EXPECT_LE(n, 1110);
    } else if (name == "Ann") {
      ++ann;
    } else if (name == "Bob") {
      ++bob;
    } else {
      ADD_FAILURE() << "unexpected name \"" << name << "\"";
    }
    s->Close();
  }
  // A third each, give or take well over four standard deviations (about 14).
  for (int count : {rocks, ann, bob}) {
    EXPECT_GT(count, 240);
    EXPECT_LT(count, 360);
  }
}

TEST(SearchNames, SpaceAfterACommaStaysInTheName) {
  pf::World w(3);
  pf::Object& o = w.CreateObject("Screen");
  auto& s = o.AddComponent<SearchHandler>();
  s.OpponentName = &o.AddComponent<pf::Text>();
  s.textFile = " Ann";
  w.Frame(1.0 / 60);
  EXPECT_EQ(s.OpponentName->text(), " Ann");
  EXPECT_EQ(w.store().GetString("OpponentName"), " Ann");
}

TEST(Search, OpeningShowsBothNamesStoresTheOpponentAndTheFirstTipAtOnce) {
  Game g("Main", Stage4);
  g.Run(0.2);
  ASSERT_TRUE(g.Click("MultiplayerButton"));
  g.Frame();
  SearchHandler& s = Screen(g);
  EXPECT_EQ(s.PlayerName->text(), "Tester");
  std::string opponent = s.OpponentName->text();
  EXPECT_FALSE(opponent.empty());
  EXPECT_EQ(g.store().GetString("OpponentName"), opponent);
  EXPECT_TRUE(IsTip(s, s.PlaceHolder->text())) << s.PlaceHolder->text();
  EXPECT_FALSE(s.SearchComplete->activeSelf());
}

TEST(Search, TipsRotateEveryTwelveSeconds) {
  Game g("Main", Stage4);
  g.Run(0.2);
  g.Click("MultiplayerButton");
  double opened = g.clock();
  Screen(g).CancelInvoke("ShowSearchComplete");  // a search long enough to watch the tips
  g.Run(30);
  std::vector<double> printed;
  for (const auto& e : g.events)
    if (e["kind"] == "text" && e["object"] == "PlaceHolder" && e["value"] != "") printed.push_back(e["t"].get<double>());
  ASSERT_EQ(printed.size(), 3u);
  // At once: on the frame after the tap that opened the screen.
  EXPECT_NEAR(printed[0] - opened, 0, 1.0 / 60 + 1e-6);
  EXPECT_NEAR(printed[1] - opened, 12, 1e-6);
  EXPECT_NEAR(printed[2] - opened, 24, 1e-6);
  EXPECT_TRUE(IsTip(Screen(g), Screen(g).PlaceHolder->text()));
}

// The banner comes 5 to 19 whole seconds after the opening, and the versus match
// exactly 2 s after it, whatever the draw.
TEST(Search, BannerAndSceneChangeStayWithinTheirBounds) {
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Game g("Main", Stage4, seed);
    g.Run(0.2);
    g.Click("MultiplayerButton");
    double opened = g.clock();
    g.Frame();  // the names are drawn on the screen's first frame, before any scene change
    std::string opponent = g.store().GetString("OpponentName");
    ASSERT_TRUE(g.RunUntil([&] { return g.world.ActiveSceneName() == "Multiplayer"; }, 22));
    double banner = ActiveAt(g, "SearchComplete", true) - opened;
    double scene = SceneAt(g, "Multiplayer") - opened;
    EXPECT_GE(banner, 5 - 1e-6);
    EXPECT_LE(banner, 19 + 1e-6);
    EXPECT_NEAR(banner, std::round(banner), 1e-6);
    EXPECT_NEAR(scene - banner, 2, 1.0 / 60 + 1e-6);
    EXPECT_EQ(g.store().GetString("OpponentName"), opponent);
    g.Run(0.2);
    // The versus scene names the opponent, without leading white space.
    EXPECT_EQ(g.TextOf("OpponentName"), opponent);
  }
}

TEST(Search, CloseBeforeTheBannerStopsTheSearchAndKeepsTheName) {
  Game g("Main", Stage4);
  g.Run(0.2);
  g.Click("MultiplayerButton");
  g.Run(1);
  std::string opponent = g.store().GetString("OpponentName");
  ASSERT_FALSE(opponent.empty());
  ASSERT_TRUE(g.Click("SearchClose"));
  EXPECT_FALSE(g.Active("LoadingPanel"));
  g.Run(25);
  EXPECT_EQ(g.world.ActiveSceneName(), "Main");
  EXPECT_EQ(ActiveAt(g, "SearchComplete", true), -1);
  EXPECT_EQ(g.store().GetString("OpponentName"), opponent);

  // Opening again starts a fresh wait but keeps the first name.
  size_t stores = g.Find("store", "key", "OpponentName").size();
  g.Click("MultiplayerButton");
  double reopened = g.clock();
  ASSERT_TRUE(g.RunUntil([&] { return g.world.ActiveSceneName() == "Multiplayer"; }, 22));
  double banner = ActiveAt(g, "SearchComplete", true, reopened) - reopened;
  EXPECT_GE(banner, 5 - 1e-6);
  EXPECT_LE(banner, 19 + 1e-6);
  EXPECT_EQ(g.Find("store", "key", "OpponentName").size(), stores);
  EXPECT_EQ(g.store().GetString("OpponentName"), opponent);
}

TEST(Search, CloseDuringTheBannerStopsTheSceneChange) {
  Game g("Main", Stage4);
  g.Run(0.2);
  g.Click("MultiplayerButton");
  ASSERT_TRUE(g.RunUntil([&] { return Screen(g).SearchComplete->activeSelf(); }, 20));
  g.Run(1);
  g.Click("SearchClose");
  g.Run(5);
  EXPECT_EQ(g.world.ActiveSceneName(), "Main");
}

// A load already asked for in the frame the versus match comes due (a script's
// restart here) is the one carried out; the search does not load over it.
TEST(Search, TheVersusLoadDoesNotOverrideALoadAlreadyAskedFor) {
  Game g("Main", Stage4);
  g.Run(0.2);
  g.Click("MultiplayerButton");
  ASSERT_TRUE(g.RunUntil([&] { return Screen(g).SearchComplete->activeSelf(); }, 20));
  double due = g.world.time().time + 2;
  bool asked = false;
  g.world.SetInputPhase([&](pf::World& w) {
    if (asked || w.time().time + 1e-6 < due) return;
    asked = true;
    w.FindComponentByType("UIManager")->CallHandler("OnRestartClick");
  });
  ASSERT_TRUE(g.RunUntil([&] { return asked; }, 3));
  g.world.SetInputPhase({});
  EXPECT_EQ(g.world.ActiveSceneName(), "Main");
  EXPECT_EQ(g.Find("scene").size(), 2u);
  EXPECT_EQ(g.Find("log", "message", "load of \"Multiplayer\" dropped: \"Main\" loads at the end of this frame").size(), 1u);
  g.Run(25);
  EXPECT_EQ(g.world.ActiveSceneName(), "Main") << "the new menu starts no search of its own";
}

// Reduced motion: the found banner comes on a still VS badge; without it the badge pops.
TEST(Search, ReducedMotionKeepsTheVsBadgeStill) {
  struct Case {
    int reduced;
    bool pops;
  };
  const Case cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reduced);
    Game g("Main", [&](pf::World& w) {
      Stage4(w);
      w.store().SetInt("ReducedMotion", c.reduced);
    });
    g.Run(0.2);
    g.Click("MultiplayerButton");
    ASSERT_TRUE(g.RunUntil([&] { return Screen(g).SearchComplete->activeSelf(); }, 20));
    float widest = 1;
    for (int i = 0; i < 90 && g.world.ActiveSceneName() == "Main"; ++i) {
      g.Frame();
      pf::Object* vs = Screen(g).VS.Get();
      if (vs) widest = std::max(widest, std::fabs(vs->transform().localScale().x));
    }
    if (c.pops) {
      EXPECT_GT(widest, 1.5f);
    } else {
      EXPECT_EQ(widest, 1.0f);
    }
  }
}
