// The second arrangement of the menus, for a window wider than tall.
#include "scenes/window_layout.h"

#include <cmath>
#include <string_view>

#include "platform/world.h"

namespace scenes {

namespace {

constexpr float kWideWidth = 1280, kWideHeight = 720;

// Where the menus' pieces go on the wide canvas. Everything anchored to a canvas edge
// (the menu buttons down the left, VERSUS on the right, the close crosses) follows its
// edge by itself; these are the pieces that would otherwise meet on the shorter canvas.
struct WidePlace {
  std::string_view name;
  pf::Vec2 anchor, offset, size;
};
constexpr WidePlace kWide[] = {
    // The plates and the cash strip run the whole width: the fighters' faces at its ends.
    {"HUD", {0.5f, 1}, {0, -110}, {kWideWidth, 220}},
    {"InfoStrip", {0.5f, 1}, {0, -250}, {kWideWidth, 40}},
    // Under the name: the start's words, the tip, and the upgrades along the bottom.
    {"TapToStartCaption", {0.5f, 0}, {0, 352}, {600, 76}},
    {"DialHint", {0.5f, 0}, {0, 282}, {640, 64}},
    {"DialHintCaption", {0.5f, 0.5f}, {0, 0}, {630, 60}},
    {"upgradePanel", {0.5f, 0}, {0, 135}, {700, 230}},
    // The roster's card below the start's words, a little shorter; the lock over the fighter.
    {"RosterCard", {0.5f, 0}, {0, 156}, {720, 312}},
    {"Lock", {0.5f, 0.5f}, {0, 80}, {280, 90}},
    {"SearchTitle", {0.5f, 1}, {0, -90}, {660, 70}},
    {"PlaceHolder", {0.5f, 0}, {0, 100}, {640, 120}},
    {"NameCard", {0.5f, 0.5f}, {0, 40}, {600, 420}},
    {"CharacterSelectionTitle", {0.5f, 1}, {0, -60}, {640, 70}},
    // The pause card moves up: QUIT, under it in the window, still fits.
    {"SettingsCard", {0.5f, 0.5f}, {0, 50}, {620, 600}},
};

// The screens of the menus.
constexpr std::string_view kMenus[] = {"main", "characterSelection", "LoadingPanel", "NamePanel", "CharacterSelectionPanel"};

pf::Object* Below(pf::Object& o, std::string_view name) {
  for (pf::Object* child : o.children()) {
    if (child->destroyed()) continue;
    if (child->name() == name) return child;
    if (pf::Object* found = Below(*child, name)) return found;
  }
  return nullptr;
}

// A panel laid out as the whole canvas (a screen, a dimmer, the tap area) becomes the whole wide one.
bool WholeCanvas(const pf::UIRect& r) {
  return r.anchor.x == 0.5f && r.anchor.y == 0.5f && r.offset.x == 0 && r.offset.y == 0 && r.size.x == pf::kCanvasWidth &&
         r.size.y == pf::kCanvasHeight;
}

void CollectWhole(pf::Object& o, std::vector<pf::UIRect*>& out) {
  if (o.destroyed()) return;
  if (auto* r = o.GetComponent<pf::UIRect>(); r && WholeCanvas(*r)) out.push_back(r);
  for (pf::Object* child : o.children()) CollectWhole(*child, out);
}

}  // namespace

void WindowLayout::Find(pf::World& world) {
  entries_.clear();
  menus_.clear();
  wide_ = false;
  pf::Object* canvas = world.FindByName("Canvas", true);
  canvas_ = canvas;
  if (!canvas || !canvas->GetComponent<pf::UIRect>()) return;
  std::vector<pf::UIRect*> whole;
  CollectWhole(*canvas, whole);
  for (pf::UIRect* r : whole) {
    Place tall{r->anchor, r->offset, r->size};
    Place wide = tall;
    wide.size = {kWideWidth, kWideHeight};
    entries_.push_back({r, tall, wide});
  }
  for (const WidePlace& p : kWide) {
    pf::Object* o = Below(*canvas, p.name);
    auto* r = o ? o->GetComponent<pf::UIRect>() : nullptr;
    if (!r) continue;
    entries_.push_back({r, {r->anchor, r->offset, r->size}, {p.anchor, p.offset, p.size}});
  }
  for (std::string_view name : kMenus)
    if (pf::Object* o = Below(*canvas, name)) menus_.emplace_back(o);
}

void WindowLayout::Apply(bool wide) {
  for (const Entry& e : entries_) {
    pf::UIRect* r = e.rect.Get();
    if (!r) continue;
    const Place& p = wide ? e.wide : e.tall;
    r->anchor = p.anchor, r->offset = p.offset, r->size = p.size;
  }
  wide_ = wide;
}

pf::UIRect::Rect WindowLayout::Arrange(pf::World& world, float width, float height, bool mayWiden) {
  // A new scene brings a new canvas.
  pf::Object* canvas = canvas_.Get();
  if (!canvas || canvas->destroyed()) {
    Find(world);
    canvas = canvas_.Get();
  }
  bool menu = false;
  for (const auto& m : menus_)
    if (pf::Object* o = m.Get(); o && o->activeInHierarchy()) menu = true;
  const bool wide = mayWiden && menu && width > height;
  if (wide != wide_) Apply(wide);
  const pf::UIRect* root = canvas ? canvas->GetComponent<pf::UIRect>() : nullptr;
  return root ? root->CanvasRect() : pf::UIRect::Rect{0, 0, pf::kCanvasWidth, pf::kCanvasHeight};
}

}  // namespace scenes
