// The main screens, the first run's two panels too, laid out in every language the game ships
// and in the two developer's languages (long texts, right to left), at a small phone, a phone
// and a landscape tablet: every text inside its box and on screen, no two texts over each
// other, none under 16 pixels at 540 x 960, and a glyph for every letter in the fonts the game
// draws with. Layout boxes from the real font's measures, no pixels: it plays in seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scenes/ui_builder.h"
#include "scenes/window_layout.h"
#include "support/game_harness.h"
#include "support/laid_out_text.h"
#include "ui/ui_manager.h"

using gametest::Game;
using gametest::Ink;

namespace {

// The faces a letter may come from: the game's own chain, the faces it draws with, asked as the
// window asks them (a script's face is opened the first time one of its letters is asked for).
class FontChain {
 public:
  bool Has(uint32_t cp) const {
    std::string one;
    if (cp < 0x80) {
      one += static_cast<char>(cp);
    } else if (cp < 0x800) {
      one += static_cast<char>(0xC0 | (cp >> 6));
      one += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      one += static_cast<char>(0xE0 | (cp >> 12));
      one += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      one += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      one += static_cast<char>(0xF0 | (cp >> 18));
      one += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      one += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      one += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return gametest::TheFont().HasGlyphs(one);
  }
};

// Letters that draw nothing of their own: spaces, line breaks and the marks that set a
// text's direction (a shaper reads them, no glyph shows them).
bool DrawsNothing(uint32_t cp) {
  return cp == ' ' || cp == '\n' || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF;
}

std::vector<std::string> CodesIn(const std::string& path) {
  std::vector<std::string> codes;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    for (std::string code; words >> code;) codes.push_back(code);
  }
  return codes;
}

// English, every shipped language and the developer's ones.
std::vector<std::string> Languages() {
  std::vector<std::string> all = {"en"};
  for (const char* list : {"/LINGUAS", "/PSEUDO"})
    for (const std::string& code : CodesIn(std::string(DIALBRAWL_TEST_LOCALE_DIR) + list)) all.push_back(code);
  return all;
}

// `stage` 0: a new player, met by the name entry.
std::function<void(pf::World&)> Speaking(const std::string& code, int stage) {
  return [code, stage](pf::World& w) {
    if (stage > 0) gametest::Returning(w);
    if (stage > 0) w.store().SetInt("GameLevel", stage);
    w.language().SetFolder(DIALBRAWL_TEST_LOCALE_DIR);
    w.store().SetString(pf::Language::kKey, code);
  };
}

Korvane::UIManager& Ui(Game& g) { return *g.world.FindObjectOfType<Korvane::UIManager>(); }

struct Screen {
  const char* name;
  int stage;  // versus opens at stage 4; below it its lock shows; 0 is a new player
  std::function<void(Game&)> reach;
};

const Screen kScreens[] = {
    {"name entry", 0, [](Game& g) { g.Run(0.1); }},
    {"first fighter", 0, [](Game& g) { g.Run(0.1); g.Get<pf::InputField>("InputF")->SetText("Kim"); g.Click("NameConfirm"); g.Run(0.2); }},
    {"start and upgrades", 1, [](Game& g) { g.Run(0.1); }},
    {"roster", 1, [](Game& g) { g.Run(0.1); g.Click("CharactersButton"); g.Run(0.5); }},
    {"settings", 1, [](Game& g) { g.Run(0.1); g.Click("SettingsButton"); g.Run(0.1); }},
    {"match", 1, [](Game& g) { g.Run(0.1); g.Click("main"); g.Run(3.2); }},
    {"won", 1, [](Game& g) { g.Run(0.1); g.Click("main"); g.Run(1); Ui(g).OnGameEnd(true); g.Run(0.5); }},
    {"lost", 1, [](Game& g) { g.Run(0.1); g.Click("main"); g.Run(1); Ui(g).OnGameEnd(false); g.Run(0.5); }},
    {"versus search", 4, [](Game& g) { g.Run(0.1); g.Click("MultiplayerButton"); g.Run(0.5); }},
};

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{360, 640}, {540, 960}, {1024, 600}};

bool Ellipsized(const Ink& ink) {
  if (ink.text->text().find("\u2026") != std::string::npos) return false;
  for (const render::TextLine& l : ink.fit.lines)
    if (std::find(l.cps.begin(), l.cps.end(), render::kEllipsis) != l.cps.end()) return true;
  return false;
}

