// The fighters' bodies: one skeleton, a silhouette for each character of the pack. Each bone
// carries one mesh built from rounded primitives with vertex colours, scaled to the bone's
// bounds (the ragdoll sizes its colliders from that scale).
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "content/pack.h"
#include "platform/world.h"
#include "scenes/art.h"
#include "scenes/art_mesh.h"

namespace art {

namespace {

// The order is tied to `kGears` in LookOf: Named turns a place in that list straight into a value
// of this enum. Eyes and `kEyes` are tied the same way, so add or move entries in both at once.
enum class Gear { Headband, Rock, Topknot, Bandana, RatEars, Mask, Antenna, Horns };
enum class Eyes { Round, Glowing, Shades };

// A pack's look and colours, as the mesh code reads them.
struct Look {
  pf::Color skin, face, top, sleeve, bottom, gloves, shoes, accent, hair, neck, belt;
  // Proportions, used as factors on the built-in measures: `height` stretches the spine and limbs,
  // `bulk` widens, `arm` and `leg` lengthen the limbs further, and `head` and `glove` size those
  // parts alone.
  float height, bulk, arm, head, leg, glove;
  bool bareTorso, longSleeves, longPants;
  Gear gear;
  Eyes eyes;
  // Optional features, each off unless the pack's look lists its name. Some need a second
  // condition as well: `abs` and `pecs` show only on a bare torso.
  bool ears, snout, buckle, tail, abs, pecs, plating, jacket, pauldron, boulders, fur, boots, claws;
};

constexpr pf::Color C(float r, float g, float b) { return {r, g, b, 1}; }

// Finds `name` in the list and returns its index as the enum value, so with `kEyes` "shades" is
// index 2 and gives Eyes::Shades. The array's size is deduced, so the loop follows the list when
// it grows. A name that is not found gives the first value.
template <typename E, size_t N>
E Named(const std::string& name, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<E>(i);
  return static_cast<E>(0);  // a checked pack names one of them
}

// Translates the pack's text and colours once, so the mesh code below compares enums and flags and
// not strings.
Look LookOf(const content::FighterDef& row) {
  const content::Look& l = row.look;
  const content::Colours& c = row.colours;
  static const char* const kGears[] = {"headband", "rock", "topknot", "bandana", "ratEars", "mask", "antenna", "horns"};
  static const char* const kEyes[] = {"round", "glowing", "shades"};
  return {.skin = Colour(c.skin), .face = Colour(c.face), .top = Colour(c.top), .sleeve = Colour(c.sleeve),
          .bottom = Colour(c.bottom), .gloves = Colour(c.gloves), .shoes = Colour(c.shoes), .accent = Colour(c.accent),
          .hair = Colour(c.hair), .neck = Colour(c.neck), .belt = Colour(c.belt),
          .height = l.height, .bulk = l.bulk, .arm = l.arm, .head = l.head, .leg = l.leg, .glove = l.glove,
          .bareTorso = l.bareTorso, .longSleeves = l.longSleeves, .longPants = l.longPants,
          .gear = Named<Gear>(l.gear, kGears), .eyes = Named<Eyes>(l.eyes, kEyes),
          .ears = l.Has("ears"), .snout = l.Has("snout"), .buckle = l.Has("buckle"), .tail = l.Has("tail"),
          .abs = l.Has("abs"), .pecs = l.Has("pecs"), .plating = l.Has("plating"), .jacket = l.Has("jacket"),
          .pauldron = l.Has("pauldron"), .boulders = l.Has("boulders"), .fur = l.Has("fur"), .boots = l.Has("boots"),
          .claws = l.Has("claws")};
}

// Multiplies the colour by `k` and leaves alpha alone: 0.5 shaded by 0.8 gives 0.4. The cap at 1
// matters only for a `k` above 1; nothing holds the lower end, so `k` must not be negative.
pf::Color Shade(pf::Color c, float k) { return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a}; }

struct Skeleton {
  // Where each bone sits relative to its parent bone, by bone name; the Hips are relative to the
  // body's root.
  std::map<std::string, pf::Vec3> offsets;
  // Limb lengths and the shoulder's half width, kept apart from the offsets because BonePart needs
  // them to make a limb's mesh reach exactly to the next joint.
  float armUpper, armLower, legUpper, legLower, shoulderX;
};

// Derives the joints from the look alone, so the meshes in MakeBodyMeshes and the bones in
// BuildBody, which each call this, agree for the same row.
Skeleton SkeletonOf(const Look& L) {
  Skeleton s;
  float h = L.height;
  s.legUpper = 0.42f * L.leg * h;
  s.legLower = 0.40f * L.leg * h;
  s.armUpper = 0.30f * L.arm * h;
  s.armLower = 0.27f * L.arm * h;
  // The shoulders widen with bulk but keep a fixed 0.05 on top: bulk 1 gives 0.30, bulk 2 gives
  // 0.55.
  s.shoulderX = 0.25f * L.bulk + 0.05f;
  float hipW = 0.11f * L.bulk;
  // The Hips are lifted by the full leg length plus 0.09, and the legs hang from 0.04 below them.
  // With height and leg at 1 the hips are at 0.42 + 0.40 + 0.09 = 0.91 and the ankle at 0.91 -
  // 0.04 - 0.82 = 0.05. The leg length cancels out, so the ankle stays at 0.05 for any build.
  s.offsets = {
      {"Hips", {0, s.legUpper + s.legLower + 0.09f, 0}},
      {"Spine", {0, 0.16f * h, 0}},
      {"Chest", {0, 0.24f * h, 0}},
      {"Neck", {0, 0.3f * h, 0}},
      {"Head", {0, 0.1f * h, 0}},
      {"UpperArm.L", {-s.shoulderX, 0.2f * h, 0}},
      {"LowerArm.L", {0, -s.armUpper, 0}},
      {"Hand.L", {0, -s.armLower, 0}},
      {"UpperArm.R", {s.shoulderX, 0.2f * h, 0}},
      {"LowerArm.R", {0, -s.armUpper, 0}},
      {"Hand.R", {0, -s.armLower, 0}},
      {"UpperLeg.L", {-hipW, -0.04f, 0}},
      {"LowerLeg.L", {0, -s.legUpper, 0}},
      {"Foot.L", {0, -s.legLower, 0}},
      {"UpperLeg.R", {hipW, -0.04f, 0}},
      {"LowerLeg.R", {0, -s.legUpper, 0}},
      {"Foot.R", {0, -s.legLower, 0}},
  };
  return s;
}

// Builds the head in layers: the skull, then snout or nose and mouth, then eyes and ears, and last
// the gear on top. Later shapes hide earlier ones only by reaching further out, so sizes and z
// offsets here depend on each other. Nearly all measures are multiplied by `k`, which scales the
// head about its joint on the neck.
void Head(MeshBuilder& m, const Look& L) {
  float k = L.head;
  const pf::Color white = C(0.97f, 0.97f, 0.97f), dark = C(0.06f, 0.05f, 0.05f);
  const pf::Color face = L.face;
  pf::Vec3 c{0, 0.15f * k, 0.01f};
  // The box head shares nothing with the layers below, so it is finished here and returns before
  // the skull and the face are added.
  if (L.gear == Gear::Antenna) {  // a box for a head, with a visor and an antenna
    m.Box(c, pf::Vec3{0.13f, 0.14f, 0.13f} * k, L.top);
    m.Box(c + pf::Vec3{0, 0.02f, 0.125f} * k, pf::Vec3{0.11f, 0.04f, 0.02f} * k, L.accent);  // the glowing visor
    m.Box(c + pf::Vec3{0, -0.08f, 0.13f} * k, pf::Vec3{0.07f, 0.015f, 0.01f} * k, dark);
    for (float x : {-1.0f, 1.0f}) m.Tube(c + pf::Vec3{0.13f * x, 0, 0} * k, c + pf::Vec3{0.17f * x, 0, 0} * k, 0.04f, 0.04f, L.sleeve);
    m.Tube(c + pf::Vec3{0, 0.14f, 0} * k, c + pf::Vec3{0, 0.3f, 0} * k, 0.012f, 0.012f, L.gloves, 6, false);
    m.Sphere(c + pf::Vec3{0, 0.31f, 0} * k, pf::Vec3{0.035f, 0.035f, 0.035f} * k, L.hair);
    return;
  }
  m.Sphere(c, pf::Vec3{0.125f, 0.145f, 0.135f} * k, face);
  if (L.snout) {  // a snout, nose and teeth
    m.Cone(c + pf::Vec3{0, -0.03f, 0.08f} * k, c + pf::Vec3{0, -0.05f, 0.27f} * k, 0.085f * k, face);
    m.Sphere(c + pf::Vec3{0, -0.05f, 0.27f} * k, pf::Vec3{0.03f, 0.025f, 0.025f} * k, L.accent);
    m.Box(c + pf::Vec3{0, -0.1f, 0.17f} * k, pf::Vec3{0.02f, 0.02f, 0.005f} * k, white);
  } else {
    m.Sphere(c + pf::Vec3{0, -0.01f, 0.135f} * k, pf::Vec3{0.025f, 0.035f, 0.03f} * k, Shade(face, 0.92f));
    m.Box(c + pf::Vec3{0, -0.075f, 0.12f} * k, pf::Vec3{0.04f, 0.008f, 0.01f} * k, C(0.45f, 0.15f, 0.15f));
  }
  // The loop runs once for each side: `x` is -1 or 1 and flips the sideways offset. The brows'
  // tilt is multiplied by it too, which makes the two brows mirror images.
  for (float x : {-1.0f, 1.0f}) {
    pf::Vec3 eye = c + pf::Vec3{0.048f * x, 0.035f, 0.112f} * k;
    if (L.eyes == Eyes::Glowing) {
      m.Sphere(eye, pf::Vec3{0.03f, 0.018f, 0.02f} * k, L.accent);
    } else if (L.eyes == Eyes::Shades) {
      m.Box(eye + pf::Vec3{0, 0, 0.015f} * k, pf::Vec3{0.042f, 0.022f, 0.01f} * k, dark);  // shades
    } else {
      m.Sphere(eye, pf::Vec3{0.026f, 0.026f, 0.02f} * k, white);
      // The pupil's centre is pushed 0.016 forward of the white's, so its front reaches 0.026
      // against 0.02 and it shows through.
      m.Sphere(eye + pf::Vec3{0, 0, 0.016f} * k, pf::Vec3{0.013f, 0.014f, 0.01f} * k, dark);
      m.Box(eye + pf::Vec3{0, 0.04f, 0.008f} * k, pf::Vec3{0.03f, 0.008f, 0.01f} * k, Shade(L.hair, 0.9f),
            pf::Quat::Euler(0, 0, -12 * x));
    }
    if (L.ears) m.Sphere(c + pf::Vec3{0.125f * x, 0.0f, 0} * k, pf::Vec3{0.02f, 0.04f, 0.03f} * k, face);
  }
  switch (L.gear) {
    case Gear::Headband:
      // The hair is a cap almost as wide as the skull, but raised by 0.04 and set back by 0.01, so
      // it covers the crown and leaves the face open.
      m.Sphere(c + pf::Vec3{0, 0.04f, -0.01f} * k, pf::Vec3{0.13f, 0.12f, 0.135f} * k, L.hair);
      m.Tube(c + pf::Vec3{-0.128f, 0.05f, 0} * k, c + pf::Vec3{0.128f, 0.05f, 0} * k, 0.03f * k, 0.03f * k, L.bottom, 8);
      m.Tube(c + pf::Vec3{0.06f, 0.05f, -0.12f} * k, c + pf::Vec3{0.1f, -0.08f, -0.2f} * k, 0.018f * k, 0.012f * k, L.bottom, 6);
      break;
    case Gear::Rock:
      m.Box(c + pf::Vec3{0, 0.11f, 0} * k, pf::Vec3{0.1f, 0.05f, 0.1f} * k, Shade(L.skin, 0.8f), pf::Quat::Euler(8, 20, 5));
      m.Box(c + pf::Vec3{0, 0.06f, 0.1f} * k, pf::Vec3{0.12f, 0.025f, 0.03f} * k, Shade(L.skin, 0.7f));  // the brow ridge
      break;
    case Gear::Topknot:
      m.Tube(c + pf::Vec3{0, 0.13f, -0.02f} * k, c + pf::Vec3{0, 0.26f, -0.06f} * k, 0.04f * k, 0.025f * k, L.hair, 8);
      m.Sphere(c + pf::Vec3{0, 0.28f, -0.07f} * k, pf::Vec3{0.045f, 0.05f, 0.045f} * k, L.hair);
      for (float x : {-1.0f, 1.0f}) {
        m.Cone(c + pf::Vec3{0.04f * x, -0.08f, 0.11f} * k, c + pf::Vec3{0.06f * x, 0.0f, 0.15f} * k, 0.016f * k, white, 6);
        m.Cone(c + pf::Vec3{0.12f * x, 0.03f, 0} * k, c + pf::Vec3{0.24f * x, 0.08f, -0.03f} * k, 0.035f * k, L.skin, 6);
      }
      m.Box(c + pf::Vec3{0, -0.1f, 0.08f} * k, pf::Vec3{0.1f, 0.04f, 0.06f} * k, L.skin);  // the heavy jaw
      break;
    case Gear::Bandana:
      m.Sphere(c + pf::Vec3{0, 0.045f, -0.01f} * k, pf::Vec3{0.132f, 0.115f, 0.14f} * k, L.accent);
      m.Sphere(c + pf::Vec3{0, -0.085f, 0.07f} * k, pf::Vec3{0.1f, 0.07f, 0.08f} * k, L.hair);  // the beard
      break;
    case Gear::RatEars:
      for (float x : {-1.0f, 1.0f}) {
        m.Sphere(c + pf::Vec3{0.11f * x, 0.14f, -0.02f} * k, pf::Vec3{0.08f, 0.08f, 0.02f} * k, L.skin, pf::Quat::Euler(0, 0, 20 * x));
        m.Sphere(c + pf::Vec3{0.11f * x, 0.14f, -0.005f} * k, pf::Vec3{0.055f, 0.055f, 0.01f} * k, L.accent, pf::Quat::Euler(0, 0, 20 * x));
      }
      break;
    case Gear::Mask:
      // The mask is a shell 0.005 larger than the skull on every axis, enough to cover it. The
      // eyes are therefore made again, in three layers each further forward than the last: patch,
      // white and pupil.
      m.Sphere(c, pf::Vec3{0.13f, 0.15f, 0.14f} * k, L.hair);
      for (float x : {-1.0f, 1.0f}) {
        pf::Vec3 eye = c + pf::Vec3{0.05f * x, 0.035f, 0.118f} * k;
        m.Sphere(eye, pf::Vec3{0.042f, 0.03f, 0.02f} * k, L.accent, pf::Quat::Euler(0, 0, 15 * x));
        m.Sphere(eye + pf::Vec3{0, 0, 0.012f} * k, pf::Vec3{0.026f, 0.024f, 0.012f} * k, white);
        m.Sphere(eye + pf::Vec3{0, 0, 0.024f} * k, pf::Vec3{0.012f, 0.013f, 0.008f} * k, dark);
      }
      m.Sphere(c + pf::Vec3{0, -0.075f, 0.12f} * k, pf::Vec3{0.045f, 0.025f, 0.02f} * k, L.skin);  // the mouth opening
      m.Box(c + pf::Vec3{0, 0.12f, 0} * k, pf::Vec3{0.015f, 0.05f, 0.12f} * k, L.accent);  // the crest
      break;
    // Never reached, since the box head returned above; listed so that the switch names every Gear
    // value.
    case Gear::Antenna:
      break;
    case Gear::Horns:
      for (float x : {-1.0f, 1.0f}) {
        // Each horn is a tube and a cone that meet at `mid` with the same radius, 0.03, so the
        // bend shows no step.
        pf::Vec3 root = c + pf::Vec3{0.1f * x, 0.1f, -0.02f} * k;
        pf::Vec3 mid = root + pf::Vec3{0.1f * x, 0.06f, -0.02f} * k;
        m.Tube(root, mid, 0.04f * k, 0.03f * k, L.hair, 8);
        m.Cone(mid, mid + pf::Vec3{0.02f * x, 0.12f, 0.03f} * k, 0.03f * k, L.hair, 8);
      }
      // The fur swallows the skull, so a second face is set in front of it: the fur ends at z =
      // 0.13 and this face at 0.15, both times `k`. The eyes are then repeated at that new
      // surface.
      m.Sphere(c + pf::Vec3{0, 0.02f, -0.02f} * k, pf::Vec3{0.15f, 0.16f, 0.15f} * k, L.top);  // fur around the face
      m.Sphere(c + pf::Vec3{0, -0.005f, 0.06f} * k, pf::Vec3{0.1f, 0.11f, 0.09f} * k, face);
      for (float x : {-1.0f, 1.0f}) {
        m.Sphere(c + pf::Vec3{0.045f * x, 0.02f, 0.14f} * k, pf::Vec3{0.02f, 0.02f, 0.012f} * k, white);
        m.Sphere(c + pf::Vec3{0.045f * x, 0.02f, 0.152f} * k, pf::Vec3{0.01f, 0.011f, 0.006f} * k, dark);
      }
      break;
  }
}

// What one bone carries, in the bone's own space (limbs hang along -y from the joint).
void BonePart(MeshBuilder& m, const Look& L, const Skeleton& s, const std::string& bone) {
  const float b = L.bulk;
  // Bare-torso characters show skin on the trunk; the others show the colour of the top. Spine and
  // Chest both use it, so they match where they overlap.
  const pf::Color torso = L.bareTorso ? L.skin : L.top;
  // The side is read from the bone's name. The length check comes first because `substr` would
  // throw if the start wrapped round on a name shorter than two letters.
  const bool left = bone.size() > 2 && bone.substr(bone.size() - 2) == ".L";
  // -1 on the left and 1 on the right, the same signs as the x offsets in SkeletonOf. Bones in the
  // middle get 1 and do not use it.
  const float side = left ? -1.0f : 1.0f;
  if (bone == "Hips") {
    m.Sphere({0, 0.02f, 0}, {0.17f * b, 0.12f, 0.12f * b}, L.bottom);
    m.Box({0, 0.1f, 0}, {0.168f * b, 0.03f, 0.123f * b}, L.belt);
    if (L.buckle) m.Box({0, 0.1f, 0.125f * b}, {0.05f, 0.035f, 0.01f}, L.accent);  // a champion's buckle
    if (L.tail) {
      // The tail is three straight tubes through four points. Each starts with the radius the last
      // one ended with (0.03, 0.024, 0.017, 0.01), so it tapers without steps. It belongs to the
      // hips' mesh and has no bones of its own.
      pf::Vec3 a{0, 0.0f, -0.11f}, c1{0, -0.2f, -0.35f}, c2{0, -0.35f, -0.6f}, c3{0, -0.3f, -0.85f};
      m.Tube(a, c1, 0.03f, 0.024f, L.accent, 6);
      m.Tube(c1, c2, 0.024f, 0.017f, L.accent, 6);
      m.Tube(c2, c3, 0.017f, 0.01f, L.accent, 6);
    }
  } else if (bone == "Spine") {
    m.Sphere({0, 0.09f, 0}, {0.16f * b, 0.15f, 0.11f * b}, torso);
    if (L.bareTorso && L.abs)
      for (float y : {0.06f, 0.14f})
        for (float x : {-0.045f, 0.045f}) m.Sphere({x * b, y, 0.095f * b}, {0.04f * b, 0.03f, 0.02f}, Shade(L.skin, 0.96f));
    if (L.plating) m.Box({0, 0.1f, 0.1f * b}, {0.07f, 0.06f, 0.02f}, Shade(L.sleeve, 0.8f));
  } else if (bone == "Chest") {
    m.Sphere({0, 0.1f, 0}, {0.22f * b, 0.17f, 0.14f * b}, torso);
    // Round caps set 0.04 inside the shoulder joints, to fill the gap between the chest and the
    // arms as they swing. They take the sleeve's colour when the sleeves are long.
    for (float x : {-1.0f, 1.0f}) m.Sphere({(s.shoulderX - 0.04f) * x, 0.18f, 0}, pf::Vec3{0.085f, 0.08f, 0.085f} * b, L.longSleeves ? L.sleeve : torso);
    if (L.bareTorso && L.pecs)
      for (float x : {-1.0f, 1.0f}) m.Sphere({0.085f * x * b, 0.13f, 0.11f * b}, {0.08f * b, 0.06f, 0.035f * b}, Shade(L.skin, 0.95f));
    if (L.jacket) {  // the jacket's open front and collar
      m.Box({0, 0.1f, 0.13f * b}, {0.05f, 0.13f, 0.02f}, C(0.85f, 0.85f, 0.82f));
      m.Box({0, 0.27f, -0.02f}, {0.13f * b, 0.04f, 0.1f * b}, L.top);
    }
    if (L.plating) {  // the chest lamp
      m.Box({0, 0.12f, 0.14f * b}, {0.08f, 0.07f, 0.02f}, Shade(L.top, 0.7f));
      m.Sphere({0, 0.12f, 0.16f * b}, {0.04f, 0.04f, 0.02f}, L.accent);
    }
    // Worn on the left shoulder only: x is negative, like that of UpperArm.L. It is part of the
    // chest's mesh, so it stays put when the arm is raised.
    if (L.pauldron) {  // the iron pauldron
      m.Sphere({-(s.shoulderX - 0.02f), 0.22f, 0}, pf::Vec3{0.13f, 0.07f, 0.12f} * b, L.accent);
      for (float z : {-0.05f, 0.05f}) m.Cone({-(s.shoulderX - 0.02f), 0.27f, z * b}, {-(s.shoulderX + 0.02f), 0.4f, z * b}, 0.03f, L.accent, 6);
    }
    if (L.boulders)
      for (float x : {-1.0f, 1.0f})
        m.Box({0.12f * x * b, 0.2f, 0.09f * b}, {0.07f * b, 0.05f, 0.05f * b}, Shade(L.skin, 0.85f), pf::Quat::Euler(10, 15 * x, 8 * x));
    if (L.fur) m.Sphere({0, 0.22f, -0.05f}, {0.24f * b, 0.14f, 0.15f * b}, L.top);
  } else if (bone == "Neck") {
    m.Tube({0, -0.02f, 0}, {0, 0.12f, 0}, 0.06f * b, 0.055f * b, L.neck, 8, false);
  } else if (bone == "Head") {
    Head(m, L);
  } else if (bone.rfind("UpperArm", 0) == 0) {
    // The test by prefix takes both the ".L" and the ".R" bone, so one branch makes both arms; the
    // same goes for the forearms, hands and legs below.
    pf::Color c = L.longSleeves ? L.sleeve : L.skin;
    m.Tube({0, 0, 0}, {0, -s.armUpper, 0}, 0.068f * b, 0.056f * b, c);
    if (L.bareTorso && L.abs) m.Sphere({0, -s.armUpper * 0.45f, 0.03f}, pf::Vec3{0.055f, 0.09f, 0.05f} * b, Shade(L.skin, 0.97f));
    if (L.fur) m.Sphere({0.02f * side, -s.armUpper * 0.5f, 0}, pf::Vec3{0.085f, 0.15f, 0.085f} * b, L.top);
    (void)side;
  } else if (bone.rfind("LowerArm", 0) == 0) {
    pf::Color c = L.longSleeves ? L.sleeve : L.skin;
    m.Tube({0, 0, 0}, {0, -s.armLower, 0}, 0.056f * b, 0.045f * b, c);
    // A cuff over the last fifth of the forearm. It is 0.05 thick where the arm has tapered to
    // between about 0.047 and 0.045, so it stands clear of the sleeve or skin.
    m.Tube({0, -s.armLower * 0.8f, 0}, {0, -s.armLower, 0}, 0.05f * b, 0.05f * b, L.accent, 8, false);
  } else if (bone.rfind("Hand", 0) == 0) {
    float g = L.glove;
    m.Sphere({0, -0.07f * g, 0.015f}, pf::Vec3{0.085f, 0.1f, 0.095f} * g, L.gloves);
    // The thumb goes against the sign of `side`: on the left hand x is +0.055 and on the right
    // -0.055, so both thumbs point inward.
    m.Sphere({-0.055f * side * g, -0.05f * g, 0.05f * g}, pf::Vec3{0.03f, 0.045f, 0.03f} * g, Shade(L.gloves, 0.9f));
    m.Tube({0, 0.0f, 0}, {0, -0.03f, 0}, 0.06f * g, 0.065f * g, Shade(L.gloves, 0.8f), 8, false);
  } else if (bone.rfind("UpperLeg", 0) == 0) {
    if (L.longPants) {
      m.Tube({0, 0, 0}, {0, -s.legUpper, 0}, 0.09f * b, 0.07f * b, L.bottom);
    } else {
      // Shorts reach down to 55% of the thigh and the bare leg starts at 50%. The overlap hides
      // the leg's upper end inside the cloth, which has an open hem.
      m.Tube({0, 0, 0}, {0, -s.legUpper * 0.55f, 0}, 0.1f * b, 0.09f * b, L.bottom, 10, false);
      m.Tube({0, -s.legUpper * 0.5f, 0}, {0, -s.legUpper, 0}, 0.08f * b, 0.068f * b, L.skin);
      m.Sphere({0, 0, 0}, pf::Vec3{0.095f, 0.08f, 0.095f} * b, L.bottom);
    }
  } else if (bone.rfind("LowerLeg", 0) == 0) {
    pf::Color c = L.longPants ? L.bottom : L.skin;
    m.Tube({0, 0, 0}, {0, -s.legLower, 0}, 0.068f * b, 0.052f * b, c);
    // The boot starts at 55% of the shin, where the leg has tapered to about 0.059, and is 0.062
    // thick there and 0.06 at the ankle, so the leg stays inside it.
    if (L.boots) m.Tube({0, -s.legLower * 0.55f, 0}, {0, -s.legLower, 0}, 0.062f * b, 0.06f * b, L.shoes, 10, false);
  } else if (bone.rfind("Foot", 0) == 0) {
    // Feet never shrink below their base size: up to a bulk of about 1.18 the factor is 1, and a
    // bulk of 2 gives 1.7.
    m.Box({0, -0.045f, 0.05f}, pf::Vec3{0.065f, 0.045f, 0.12f} * std::max(1.0f, b * 0.85f), L.shoes);
    if (L.claws)
      for (float x : {-0.035f, 0.0f, 0.035f}) m.Sphere({x * b, -0.05f, 0.17f * b}, {0.02f, 0.02f, 0.02f}, C(0.3f, 0.3f, 0.35f));
  }
}

// A bone's mesh together with the box it was fitted to. The mesh is stored normalized, so `centre`
// and `size` are needed to put it back in place at its true size.
struct BoneMesh {
  std::shared_ptr<pf::Mesh> mesh;
  pf::Vec3 centre, size;
};

using BodyParts = std::map<std::string, BoneMesh>;  // by bone

// Makes one mesh for each bone of a character: BonePart fills a builder in the bone's space, the
// bounds are measured, and the result is stored normalized with those bounds. The Far detail runs
// the same shapes through a coarser builder, so both details share one silhouette.
BodyParts MakeBodyMeshes(const content::FighterDef& row, Detail detail) {
  BodyParts out;
  const Look look = LookOf(row);
  Skeleton s = SkeletonOf(look);
  for (const BoneDef& bone : Bones()) {
    MeshBuilder m(detail == Detail::Far);
    BonePart(m, look, s, bone.name);
    // A bone that got no shapes has no entry in the result; BuildBody expects that and creates the
    // bone without a mesh.
    if (m.empty()) continue;
    pf::Vec3 lo, hi;
    m.Bounds(lo, hi);
    // The size becomes the object's scale, so no axis may fall to zero: a part thinner than 0.02
    // is counted as 0.02 thick.
    pf::Vec3 size{std::max(0.02f, hi.x - lo.x), std::max(0.02f, hi.y - lo.y), std::max(0.02f, hi.z - lo.z)};
    pf::Vec3 centre = (lo + hi) * 0.5f;
    std::string name = row.name + "_" + bone.name + (detail == Detail::Far ? "Far" : "");
    out[bone.name] = {m.Normalized(name, centre, size), centre, size};
  }
  return out;
}

// Made once per process for each body (the same name, look and colours in any pack) and detail.
const BodyParts& BodyMeshes(const content::FighterDef& row, Detail detail) {
  // The lock is held while the meshes are made, so two threads asking for the same body cannot
  // both build it; the second waits and finds it made. The returned reference outlives the lock
  // because entries are never removed and a std::map does not move its elements when it grows.
  static std::mutex guard;
  static std::map<std::pair<std::string, Detail>, BodyParts> made;
  std::lock_guard lock(guard);
  auto key = std::make_pair(row.bodyKey, detail);
  auto it = made.find(key);
  if (it == made.end()) it = made.emplace(key, MakeBodyMeshes(row, detail)).first;
  return it->second;
}

// Wraps any number into the roster, negative ones included: C++ gives -1 % 8 = -1, and adding 8
// before the second % makes it 7, the last of eight. The pack must hold at least one character, as
// a remainder by zero is undefined.
const content::FighterDef& RowOf(const content::Pack& pack, Fighter who) {
  const int n = static_cast<int>(pack.characters.size());
  return pack.characters[static_cast<size_t>(((Number(who) % n) + n) % n)];
}

}  // namespace

