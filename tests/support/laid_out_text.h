// The texts on screen as the window lays them out: where each one's fitted words stand on the
// canvas and at what pixel size, with the real font's measures. Layout boxes only, no pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/font.h"
#include "render/text_layout.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace gametest {

struct Ink {
  std::string name;
  const pf::Object* object;
  const pf::Text* text;
  pf::UIRect::Rect box;  // canvas units: where the fitted words stand
  int px;
  render::TextFit fit;
};

inline render::Font& TheFont() {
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
inline bool Covered(const pf::Object* front, const pf::Object* back, const pf::UIRect::Rect& words) {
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
inline std::vector<Ink> Shown(pf::World& world, float unitPx) {
  render::Font& font = TheFont();
  std::vector<Ink> out;
  for (pf::Text* t : world.FindObjectsOfType<pf::Text>()) {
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
    out.push_back({t->object().name(), &t->object(), t, {x, r.y + (r.h - h) / 2, w, h}, fit.px, std::move(fit)});
  }
  return out;
}

inline bool Overlap(const pf::UIRect::Rect& a, const pf::UIRect::Rect& b) {
  // A pixel's touch is no overlap.
  return a.x + 1 < b.x + b.w && b.x + 1 < a.x + a.w && a.y + 1 < b.y + b.h && b.y + 1 < a.y + a.h;
}

// Two texts whose words collide on the same layer (a panel in front of another hides it).
inline bool Collide(const Ink& a, const Ink& b) {
  if (!Overlap(a.box, b.box)) return false;
  return !Covered(a.object, b.object, b.box) && !Covered(b.object, a.object, a.box);
}

}  // namespace gametest
