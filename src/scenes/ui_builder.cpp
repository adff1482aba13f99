// Small helpers that build UI content, and the mirrored layout for right-to-left languages.
#include "scenes/ui_builder.h"

namespace scenes {

namespace {

// Flips its object's content about the middle when the language's direction changes.
class RightToLeftMirror : public pf::Component {
  PF_COMPONENT(RightToLeftMirror)
 public:
  void OnEnable() override { Follow(); }
  void OnAfterFrame() override { Follow(); }

 private:
  void Follow() {
    const bool rtl = world().language().rightToLeft();
    // The flip is its own inverse, so it must run once per change of direction: a repeat would put
    // the content back. `mirrored_` holds the direction the content is laid out in now, which
    // makes the call after each frame harmless.
    if (rtl == mirrored_) return;
    mirrored_ = rtl;
    // Starting at the children leaves the panel itself where it was placed.
    for (pf::Object* child : object().children()) Flip(*child);
  }
  static void Flip(pf::Object& o) {
    if (auto* r = o.GetComponent<pf::UIRect>()) {
      // A child at anchor 0, offset 60 goes to anchor 1, offset -60, the same distance from the
      // other edge. At the middle the anchor stays 0.5 and only the offset changes sign, so cards
      // at -258 and 258 trade places.
      r->anchor.x = 1 - r->anchor.x;
      r->offset.x = -r->offset.x;
    }
    if (auto* t = o.GetComponent<pf::Text>())
      t->align = t->align == pf::Text::Align::Left    ? pf::Text::Align::Right
                 : t->align == pf::Text::Align::Right ? pf::Text::Align::Left
                                                      : t->align;
    // Each rect is placed within its parent, so the nested ones need their own flip.
    for (pf::Object* child : o.children()) Flip(*child);
  }
  bool mirrored_ = false;
};

pf::Object& Rect(pf::World& w, pf::Object& parent, std::string name, Box box) {
  pf::Object& o = w.CreateObject(std::move(name), &parent);
  auto& r = o.AddComponent<pf::UIRect>();
  r.anchor = box.anchor;
  r.offset = box.offset;
  r.size = box.size;
  return o;
}
}  // namespace

pf::Object& Panel(pf::World& w, pf::Object& parent, std::string name, Box box, pf::Color color) {
  pf::Object& o = Rect(w, parent, std::move(name), box);
  o.AddComponent<pf::Image>().color = color;
  return o;
}

pf::Text& Label(pf::World& w, pf::Object& parent, std::string name, Box box, std::string words, float fontSize,
                pf::Color color) {
  pf::Object& o = Rect(w, parent, std::move(name), box);
  auto& t = o.AddComponent<pf::Text>();
  t.InitText(std::move(words));
  t.fontSize = fontSize;
  t.color = color;
  return t;
}

pf::Text& Label(pf::World& w, pf::Object& parent, std::string name, Box box, pf::Message words, float fontSize,
                pf::Color color) {
  pf::Text& t = Label(w, parent, std::move(name), box, std::string(), fontSize, color);
  t.InitText(std::move(words));
  return t;
}

// The empty string makes the other overload skip its caption, so the button gets a single one,
// under the same `name` + "Caption" that lookups such as "BuyCaption" rely on.
pf::Button& MakeButton(pf::World& w, pf::Object& parent, std::string name, Box box, pf::Color color,
                       pf::Message caption, float fontSize) {
  pf::Button& b = MakeButton(w, parent, name, box, color, std::string(), fontSize);
  Label(w, b.object(), name + "Caption", {{0.5f, 0.5f}, {}, box.size}, std::move(caption), fontSize).bold = true;
  return b;
}

pf::Button& MakeButton(pf::World& w, pf::Object& parent, std::string name, Box box, pf::Color color,
                       std::string caption, float fontSize) {
  pf::Object& o = Panel(w, parent, name, box, color);
  auto& b = o.AddComponent<pf::Button>();
  if (!caption.empty())
    Label(w, o, name + "Caption", {{0.5f, 0.5f}, {}, box.size}, std::move(caption), fontSize).bold = true;
  return b;
}

// Returns the inner image, the part that fills. It is centred with a margin of 4 on each side: a
// 200 by 30 box holds a 192 by 22 bar, so both sides must exceed 8.
pf::Image& FillBar(pf::World& w, pf::Object& parent, std::string name, Box box, pf::Color back, pf::Color fill) {
  pf::Object& bg = Panel(w, parent, name + "Back", box, back);
  pf::Object& bar = Panel(w, bg, std::move(name), {{0.5f, 0.5f}, {}, {box.size.x - 8, box.size.y - 8}}, fill);
  auto* img = bar.GetComponent<pf::Image>();
  img->fill = pf::Image::Fill::Horizontal;
  return *img;
}

void MirrorForRightToLeft(pf::Object& panel) { panel.AddComponent<RightToLeftMirror>(); }

// Stops at a button and leaves its whole subtree as it was, so controls inside a decoration still
// take taps.
void PassTaps(pf::Object& decoration) {
  if (decoration.GetComponent<pf::Button>()) return;
  if (auto* img = decoration.GetComponent<pf::Image>()) img->raycastTarget = false;
  for (pf::Object* child : decoration.children()) PassTaps(*child);
}

}  // namespace scenes