// The names are the keys that join the parts of this code: BonePart picks its shapes by them and
// SkeletonOf its offsets. A new bone needs an offset there, or BuildBody throws at `offsets.at`.
// The ".L" and ".R" endings decide the side.
const std::vector<BoneDef>& Bones() {
  static const std::vector<BoneDef> bones = {
      {"Hips", nullptr},           {"Spine", "Hips"},           {"Chest", "Spine"},         {"Neck", "Chest"},
      {"Head", "Neck"},            {"UpperArm.L", "Chest"},     {"LowerArm.L", "UpperArm.L"}, {"Hand.L", "LowerArm.L"},
      {"UpperArm.R", "Chest"},     {"LowerArm.R", "UpperArm.R"}, {"Hand.R", "LowerArm.R"},   {"UpperLeg.L", "Hips"},
      {"LowerLeg.L", "UpperLeg.L"}, {"Foot.L", "LowerLeg.L"},    {"UpperLeg.R", "Hips"},     {"LowerLeg.R", "UpperLeg.R"},
      {"Foot.R", "LowerLeg.R"},
  };
  return bones;
}

pf::Color Colour(content::Rgb c) { return {c.r, c.g, c.b, 1}; }

const content::FighterDef& Row(const pf::World& world, Fighter who) { return RowOf(content::PackOf(world), who); }

