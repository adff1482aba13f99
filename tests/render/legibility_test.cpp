// Every text a player can meet is legible and keeps to itself: at 540 x 960 no
// letters render under 16 pixels, and at each phone size the fitted words of two
// texts shown together never overlap. Layout boxes only, no pixels: the real font's
// measures fit each text as the window would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/font.h"
#include "render/text_layout.h"
#include "support/game_harness.h"

using gametest::Game;

namespace {

struct Ink {
  std::string name;
  const pf::Object* object;
  pf::UIRect::Rect box;  // canvas units: where the fitted words stand
  int px;
};

render::Font& TheFont() {
  static render::Font font;
  static bool loaded = [] {
    std::string regular, bold, error;
    render::Font::DefaultPaths(regular, bold);
    return font.Load(regular, bold, error);
  }();
  EXPECT_TRUE(loaded);
  return font;
}

// Is the text of `back` hidden behind `front`'s side of the scene: some fairly opaque
// panel that holds `front` (or is it), drawn after `back`, covers `back`'s words?
bool Covered(const pf::Object* front, const pf::Object* back, const pf::UIRect::Rect& words) {
  // The branch of `front` below the nearest ancestor both share, and its index there.
  std::vector<const pf::Object*> up;
  for (const pf::Object* o = front; o; o = o->parent()) up.push_back(o);
  const pf::Object* common = nullptr;
  const pf::Object* backBranch = back;
  for (const pf::Object* o = back; o && !common; backBranch = o, o = o->parent())
    if (std::find(up.begin(), up.end(), o->parent()) != up.end()) common = o->parent();
  if (!common) return false;
  const pf::Object* frontBranch = front;
  while (frontBranch->parent() != common) frontBranch = frontBranch->parent();
  auto index = [&](const pf::Object* child) {
    for (size_t i = 0; common->Child(i); ++i)
      if (common->Child(i) == child) return i;
    return size_t{0};
  };
  if (index(frontBranch) < index(backBranch)) return false;  // drawn first: it is behind
  for (const pf::Object* o = front;; o = o->parent()) {
    auto* img = o->GetComponent<pf::Image>();
    auto* rect = o->GetComponent<pf::UIRect>();
    if (img && rect && img->color.a >= 0.7f) {
      pf::UIRect::Rect r = rect->CanvasRect();
      if (r.x <= words.x && r.y <= words.y && r.x + r.w >= words.x + words.w && r.y + r.h >= words.y + words.h) return true;
    }
    if (o == frontBranch) return false;
  }
}

// The words of every shown text, fitted as the window fits them at `unitPx` pixels a canvas unit.
std::vector<Ink> Shown(Game& g, float unitPx) {
  render::Font& font = TheFont();
  std::vector<Ink> out;
  for (pf::Text* t : g.world.FindObjectsOfType<pf::Text>()) {
    auto* rect = t->object().GetComponent<pf::UIRect>();
    if (!rect || t->text().empty() || !t->object().activeInHierarchy() || t->color.a <= 0.003f) continue;
    pf::UIRect::Rect r = rect->CanvasRect();
    const float pad = std::min(6.0f, r.w * 0.04f);
    // Shaped, as the window draws it.
    const render::TextMeasure measure = font.Measures(t->bold);
    render::TextFit fit = render::FitText(render::DecodeUtf8(t->text()), t->fontSize * unitPx, unitPx,
                                            std::max(1.0f, r.w - 2 * pad), r.h, t->wrap, measure);
    float w = 0;
    for (const auto& l : fit.lines) w = std::max(w, l.width);
    float h = static_cast<float>(fit.lines.size()) * fit.lineH;
    float x = t->align == pf::Text::Align::Left    ? r.x + pad
              : t->align == pf::Text::Align::Right ? r.x + r.w - pad - w
                                                   : r.x + (r.w - w) / 2;
    out.push_back({t->object().name(), &t->object(), {x, r.y + (r.h - h) / 2, w, h}, fit.px});
  }
  return out;
}

bool Overlap(const pf::UIRect::Rect& a, const pf::UIRect::Rect& b) {
  // A pixel's touch is no overlap.
  return a.x + 1 < b.x + b.w && b.x + 1 < a.x + a.w && a.y + 1 < b.y + b.h && b.y + 1 < a.y + a.h;
}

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
    for (const Ink& i : Shown(g, 540.0f / 720.0f)) EXPECT_GE(i.px, 16) << i.name;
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
      std::vector<Ink> ink = Shown(g, unitPx);
      for (size_t a = 0; a < ink.size(); ++a)
        for (size_t b = a + 1; b < ink.size(); ++b) {
          const pf::Object* oa = ink[a].object;
          const pf::Object* ob = ink[b].object;
          if (!Overlap(ink[a].box, ink[b].box)) continue;
          // A panel in front of another hides it: only texts on the same layer can collide.
          if (Covered(oa, ob, ink[b].box) || Covered(ob, oa, ink[a].box)) continue;
          EXPECT_FALSE(Overlap(ink[a].box, ink[b].box)) << ink[a].name << " and " << ink[b].name;
        }
    }
  }
}
