// The menus a player reads along a line, mirrored in a language written right to left: the
// upgrades run from the right, the settings' switches too, while the fighters' plates and the
// dial keep their sides; back in a left-to-right language every piece is where it was.
#include <map>
#include <string>

#include "platform/language.h"
#include "support/game_harness.h"

using gametest::Game;

namespace {

// The middle of each named piece on the canvas, left to right.
float MiddleX(Game& g, const char* name) {
  auto* r = g.Get<pf::UIRect>(name);
  if (!r) return -1;
  const pf::UIRect::Rect c = r->CanvasRect();
  return c.x + c.w / 2;
}

constexpr const char* kPieces[] = {"healthButton", "shieldButton", "healthPrice", "videoadHealth",
                                   "soundOnOff",   "reducedMotionOnOff", "pIcon", "aIcon", "Dial"};

std::map<std::string, float> Places(Game& g) {
  std::map<std::string, float> out;
  for (const char* name : kPieces) out[name] = MiddleX(g, name);
  return out;
}

}  // namespace

TEST(RightToLeft, TheUpgradesAndSettingsMirrorAndTheArenaKeepsItsSides) {
  struct Case {
    const char* code;
    bool mirrored;
  } cases[] = {{"en", false}, {"de", false}, {"ar", true}, {"ar_XB", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Game g("Main", [&](pf::World& w) {
      gametest::Returning(w);
      w.language().SetFolder(DIALBRAWL_TEST_LOCALE_DIR);
      w.store().SetString(pf::Language::kKey, c.code);
    });
    g.Run(0.1);
    ASSERT_TRUE(g.Click("SettingsButton"));
    g.Frame();
    const auto at = Places(g);
    EXPECT_EQ(at.at("healthButton") > at.at("shieldButton"), c.mirrored) << "the first upgrade stands on the reading side";
    EXPECT_EQ(at.at("soundOnOff") > at.at("reducedMotionOnOff"), c.mirrored);
    // Inside a card too: the badge goes to the other corner.
    EXPECT_EQ(at.at("videoadHealth") < at.at("healthButton"), c.mirrored);
    EXPECT_LT(at.at("pIcon"), at.at("aIcon")) << "the player's plate stays on the left";
    EXPECT_FLOAT_EQ(at.at("Dial"), 360) << "the dial stays in the middle";
  }
}

TEST(RightToLeft, SwitchingToALeftToRightLanguagePutsEveryPieceBack) {
  Game english("Main", [](pf::World& w) {
    gametest::Returning(w);
    w.language().SetFolder(DIALBRAWL_TEST_LOCALE_DIR);
  });
  english.Run(0.1);
  const auto before = Places(english);

  Game g("Main", [](pf::World& w) {
    gametest::Returning(w);
    w.language().SetFolder(DIALBRAWL_TEST_LOCALE_DIR);
    w.store().SetString(pf::Language::kKey, "ar");
  });
  g.Run(0.1);
  ASSERT_NE(Places(g), before);
  g.store().SetString(pf::Language::kKey, "en");
  g.Frame();
  EXPECT_EQ(Places(g), before);
  g.store().SetString(pf::Language::kKey, "ar");
  g.Frame();
  EXPECT_GT(MiddleX(g, "healthButton"), MiddleX(g, "shieldButton")) << "and mirrored again";
}