int RosterSize(const pf::World& world) { return static_cast<int>(content::PackOf(world).characters.size()); }

// Compares the plain sum of red, green and blue: a skin of 0.9, 0.7, 0.6 counts 2.2 and beats one
// of 0.5, 0.4, 0.3 at 1.2. On a tie the earlier character stays, and an empty roster gives number
// 0.
Fighter Palest(const content::Pack& pack) {
  const auto& rows = pack.characters;
  size_t palest = 0;
  const auto light = [](content::Rgb c) { return c.r + c.g + c.b; };
  for (size_t i = 1; i < rows.size(); ++i)
    if (light(rows[i].colours.skin) > light(rows[palest].colours.skin)) palest = i;
  return Fighter(static_cast<int>(palest));
}

pf::Color CharacterTint(const content::FighterDef& row) { return Colour(row.colours.tint); }

// Calls BodyMeshes only to fill its cache and drops the result. A character from another pack
// whose key is not in the cache still gets its meshes on its first BuildBody.
void PrepareBodies(Detail detail) {
  for (const content::FighterDef& row : content::BuiltInPack()->characters) BodyMeshes(row, detail);
}

pf::Object& BuildBody(pf::World& world, pf::Object& parent, Fighter who, Detail detail) {
  return BuildBody(world, parent, Row(world, who), detail);
}

