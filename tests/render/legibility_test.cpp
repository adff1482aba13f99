// Every text a player can meet is legible and keeps to itself: at 540 x 960 no
// letters render under 16 pixels, and at each phone size the fitted words of two
// texts shown together never overlap. Layout boxes only, no pixels: the real font's
// measures fit each text as the window would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/laid_out_text.h"

using gametest::Game;
using gametest::Ink;
using gametest::Shown;

namespace {

// The screens a player meets, each reached from a fresh game.
struct Screen {
  const char* name;
  std::function<void(pf::World&)> profile;
  std::function<void(Game&)> reach;
};

void NewPlayer(pf::World&) {}
std::vector<Screen> Screens() {
  return {
      {"name panel", NewPlayer, [](Game& g) { g.Run(0.1); }},
      {"start panel", gametest::Returning, [](Game& g) { g.Run(0.1); }},
      {"settings", gametest::Returning, [](Game& g) { g.Run(0.1); g.Click("SettingsButton"); }},
      {"roster", gametest::Returning, [](Game& g) { g.Run(0.1); g.Click("CharactersButton"); g.Run(0.5); }},
      {"match", gametest::Returning, [](Game& g) { g.Run(0.1); g.Click("main"); g.Run(3.2); }},
  };
}

}  // namespace

TEST(Legibility, NoTextRendersUnderSixteenPixelsAt540x960) {
  for (const Screen& s : Screens()) {
    SCOPED_TRACE(s.name);
    Game g("Main", s.profile);
    s.reach(g);
    for (const Ink& i : Shown(g.world, 540.0f / 720.0f)) EXPECT_GE(i.px, 16) << i.name;
  }
}

TEST(Legibility, NothingOverlapsAtFourPhoneSizes) {
  const int sizes[][2] = {{540, 960}, {720, 1280}, {390, 844}, {360, 640}};
  for (const auto& size : sizes) {
    // The canvas keeps its shape: the smaller ratio of window to canvas scales it.
    float unitPx = std::min(static_cast<float>(size[0]) / 720.0f, static_cast<float>(size[1]) / 1280.0f);
    for (const Screen& s : Screens()) {
      SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
      Game g("Main", s.profile);
      s.reach(g);
      std::vector<Ink> ink = Shown(g.world, unitPx);
      for (size_t a = 0; a < ink.size(); ++a)
        for (size_t b = a + 1; b < ink.size(); ++b) {
          // A panel in front of another hides it: only texts on the same layer can collide.
          EXPECT_FALSE(gametest::Collide(ink[a], ink[b])) << ink[a].name << " and " << ink[b].name;
        }
    }
  }
}
