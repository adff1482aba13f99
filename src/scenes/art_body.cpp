// The eight fighters: one skeleton, eight silhouettes. Each bone carries one
// mesh built from rounded primitives with vertex colours, scaled to the bone's
// bounds (the ragdoll sizes its colliders from that scale).
#include <array>
#include <cmath>
#include <map>

#include "platform/world.h"
#include "scenes/art.h"
#include "scenes/art_mesh.h"

namespace art {

namespace {

// Turns a character number into a jointed body whose proportions and colours come from one table
// row. SkeletonOf derives the joint offsets and limb lengths from that row, and BonePart draws
// each bone's shapes with the same lengths, so meshes and joints meet. MakeBodyMeshes runs this
// for the whole roster, and BodyMeshes keeps the result for the life of the process, one set per
// level of detail. BuildBody then only creates objects, places the bones and attaches the shared
// meshes. The bone names from Bones() tie it together: they key the offsets, the meshes and the
// objects, and BonePart picks its shapes by them.
enum class Gear { Headband, Rock, Topknot, Bandana, RatEars, Mask, Antenna, Horns };

// One row of the table: everything that differs between fighters apart from the extras that Head
// and BonePart add by testing for a particular Fighter. Rows are written with designated
// initializers, which must follow the declaration order, so moving a field here means moving it in
// each row.
struct Look {
  // Some colours serve more than their name says. The hair colour also paints the Luchador's mask,
  // the Robot's antenna ball and the Yeti's horns, while accent covers belts, wristbands, the
  // Golem's eyes, the Robot's visor and the Rat's tail.
  pf::Color skin, top, sleeve, bottom, gloves, shoes, accent, hair;
  // Multipliers around 1. Height stretches the bone offsets and bulk thickens the parts, while arm
  // and leg multiply on top of height: the Yeti's arms are 1.2 * 1.2 = 1.44 times the base length.
  // Head and glove scale only the shapes on their own bones and leave the joints where they are.
  float height, bulk, arm, head, leg, glove;
  // These choose between skin and cloth colours: bareTorso paints the torso with skin instead of
  // top, longSleeves colours the arms with sleeve, and longPants replaces shorts over bare legs
  // with full trousers.
  bool bareTorso, longSleeves, longPants;
  Gear gear;
};

constexpr pf::Color C(float r, float g, float b) { return {r, g, b, 1}; }

// Indexed by character number, so the rows must stay in Fighter order: MakeBodyMeshes casts the
// same index to Fighter when it asks for the special parts. A missing row would still compile and
// leave zeroed scales at the end of the table, which collapses that fighter's limbs.
const Look kLooks[kCharacterCount] = {
    // Brawler: the classic boxer, bare chest, red gloves and trunks.
    {.skin = C(0.93f, 0.7f, 0.52f), .top = C(0.93f, 0.7f, 0.52f), .sleeve = C(0.93f, 0.7f, 0.52f), .bottom = C(0.85f, 0.12f, 0.12f),
     .gloves = C(0.9f, 0.1f, 0.1f), .shoes = C(0.95f, 0.95f, 0.95f), .accent = C(0.95f, 0.95f, 0.95f), .hair = C(0.15f, 0.1f, 0.08f),
     .height = 1.0f, .bulk = 1.0f, .arm = 1.0f, .head = 1.0f, .leg = 1.0f, .glove = 1.0f,
     .bareTorso = true, .longSleeves = false, .longPants = false, .gear = Gear::Headband},
    // Golem: a slab of stone with glowing eyes.
    {.skin = C(0.52f, 0.52f, 0.56f), .top = C(0.46f, 0.46f, 0.5f), .sleeve = C(0.5f, 0.5f, 0.54f), .bottom = C(0.4f, 0.4f, 0.44f),
     .gloves = C(0.42f, 0.42f, 0.46f), .shoes = C(0.36f, 0.36f, 0.4f), .accent = C(1.0f, 0.55f, 0.1f), .hair = C(0.3f, 0.3f, 0.33f),
     .height = 1.15f, .bulk = 1.55f, .arm = 1.05f, .head = 0.8f, .leg = 0.85f, .glove = 1.35f,
     .bareTorso = true, .longSleeves = false, .longPants = true, .gear = Gear::Rock},
    // Orc: green, tusked, with a topknot and an iron pauldron.
    {.skin = C(0.36f, 0.62f, 0.28f), .top = C(0.36f, 0.62f, 0.28f), .sleeve = C(0.36f, 0.62f, 0.28f), .bottom = C(0.42f, 0.28f, 0.15f),
     .gloves = C(0.3f, 0.2f, 0.12f), .shoes = C(0.25f, 0.17f, 0.1f), .accent = C(0.55f, 0.55f, 0.6f), .hair = C(0.08f, 0.08f, 0.08f),
     .height = 1.08f, .bulk = 1.3f, .arm = 1.05f, .head = 1.05f, .leg = 0.95f, .glove = 1.1f,
     .bareTorso = true, .longSleeves = false, .longPants = true, .gear = Gear::Topknot},
    // Biker: black leather, jeans, shades and a beard.
    {.skin = C(0.86f, 0.66f, 0.52f), .top = C(0.1f, 0.1f, 0.11f), .sleeve = C(0.12f, 0.12f, 0.13f), .bottom = C(0.2f, 0.32f, 0.6f),
     .gloves = C(0.12f, 0.12f, 0.12f), .shoes = C(0.35f, 0.22f, 0.12f), .accent = C(0.85f, 0.15f, 0.15f), .hair = C(0.4f, 0.25f, 0.12f),
     .height = 1.02f, .bulk = 1.15f, .arm = 1.0f, .head = 1.0f, .leg = 1.0f, .glove = 1.0f,
     .bareTorso = false, .longSleeves = true, .longPants = true, .gear = Gear::Bandana},
    // Rat: small, hunched, big ears, a tail.
    {.skin = C(0.55f, 0.47f, 0.42f), .top = C(0.55f, 0.47f, 0.42f), .sleeve = C(0.55f, 0.47f, 0.42f), .bottom = C(0.9f, 0.75f, 0.2f),
     .gloves = C(0.95f, 0.6f, 0.1f), .shoes = C(0.85f, 0.6f, 0.6f), .accent = C(0.95f, 0.65f, 0.7f), .hair = C(0.45f, 0.38f, 0.34f),
     .height = 0.86f, .bulk = 0.85f, .arm = 1.0f, .head = 1.15f, .leg = 0.9f, .glove = 0.95f,
     .bareTorso = true, .longSleeves = false, .longPants = false, .gear = Gear::RatEars},
    // Luchador: a masked wrestler in pink and gold.
    {.skin = C(0.8f, 0.55f, 0.4f), .top = C(0.8f, 0.55f, 0.4f), .sleeve = C(0.8f, 0.55f, 0.4f), .bottom = C(0.95f, 0.2f, 0.6f),
     .gloves = C(0.95f, 0.75f, 0.15f), .shoes = C(0.95f, 0.2f, 0.6f), .accent = C(0.98f, 0.8f, 0.2f), .hair = C(0.95f, 0.2f, 0.6f),
     .height = 1.0f, .bulk = 1.12f, .arm = 1.0f, .head = 1.0f, .leg = 1.0f, .glove = 1.0f,
     .bareTorso = true, .longSleeves = false, .longPants = false, .gear = Gear::Mask},
    // Robot: brushed metal, a visor and an antenna.
    {.skin = C(0.7f, 0.76f, 0.82f), .top = C(0.55f, 0.62f, 0.7f), .sleeve = C(0.62f, 0.68f, 0.75f), .bottom = C(0.4f, 0.45f, 0.52f),
     .gloves = C(0.3f, 0.35f, 0.42f), .shoes = C(0.3f, 0.34f, 0.4f), .accent = C(0.2f, 0.95f, 1.0f), .hair = C(0.9f, 0.2f, 0.2f),
     .height = 1.05f, .bulk = 1.2f, .arm = 1.0f, .head = 1.0f, .leg = 1.0f, .glove = 1.1f,
     .bareTorso = false, .longSleeves = true, .longPants = true, .gear = Gear::Antenna},
    // Yeti: huge, white, horned, long-armed.
    {.skin = C(0.92f, 0.94f, 0.98f), .top = C(0.9f, 0.92f, 0.97f), .sleeve = C(0.9f, 0.92f, 0.97f), .bottom = C(0.86f, 0.88f, 0.94f),
     .gloves = C(0.85f, 0.87f, 0.93f), .shoes = C(0.75f, 0.78f, 0.86f), .accent = C(0.35f, 0.55f, 0.85f), .hair = C(0.55f, 0.55f, 0.6f),
     .height = 1.2f, .bulk = 1.45f, .arm = 1.2f, .head = 0.95f, .leg = 0.9f, .glove = 1.25f,
     .bareTorso = true, .longSleeves = false, .longPants = true, .gear = Gear::Horns},
};

// Scales brightness and leaves alpha alone. Only the upper end is clamped, so k is expected not to
// be negative. For example, the Golem's red of 0.52 at k = 0.8 becomes 0.416.
pf::Color Shade(pf::Color c, float k) { return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a}; }

// Joint positions relative to the parent bone, plus the lengths BonePart needs so that a limb's
// shape ends exactly where its child joint sits.
struct Skeleton {
  std::map<std::string, pf::Vec3> offsets;
  float armUpper, armLower, legUpper, legLower, shoulderX;
};

// Only lengths along the body follow height; shoulder and hip widths follow bulk alone. For the
// Brawler, with all factors 1, the upper leg is 0.42, the lower leg 0.40 and the shoulders sit at
// 0.30 to either side; the Golem's bulk of 1.55 moves them out to 0.4375.
Skeleton SkeletonOf(const Look& L) {
  Skeleton s;
  float h = L.height;
  s.legUpper = 0.42f * L.leg * h;
  s.legLower = 0.40f * L.leg * h;
  s.armUpper = 0.30f * L.arm * h;
  s.armLower = 0.27f * L.arm * h;
  s.shoulderX = 0.25f * L.bulk + 0.05f;
  float hipW = 0.11f * L.bulk;
  // There must be an entry for each name in Bones(), since BuildBody reads them with at(), which
  // throws on a missing key. The hips are raised by the leg lengths so that the feet come out at
  // the same height for everyone: Brawler hips at 0.91, minus 0.04, 0.42 and 0.40, put the foot
  // joint at 0.05 above the body's origin. Left is -x.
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

// Builds the head in layers around one centre: a base face, then eyes, then whatever the gear
// adds. Later shapes do not replace earlier ones, so anything that must be seen has to reach
// further out than what it covers. The face looks along +z.
void Head(MeshBuilder& m, const Look& L, Fighter who) {
  float k = L.head;
  const pf::Color white = C(0.97f, 0.97f, 0.97f), dark = C(0.06f, 0.05f, 0.05f);
  pf::Color face = L.skin;
  if (who == Fighter::Yeti) face = C(0.45f, 0.62f, 0.9f);  // the yeti's blue face in its white fur
  // The head's centre lies above its joint, and nearly all offsets below are multiplied by k, so a
  // larger head grows upward from the neck instead of sinking into it.
  pf::Vec3 c{0, 0.15f * k, 0.01f};
  // The Robot shares none of the rounded face, so it is finished here and returns before the eyes
  // and the gear switch.
  if (who == Fighter::Robot) {
    m.Box(c, pf::Vec3{0.13f, 0.14f, 0.13f} * k, L.top);
    m.Box(c + pf::Vec3{0, 0.02f, 0.125f} * k, pf::Vec3{0.11f, 0.04f, 0.02f} * k, L.accent);  // the glowing visor
    m.Box(c + pf::Vec3{0, -0.08f, 0.13f} * k, pf::Vec3{0.07f, 0.015f, 0.01f} * k, dark);
    for (float x : {-1.0f, 1.0f}) m.Tube(c + pf::Vec3{0.13f * x, 0, 0} * k, c + pf::Vec3{0.17f * x, 0, 0} * k, 0.04f, 0.04f, L.sleeve);
    m.Tube(c + pf::Vec3{0, 0.14f, 0} * k, c + pf::Vec3{0, 0.3f, 0} * k, 0.012f, 0.012f, L.gloves, 6, false);
    m.Sphere(c + pf::Vec3{0, 0.31f, 0} * k, pf::Vec3{0.035f, 0.035f, 0.035f} * k, L.hair);
    return;
  }
  m.Sphere(c, pf::Vec3{0.125f, 0.145f, 0.135f} * k, face);
  if (who == Fighter::Rat) {  // the rat's snout, nose and teeth
    m.Cone(c + pf::Vec3{0, -0.03f, 0.08f} * k, c + pf::Vec3{0, -0.05f, 0.27f} * k, 0.085f * k, face);
    m.Sphere(c + pf::Vec3{0, -0.05f, 0.27f} * k, pf::Vec3{0.03f, 0.025f, 0.025f} * k, L.accent);
    m.Box(c + pf::Vec3{0, -0.1f, 0.17f} * k, pf::Vec3{0.02f, 0.02f, 0.005f} * k, white);
  } else {
    m.Sphere(c + pf::Vec3{0, -0.01f, 0.135f} * k, pf::Vec3{0.025f, 0.035f, 0.03f} * k, Shade(face, 0.92f));
    m.Box(c + pf::Vec3{0, -0.075f, 0.12f} * k, pf::Vec3{0.04f, 0.008f, 0.01f} * k, C(0.45f, 0.15f, 0.15f));
  }
  bool glow = who == Fighter::Golem;
  // The factor x is -1 for the left side and +1 for the right. Multiplying x offsets and tilt
  // angles by it mirrors the features, as with the brows, which turn by +12 degrees on the left
  // and -12 on the right.
  for (float x : {-1.0f, 1.0f}) {
    pf::Vec3 eye = c + pf::Vec3{0.048f * x, 0.035f, 0.112f} * k;
    if (glow) {
      m.Sphere(eye, pf::Vec3{0.03f, 0.018f, 0.02f} * k, L.accent);
    } else if (who == Fighter::Biker) {
      m.Box(eye + pf::Vec3{0, 0, 0.015f} * k, pf::Vec3{0.042f, 0.022f, 0.01f} * k, dark);  // shades
    } else {
      m.Sphere(eye, pf::Vec3{0.026f, 0.026f, 0.02f} * k, white);
      m.Sphere(eye + pf::Vec3{0, 0, 0.016f} * k, pf::Vec3{0.013f, 0.014f, 0.01f} * k, dark);
      m.Box(eye + pf::Vec3{0, 0.04f, 0.008f} * k, pf::Vec3{0.03f, 0.008f, 0.01f} * k, Shade(L.hair, 0.9f),
            pf::Quat::Euler(0, 0, -12 * x));
    }
    // The Rat gets large ears of its own from the gear below, and the Luchador's would stick out
    // through the mask.
    if (who != Fighter::Rat && who != Fighter::Luchador) m.Sphere(c + pf::Vec3{0.125f * x, 0.0f, 0} * k, pf::Vec3{0.02f, 0.04f, 0.03f} * k, face);
  }
  switch (L.gear) {
    case Gear::Headband:
      // The hair is a slightly larger ellipsoid shifted up and back. Its front ends at 0.125 from
      // the centre, behind the face's 0.135, so it shows on the crown and the back but not over
      // the face. The bandana uses the same trick.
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
      // The mask encloses the base head by 0.005 on each axis, so eyes are drawn again further
      // forward. Their three layers reach 0.138, 0.142 and 0.150 ahead of the centre, which keeps
      // the pupil in front of the white and the white in front of the gold rim.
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
    // Nothing to add: the Robot is the only look with this gear, and its antenna was drawn before
    // the early return above.
    case Gear::Antenna:
      break;
    case Gear::Horns:
      for (float x : {-1.0f, 1.0f}) {
        pf::Vec3 root = c + pf::Vec3{0.1f * x, 0.1f, -0.02f} * k;
        pf::Vec3 mid = root + pf::Vec3{0.1f * x, 0.06f, -0.02f} * k;
        m.Tube(root, mid, 0.04f * k, 0.03f * k, L.hair, 8);
        m.Cone(mid, mid + pf::Vec3{0.02f * x, 0.12f, 0.03f} * k, 0.03f * k, L.hair, 8);
      }
      m.Sphere(c + pf::Vec3{0, 0.02f, -0.02f} * k, pf::Vec3{0.15f, 0.16f, 0.15f} * k, L.top);  // fur around the face
      // The fur ball reaches 0.13 forward and buries most of the first face, so a smaller face
      // patch reaching 0.15 is laid through it, and the eyes are repeated at 0.14 and beyond.
      m.Sphere(c + pf::Vec3{0, -0.005f, 0.06f} * k, pf::Vec3{0.1f, 0.11f, 0.09f} * k, face);
      for (float x : {-1.0f, 1.0f}) {
        m.Sphere(c + pf::Vec3{0.045f * x, 0.02f, 0.14f} * k, pf::Vec3{0.02f, 0.02f, 0.012f} * k, white);
        m.Sphere(c + pf::Vec3{0.045f * x, 0.02f, 0.152f} * k, pf::Vec3{0.01f, 0.011f, 0.006f} * k, dark);
      }
      break;
  }
}

// What one bone carries, in the bone's own space (limbs hang along -y from the joint).
void BonePart(MeshBuilder& m, const Look& L, const Skeleton& s, const std::string& bone, Fighter who) {
  const float b = L.bulk;
  const pf::Color torso = L.bareTorso ? L.skin : L.top;
  // Bones without a side suffix count as right. That does no harm because side is used only for
  // arms and hands. "Hand.L" gives -1 and "Hand.R" gives +1.
  const bool left = bone.size() > 2 && bone.substr(bone.size() - 2) == ".L";
  const float side = left ? -1.0f : 1.0f;
  if (bone == "Hips") {
    m.Sphere({0, 0.02f, 0}, {0.17f * b, 0.12f, 0.12f * b}, L.bottom);
    m.Box({0, 0.1f, 0}, {0.168f * b, 0.03f, 0.123f * b}, who == Fighter::Robot ? L.sleeve : L.accent);
    if (who == Fighter::Luchador) m.Box({0, 0.1f, 0.125f * b}, {0.05f, 0.035f, 0.01f}, L.accent);  // the champion's buckle
    if (who == Fighter::Rat) {  // the rat's tail
      // Each section starts with the radius the previous one ended with, so the tail tapers
      // without steps. It belongs to the Hips mesh, so it moves rigidly with that bone and
      // stretches the bone's bounds back to about z = -0.85.
      pf::Vec3 a{0, 0.0f, -0.11f}, c1{0, -0.2f, -0.35f}, c2{0, -0.35f, -0.6f}, c3{0, -0.3f, -0.85f};
      m.Tube(a, c1, 0.03f, 0.024f, L.accent, 6);
      m.Tube(c1, c2, 0.024f, 0.017f, L.accent, 6);
      m.Tube(c2, c3, 0.017f, 0.01f, L.accent, 6);
    }
  } else if (bone == "Spine") {
    m.Sphere({0, 0.09f, 0}, {0.16f * b, 0.15f, 0.11f * b}, torso);
    if (L.bareTorso && who != Fighter::Golem && who != Fighter::Yeti)
      for (float y : {0.06f, 0.14f})
        for (float x : {-0.045f, 0.045f}) m.Sphere({x * b, y, 0.095f * b}, {0.04f * b, 0.03f, 0.02f}, Shade(L.skin, 0.96f));
    if (who == Fighter::Robot) m.Box({0, 0.1f, 0.1f * b}, {0.07f, 0.06f, 0.02f}, Shade(L.sleeve, 0.8f));
  } else if (bone == "Chest") {
    m.Sphere({0, 0.1f, 0}, {0.22f * b, 0.17f, 0.14f * b}, torso);
    // These round off the shoulders and hide the seam where the arm begins. The Brawler's are
    // centred at 0.26 with radius 0.085, reaching past the arm joint at 0.30. They belong to the
    // chest, so they stay put when the arm swings.
    for (float x : {-1.0f, 1.0f}) m.Sphere({(s.shoulderX - 0.04f) * x, 0.18f, 0}, pf::Vec3{0.085f, 0.08f, 0.085f} * b, L.longSleeves ? L.sleeve : torso);
    if (L.bareTorso && who != Fighter::Golem)
      for (float x : {-1.0f, 1.0f}) m.Sphere({0.085f * x * b, 0.13f, 0.11f * b}, {0.08f * b, 0.06f, 0.035f * b}, Shade(L.skin, 0.95f));
    if (who == Fighter::Biker) {  // the jacket's open front and collar
      m.Box({0, 0.1f, 0.13f * b}, {0.05f, 0.13f, 0.02f}, C(0.85f, 0.85f, 0.82f));
      m.Box({0, 0.27f, -0.02f}, {0.13f * b, 0.04f, 0.1f * b}, L.top);
    }
    if (who == Fighter::Robot) {  // the chest lamp
      m.Box({0, 0.12f, 0.14f * b}, {0.08f, 0.07f, 0.02f}, Shade(L.top, 0.7f));
      m.Sphere({0, 0.12f, 0.16f * b}, {0.04f, 0.04f, 0.02f}, L.accent);
    }
    if (who == Fighter::Orc) {  // the iron pauldron
      // Worn on the left shoulder only, hence the negative x without a mirroring loop.
      m.Sphere({-(s.shoulderX - 0.02f), 0.22f, 0}, pf::Vec3{0.13f, 0.07f, 0.12f} * b, L.accent);
      for (float z : {-0.05f, 0.05f}) m.Cone({-(s.shoulderX - 0.02f), 0.27f, z * b}, {-(s.shoulderX + 0.02f), 0.4f, z * b}, 0.03f, L.accent, 6);
    }
    if (who == Fighter::Golem)
      for (float x : {-1.0f, 1.0f})
        m.Box({0.12f * x * b, 0.2f, 0.09f * b}, {0.07f * b, 0.05f, 0.05f * b}, Shade(L.skin, 0.85f), pf::Quat::Euler(10, 15 * x, 8 * x));
    if (who == Fighter::Yeti) m.Sphere({0, 0.22f, -0.05f}, {0.24f * b, 0.14f, 0.15f * b}, L.top);
  } else if (bone == "Neck") {
    m.Tube({0, -0.02f, 0}, {0, 0.12f, 0}, 0.06f * b, 0.055f * b, L.longSleeves && who == Fighter::Robot ? L.sleeve : L.skin, 8, false);
  } else if (bone == "Head") {
    Head(m, L, who);
  } else if (bone.rfind("UpperArm", 0) == 0) {
    pf::Color c = L.longSleeves ? L.sleeve : L.skin;
    // The tube ends at the elbow joint with radius 0.056 * b, the same radius the lower arm starts
    // with, so the two meet without a step.
    m.Tube({0, 0, 0}, {0, -s.armUpper, 0}, 0.068f * b, 0.056f * b, c);
    if (L.bareTorso && who != Fighter::Golem && who != Fighter::Yeti) m.Sphere({0, -s.armUpper * 0.45f, 0.03f}, pf::Vec3{0.055f, 0.09f, 0.05f} * b, Shade(L.skin, 0.97f));
    if (who == Fighter::Yeti) m.Sphere({0.02f * side, -s.armUpper * 0.5f, 0}, pf::Vec3{0.085f, 0.15f, 0.085f} * b, L.top);
    (void)side;
  } else if (bone.rfind("LowerArm", 0) == 0) {
    pf::Color c = L.longSleeves ? L.sleeve : L.skin;
    m.Tube({0, 0, 0}, {0, -s.armLower, 0}, 0.056f * b, 0.045f * b, c);
    // A band over the last fifth of the forearm. The arm has narrowed to about 0.047 * b where it
    // begins, so the band's 0.05 * b stands slightly proud and stays visible.
    m.Tube({0, -s.armLower * 0.8f, 0}, {0, -s.armLower, 0}, 0.05f * b, 0.05f * b, L.accent, 8, false);
  } else if (bone.rfind("Hand", 0) == 0) {
    float g = L.glove;
    m.Sphere({0, -0.07f * g, 0.015f}, pf::Vec3{0.085f, 0.1f, 0.095f} * g, L.gloves);
    // The thumb. The minus sign turns it toward the body: the left hand, at negative x, gets a
    // positive offset and the right hand a negative one.
    m.Sphere({-0.055f * side * g, -0.05f * g, 0.05f * g}, pf::Vec3{0.03f, 0.045f, 0.03f} * g, Shade(L.gloves, 0.9f));
    m.Tube({0, 0.0f, 0}, {0, -0.03f, 0}, 0.06f * g, 0.065f * g, Shade(L.gloves, 0.8f), 8, false);
  } else if (bone.rfind("UpperLeg", 0) == 0) {
    if (L.longPants) {
      m.Tube({0, 0, 0}, {0, -s.legUpper, 0}, 0.09f * b, 0.07f * b, L.bottom);
    } else {
      m.Tube({0, 0, 0}, {0, -s.legUpper * 0.55f, 0}, 0.1f * b, 0.09f * b, L.bottom, 10, false);
      // The bare leg starts at 50% of the thigh while the shorts end at 55%, so the overlap leaves
      // no gap at the hem.
      m.Tube({0, -s.legUpper * 0.5f, 0}, {0, -s.legUpper, 0}, 0.08f * b, 0.068f * b, L.skin);
      m.Sphere({0, 0, 0}, pf::Vec3{0.095f, 0.08f, 0.095f} * b, L.bottom);
    }
  } else if (bone.rfind("LowerLeg", 0) == 0) {
    pf::Color c = L.longPants ? L.bottom : L.skin;
    m.Tube({0, 0, 0}, {0, -s.legLower, 0}, 0.068f * b, 0.052f * b, c);
    bool boots = who == Fighter::Biker || who == Fighter::Luchador || who == Fighter::Brawler;
    if (boots) m.Tube({0, -s.legLower * 0.55f, 0}, {0, -s.legLower, 0}, 0.062f * b, 0.06f * b, L.shoes, 10, false);
  } else if (bone.rfind("Foot", 0) == 0) {
    // Feet grow only once bulk passes about 1.18 and never shrink below the base size. The Golem's
    // 1.55 * 0.85 gives about 1.32, while the Rat's 0.72 is raised to 1.
    m.Box({0, -0.045f, 0.05f}, pf::Vec3{0.065f, 0.045f, 0.12f} * std::max(1.0f, b * 0.85f), L.shoes);
    if (who == Fighter::Yeti || who == Fighter::Rat)
      for (float x : {-0.035f, 0.0f, 0.035f}) m.Sphere({x * b, -0.05f, 0.17f * b}, {0.02f, 0.02f, 0.02f}, C(0.3f, 0.3f, 0.35f));
  }
}

// A finished part together with the placement that restores it: BuildBody uses centre and size as
// the local position and scale of the object that draws the mesh.
struct BoneMesh {
  std::shared_ptr<pf::Mesh> mesh;
  pf::Vec3 centre, size;
};

using BodyParts = std::array<std::map<std::string, BoneMesh>, kCharacterCount>;

// Builds each bone of the whole roster in one go, which is why the result is cached by BodyMeshes.
// The same SkeletonOf call is repeated in BuildBody, so the lengths drawn here agree with the
// joints placed there.
BodyParts MakeBodyMeshes(Detail detail) {
  BodyParts out;
  for (int i = 0; i < kCharacterCount; ++i) {
    Skeleton s = SkeletonOf(kLooks[i]);
    for (const BoneDef& bone : Bones()) {
      MeshBuilder m(detail == Detail::Far);
      BonePart(m, kLooks[i], s, bone.name, static_cast<Fighter>(i));
      // A bone that draws nothing gets no entry, and BuildBody then creates the joint without a
      // mesh.
      if (m.empty()) continue;
      pf::Vec3 lo, hi;
      m.Bounds(lo, hi);
      // The lower limit keeps a very flat part from getting a zero extent, which would be useless
      // as a scale.
      pf::Vec3 size{std::max(0.02f, hi.x - lo.x), std::max(0.02f, hi.y - lo.y), std::max(0.02f, hi.z - lo.z)};
      pf::Vec3 centre = (lo + hi) * 0.5f;
      std::string name = std::string(kCharacterNames[i]) + "_" + bone.name + (detail == Detail::Far ? "Far" : "");
      out[static_cast<size_t>(i)][bone.name] = {m.Normalized(name, centre, size), centre, size};
    }
  }
  return out;
}

// Function-local statics are built on first use, once, even with several threads calling. The near
// set is initialised before the detail is tested, so a first request for Far builds both sets.
const BodyParts& BodyMeshes(Detail detail) {
  static const BodyParts near = MakeBodyMeshes(Detail::Near);
  if (detail == Detail::Near) return near;
  static const BodyParts far = MakeBodyMeshes(Detail::Far);
  return far;
}

}  // namespace

// The order matters to BuildBody, which looks up a parent among the bones already made; a child
// listed before its parent would find a null pointer. Renaming a bone also means changing the keys
// in SkeletonOf and the name tests in BonePart.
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

pf::Color CharacterTint(int character) {
  const pf::Color tints[kCharacterCount] = {C(0.85f, 0.15f, 0.15f), C(0.95f, 0.55f, 0.15f), C(0.35f, 0.65f, 0.25f),
                                            C(0.25f, 0.35f, 0.65f), C(0.95f, 0.75f, 0.2f),  C(0.9f, 0.25f, 0.6f),
                                            C(0.2f, 0.8f, 0.95f),   C(0.55f, 0.7f, 0.95f)};
  // Wraps any number into the roster, including negative ones, whose remainder in C++ is negative:
  // -1 % 8 is -1, plus 8 is 7, the Yeti. Likewise 9 gives 1.
  return tints[((character % kCharacterCount) + kCharacterCount) % kCharacterCount];
}

// The returned reference is dropped on purpose; the call matters for filling the cache.
void PrepareBodies(Detail detail) { BodyMeshes(detail); }

pf::Object& BuildBody(pf::World& world, pf::Object& parent, int character, Detail detail) {
  // Wrapped before anything else because the number indexes the names, the looks and the meshes
  // below.
  character = ((character % kCharacterCount) + kCharacterCount) % kCharacterCount;
  pf::Object& body = world.CreateObject(kCharacterNames[character], &parent);
  // One white material serves all bones of the body, since the colours are already in the mesh
  // vertices.
  auto material = FlatMaterial(std::string(kCharacterNames[character]) + "Skin", pf::Color::White());
  const Skeleton s = SkeletonOf(kLooks[character]);
  const auto& meshes = BodyMeshes(detail)[static_cast<size_t>(character)];
  std::map<std::string, pf::Object*> made;
  for (const BoneDef& def : Bones()) {
    pf::Object* p = def.parent ? made[def.parent] : &body;
    pf::Object& bone = world.CreateObject(def.name, p);
    bone.transform().SetLocalPosition(s.offsets.at(def.name));
    made[def.name] = &bone;
    auto it = meshes.find(def.name);
    if (it == meshes.end()) continue;
    // The mesh sits on a child object of its own because its size becomes a scale. Set on the
    // bone, that scale would pass down to the child bones and distort their offsets and shapes.
    pf::Object& look = world.CreateObject(std::string(def.name) + "Mesh", &bone);
    look.transform().SetLocalPosition(it->second.centre);
    look.transform().SetLocalScale(it->second.size);
    auto& r = look.AddComponent<pf::MeshRenderer>();
    r.mesh = it->second.mesh;
    r.material = material;
  }
  return body;
}

// The bone list is the same for the whole roster and in Bones() order; only the avatar's name
// depends on the character. Each call makes a new avatar.
std::shared_ptr<pf::Avatar> MakeAvatar(int character) {
  auto a = std::make_shared<pf::Avatar>();
  a->name = std::string(kCharacterNames[((character % kCharacterCount) + kCharacterCount) % kCharacterCount]) + "Avatar";
  for (const BoneDef& b : Bones()) a->bones.push_back(b.name);
  return a;
}

std::shared_ptr<pf::Sprite> Icon(int character) {
  character = ((character % kCharacterCount) + kCharacterCount) % kCharacterCount;
  auto s = std::make_shared<pf::Sprite>();
  s->name = std::string("Icon_") + kCharacterNames[character];
  s->color = CharacterTint(character);
  // The sprite carries no picture here, only the body's name and a tint, so this name must stay
  // equal to the one BuildBody gives the body object.
  s->portraitOf = kCharacterNames[character];
  return s;
}

}  // namespace art