// Creates the bones as nested objects and hangs the cached meshes on them. Bodies with the same
// key and detail share meshes, while the objects and the material are new for each body, so one
// can be moved or tinted without touching another.
pf::Object& BuildBody(pf::World& world, pf::Object& parent, const content::FighterDef& row, Detail detail) {
  pf::Object& body = world.CreateObject(row.name, &parent);
  // White, because the colours are in the meshes' vertices and a tint here would be laid over all
  // of them.
  auto material = FlatMaterial(row.name + "Skin", pf::Color::White());
  const Skeleton s = SkeletonOf(LookOf(row));
  const auto& meshes = BodyMeshes(row, detail);
  std::map<std::string, pf::Object*> made;
  for (const BoneDef& def : Bones()) {
    // Relies on the parent being created already: for a missing name `made[]` would quietly add a
    // null pointer, and the bone would lose its place in the hierarchy.
    pf::Object* p = def.parent ? made[def.parent] : &body;
    pf::Object& bone = world.CreateObject(def.name, p);
    bone.transform().SetLocalPosition(s.offsets.at(def.name));
    made[def.name] = &bone;
    auto it = meshes.find(def.name);
    if (it == meshes.end()) continue;
    // The mesh gets an object of its own below the bone, because its scale would otherwise pass on
    // to the child bones and stretch the rest of the limb.
    pf::Object& look = world.CreateObject(std::string(def.name) + "Mesh", &bone);
    // Undoes the normalizing: the centre moves the mesh back to where BonePart drew it and the
    // size restores its measures.
    look.transform().SetLocalPosition(it->second.centre);
    look.transform().SetLocalScale(it->second.size);
    auto& r = look.AddComponent<pf::MeshRenderer>();
    r.mesh = it->second.mesh;
    r.material = material;
  }
  return body;
}

std::shared_ptr<pf::Avatar> MakeAvatar(const pf::World& world, Fighter who) {
  auto a = std::make_shared<pf::Avatar>();
  a->name = Row(world, who).name + "Avatar";
  for (const BoneDef& b : Bones()) a->bones.push_back(b.name);
  return a;
}

// Makes a new sprite at each call, unlike UiIcon, which caches. The picture itself is not made
// here: the sprite carries only the backdrop colour and, in `portraitOf`, the name of the body to
// show.
std::shared_ptr<pf::Sprite> Icon(const pf::World& world, Fighter who) {
  const content::FighterDef& row = Row(world, who);
  auto s = std::make_shared<pf::Sprite>();
  s->name = "Icon_" + row.name;
  s->color = CharacterTint(row);
  s->portraitOf = row.name;
  return s;
}

// The names come in roster order, so index i is the body of character number i; keep it so for
// callers that pair the two.
std::vector<std::string> BodyNames(const pf::World& world) {
  std::vector<std::string> names;
  for (const content::FighterDef& row : content::PackOf(world).characters) names.push_back(row.name);
  return names;
}

}  // namespace art
