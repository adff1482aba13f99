// Collecting the canvas elements and hit-testing taps against them.
#include "render/ui_hit.h"

#include <cmath>

#include "platform/world.h"

namespace render {

// Flattens the scene's object trees into a back-to-front list of rectangles with their placements,
// then answers taps by walking that list from its end. Each element's own placement is composed
// onto its parent's, so a node's matrix leads from its unrotated rectangle to where it is shown;
// HitTest goes the other way, inverting the matrix and testing the point against the plain
// rectangle. ReachableButton puts a button's middle through the same test. Nodes hold raw
// pointers, so a list must not outlive its objects.
Affine2 Affine2::operator*(const Affine2& o) const {
  Affine2 r;
  r.a = a * o.a + c * o.b;
  r.b = b * o.a + d * o.b;
  r.c = a * o.c + c * o.d;
  r.d = b * o.c + d * o.d;
  // The right-hand placement acts first: its shift is turned and scaled by this one before this
  // one's own shift is added.
  r.tx = a * o.tx + c * o.ty + tx;
  r.ty = b * o.tx + d * o.ty + ty;
  return r;
}

bool Affine2::Invert(Affine2& out) const {
  float det = a * d - b * c;
  // A zero scale on either axis makes the determinant 0; `out` is then left as it was.
  if (std::fabs(det) < 1e-12f) return false;
  float inv = 1 / det;
  out.a = d * inv;
  out.b = -b * inv;
  out.c = -c * inv;
  out.d = a * inv;
  // Uses the inverted a to d just written, so it must come after them. `out` must not be this
  // object, whose fields are still being read.
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  return true;
}

namespace {

Affine2 LocalPlacement(const pf::Transform& t, float cx, float cy) {
  // Rotation about the canvas normal: the angle of the rotated x axis.
  pf::Vec3 xAxis = t.localRotation() * pf::Vec3::Right();
  float angle = std::atan2(xAxis.y, xAxis.x);
  float cs = std::cos(angle), sn = std::sin(angle);
  pf::Vec3 s = t.localScale();
  pf::Vec3 p = t.localPosition();
  // T(p) T(c) R S T(-c)
  Affine2 m;
  m.a = cs * s.x;
  m.b = sn * s.x;
  m.c = -sn * s.y;
  m.d = cs * s.y;
  // Keeps the centre fixed before the position is added: with cx 100, scale 2, no turn and p.x 0,
  // tx is 100 - 200 = -100, so x 100 stays at 100 and 110 goes to 120.
  m.tx = cx - (m.a * cx + m.c * cy) + p.x;
  m.ty = cy - (m.b * cx + m.d * cy) + p.y;
  return m;
}

void Collect(pf::Object& o, const Affine2& parentM, float pivotX, float pivotY, int depth, std::vector<UiNode>& out) {
  // An inactive object takes its whole subtree off the list.
  if (!o.activeSelf() || o.destroyed()) return;
  Affine2 m = parentM;
  float px = pivotX, py = pivotY;
  if (auto* rect = o.GetComponent<pf::UIRect>()) {
    UiNode n;
    n.object = &o;
    n.rect = rect;
    n.r = rect->CanvasRect();
    px = n.r.x + n.r.w / 2;
    py = n.r.y + n.r.h / 2;
    n.m = m = parentM * LocalPlacement(o.transform(), px, py);
    n.depth = depth;
    // Added before its children are visited, which is what puts them in front of it.
    out.push_back(n);
  } else if (depth > 0) {
    // A plain object inside the canvas (a needle's pivot) turns about its parent's centre.
    m = parentM * LocalPlacement(o.transform(), px, py);
  } else {
    // Scene roots that are not UI: nothing of theirs is on the canvas unless a child has a rectangle.
    for (pf::Object* child : o.children()) Collect(*child, Affine2{}, pivotX, pivotY, 0, out);
    return;
  }
  for (pf::Object* child : o.children()) Collect(*child, m, px, py, depth + 1, out);
}

bool TakesTaps(const pf::Object& o) {
  if (auto* img = o.GetComponent<pf::Image>(); img && img->enabled() && img->raycastTarget) return true;
  if (auto* b = o.GetComponent<pf::Button>(); b && b->enabled()) return true;
  if (auto* f = o.GetComponent<pf::InputField>(); f && f->enabled()) return true;
  return false;
}

}  // namespace

std::vector<UiNode> CollectUi(pf::World& world) {
  std::vector<UiNode> out;
  for (pf::Object* root : world.roots())
    if (root && !root->isTemplate()) Collect(*root, Affine2{}, pf::kCanvasWidth / 2, pf::kCanvasHeight / 2, 0, out);
  return out;
}

UiHit HitTest(const std::vector<UiNode>& nodes, float cx, float cy) {
  UiHit hit;
  for (size_t i = nodes.size(); i-- > 0;) {
    const UiNode& n = nodes[i];
    if (!TakesTaps(*n.object)) continue;
    Affine2 inv;
    if (!n.m.Invert(inv)) continue;  // scaled to nothing: cannot be hit
    float lx, ly;
    inv.Apply(cx, cy, lx, ly);
    if (!n.r.Contains(lx, ly)) continue;
    hit.target = n.object;
    // The climb starts at the target itself and passes over disabled buttons, so a picture inside
    // a button still presses it. The input field below is looked for on the target alone.
    for (pf::Object* o = n.object; o; o = o->parent()) {
      if (auto* b = o->GetComponent<pf::Button>(); b && b->enabled()) {
        hit.button = b;
        break;
      }
    }
    if (auto* f = n.object->GetComponent<pf::InputField>(); f && f->enabled()) hit.field = f;
    return hit;
  }
  return hit;
}

pf::Button* ReachableButton(const std::vector<UiNode>& nodes, std::string_view name) {
  for (const UiNode& n : nodes) {
    // The first node of that name decides; later ones are not tried.
    if (n.object->name() != name) continue;
    float cx, cy;
    n.m.Apply(n.r.x + n.r.w / 2, n.r.y + n.r.h / 2, cx, cy);
    UiHit hit = HitTest(nodes, cx, cy);
    auto* own = n.object->GetComponent<pf::Button>();
    return own && hit.button == own ? own : nullptr;
  }
  return nullptr;
}

}  // namespace render