// What is wrong with the screen as it stands, one line a fault.
std::vector<std::string> Faults(Game& g, const Size& size, const FontChain* glyphs) {
  std::vector<std::string> faults;
  scenes::WindowLayout layout;
  const pf::UIRect::Rect view = layout.Arrange(g.world, static_cast<float>(size.w), static_cast<float>(size.h));
  g.Frame();
  const float unitPx = std::min(static_cast<float>(size.w) / view.w, static_cast<float>(size.h) / view.h);
  const std::vector<Ink> ink = gametest::Shown(g.world, unitPx);
  for (const Ink& i : ink) {
    const std::string what = i.name + " \"" + i.text->text() + "\"";
    if (Ellipsized(i)) faults.push_back(what + " does not fit its box");
    const pf::UIRect::Rect& b = i.box;
    if (b.x < view.x - 1 || b.y < view.y - 1 || b.x + b.w > view.x + view.w + 1 || b.y + b.h > view.y + view.h + 1)
      faults.push_back(what + " stands partly off the screen");
    if (size.w == 540 && size.h == 960 && i.px < 16)
      faults.push_back(what + " renders at " + std::to_string(i.px) + " px");
    if (glyphs)
      for (uint32_t cp : render::DecodeUtf8(i.text->text()))
        if (!DrawsNothing(cp) && !glyphs->Has(cp)) {
          std::ostringstream hex;
          hex << std::hex << std::uppercase << cp;
          faults.push_back(what + " has no glyph for U+" + hex.str());
          break;
        }
  }
  for (size_t a = 0; a < ink.size(); ++a)
    for (size_t b = a + 1; b < ink.size(); ++b)
      if (gametest::Collide(ink[a], ink[b])) faults.push_back(ink[a].name + " and " + ink[b].name + " overlap");
  return faults;
}

}  // namespace

TEST(Layouts, EveryScreenFitsInEveryLanguageAtThreeWindowSizes) {
  const FontChain glyphs;
  const std::vector<std::string> languages = Languages();
  ASSERT_GE(languages.size(), 15u) << "English, the shipped languages and the two developer's ones";
  for (const std::string& code : languages)
    for (const Screen& screen : kScreens) {
      Game g("Main", Speaking(code, screen.stage));
      screen.reach(g);
      ASSERT_EQ(g.world.language().code(), code);
      for (const Size& size : kSizes) {
        const bool first = &size == &kSizes[0];
        for (const std::string& fault : Faults(g, size, first ? &glyphs : nullptr))
          ADD_FAILURE() << code << ", " << screen.name << " at " << size.w << "x" << size.h << ": " << fault;
      }
    }
}

// The check itself finds each kind of fault, on labels made wrong on purpose.
TEST(Layouts, TheCheckFindsEachKindOfFault) {
  const FontChain glyphs;
  Game g("Main", gametest::Returning);
  g.Run(0.1);
  pf::Object& canvas = *g.Obj("Canvas");
  const struct {
    const char* name;
    scenes::Box box;
    const char* words;
    float size;
    bool wrap;
    const char* fault;
  } cases[] = {
      {"Cramped", {{0.5f, 0.5f}, {0, 0}, {60, 30}}, "A caption far too long for its box", 24, false, "Cramped \"A caption far too long for its box\" does not fit its box"},
      {"Tiny", {{0.5f, 0.5f}, {0, 200}, {300, 40}}, "Small print", 12, true, "Tiny \"Small print\" renders at 9 px"},
      {"Beyond", {{1, 0.5f}, {60, -200}, {200, 40}}, "Out", 24, true, "Beyond \"Out\" stands partly off the screen"},
      {"Unknown", {{0.5f, 0.5f}, {0, -200}, {200, 40}}, "\u0378", 24, true, "has no glyph for U+378"},
      {"First", {{0.5f, 0.5f}, {0, -400}, {200, 40}}, "ONE", 24, true, "First and Second overlap"},
      {"Second", {{0.5f, 0.5f}, {10, -400}, {200, 40}}, "TWO", 24, true, nullptr},
  };
  for (const auto& c : cases) scenes::Label(g.world, canvas, c.name, c.box, std::string(c.words), c.size).wrap = c.wrap;
  const std::vector<std::string> faults = Faults(g, {540, 960}, &glyphs);
  for (const auto& c : cases) {
    if (!c.fault) continue;
    const bool found = std::any_of(faults.begin(), faults.end(), [&](const std::string& f) { return f.find(c.fault) != std::string::npos; });
    EXPECT_TRUE(found) << c.fault;
  }
}
