// The fighters' poses: every clip keys every bone (so nothing of an earlier
// clip lingers) and the body's own root, which carries the lunges, jumps and
// falls (the body root sits at the feet, so a fall pivots there). Euler
// degrees in the bone's space: -x swings a limb forward, z rolls it sideways
// (+z outwards on the right, inwards on the left).
#include <map>

#include "scenes/art.h"

namespace art {

namespace {

// One key pose: Euler degrees by bone name, plus the offset and turn of the body root. The setters
// return the pose itself so calls chain, and copying a pose to vary it leaves the source
// untouched. Nothing checks a bone name here: Keys looks up only the names that Bones() lists, so
// an entry under another name never reaches a clip.
struct P {
  std::map<std::string, pf::Vec3> e;
  pf::Vec3 rootOffset{}, rootEuler{};
  P& Set(const char* bone, pf::Vec3 v) {
    e[bone] = v;
    return *this;
  }
  // Sums onto what the pose already holds, so the result depends on what came before: a Set on the
  // same bone afterwards wipes the addition out. A bone without an entry starts from a zero
  // rotation.
  P& Add(const char* bone, pf::Vec3 v) {
    e[bone] = e[bone] + v;
    return *this;
  }
  // Replaces both root values, so leaving out the turn also clears an earlier one.
  P& Root(pf::Vec3 offset, pf::Vec3 euler = {}) {
    rootOffset = offset;
    rootEuler = euler;
    return *this;
  }
};

// The base that the clips' poses are copied from. All bones are entered at zero first, then the
// stance is set over them. The chest starts turned by -14 and the head by 14 against it, so an Add
// of y on the chest counts from -14, not from straight ahead.
P Guard() {
  P p;
  for (const BoneDef& b : Bones()) p.e[b.name] = {};
  p.Set("Spine", {6, 0, 0}).Set("Chest", {4, -14, 0}).Set("Head", {-6, 14, 0});
  p.Set("UpperArm.L", {-48, 0, -14}).Set("LowerArm.L", {-108, 0, 0}).Set("Hand.L", {10, 0, 0});
  p.Set("UpperArm.R", {-36, 0, 16}).Set("LowerArm.R", {-118, 0, 0}).Set("Hand.R", {10, 0, 0});
  p.Set("UpperLeg.L", {-16, 0, -6}).Set("LowerLeg.L", {14, 0, 0}).Set("Foot.L", {2, 0, 0});
  p.Set("UpperLeg.R", {12, 0, 6}).Set("LowerLeg.R", {16, 0, 0}).Set("Foot.R", {-14, 0, 0});
  return p;
}

// A crouch that keeps the feet on the ground: the legs fold and the body root comes down.
P Crouch(P p, float amount) {
  // The three pitches cancel out (-30 + 55 - 25 = 0), so the foot keeps its angle to the ground
  // however deep the crouch is. At 0.5 the hip gets -15, the knee 27.5 and the ankle -12.5, on top
  // of the pose's own angles. Setting a leg bone after this call loses its share of the fold.
  p.Add("UpperLeg.L", {-30 * amount, 0, 0}).Add("LowerLeg.L", {55 * amount, 0, 0}).Add("Foot.L", {-25 * amount, 0, 0});
  p.Add("UpperLeg.R", {-30 * amount, 0, 0}).Add("LowerLeg.R", {55 * amount, 0, 0}).Add("Foot.R", {-25 * amount, 0, 0});
  p.Add("Spine", {10 * amount, 0, 0});
  // Subtracted, not assigned, so a height the pose already has is kept; 0.5 lowers it by 0.08.
  p.rootOffset.y -= 0.16f * amount;
  return p;
}

// Turns whole poses into tracks: one for each bone, then one for the root. Key times are fractions
// of the clip, scaled by its length, so the length has to be set before posing; in a clip of
// length 2 a key at 0.25 lands at 0.5. Tracks are appended, which is why Pose clears the old ones
// first.
void Keys(pf::AnimationClip& clip, const std::vector<std::pair<float, P>>& keys) {
  const float L = clip.length;
  for (const BoneDef& b : Bones()) {
    pf::BoneTrack t;
    t.bone = b.name;
    for (const auto& [at, pose] : keys) {
      // A bone the pose lacks is still keyed, at zero, so every track has the same number of keys.
      auto it = pose.e.find(b.name);
      t.keys.push_back({at * L, it == pose.e.end() ? pf::Vec3{} : it->second, {}});
    }
    clip.tracks.push_back(std::move(t));
  }
  // The body root, named by Pose after each character of the roster.
  pf::BoneTrack t;
  // The bone name stays empty: that is the mark by which Pose finds this track.
  t.hasOffset = true;
  for (const auto& [at, pose] : keys) t.keys.push_back({at * L, pose.rootEuler, pose.rootOffset});
  clip.tracks.push_back(std::move(t));
}

// Swaps the sides of a pose: the .L and .R endings trade places, pitch stays, and y and z change
// sign. UpperLeg.L at {-25, 0, -4} becomes UpperLeg.R at {-25, 0, 4}. Bones without a side keep
// their name but are flipped too, so a turned chest turns the other way. The root is copied as it
// is.
P Mirror(P p) {
  P out;
  for (auto& [bone, v] : p.e) {
    std::string n = bone;
    // The length test comes first because substr throws when its start lies past the end of the
    // string.
    if (n.size() > 2 && n.substr(n.size() - 2) == ".L") n = n.substr(0, n.size() - 2) + ".R";
    else if (n.size() > 2 && n.substr(n.size() - 2) == ".R") n = n.substr(0, n.size() - 2) + ".L";
    out.e[n] = {v.x, -v.y, -v.z};
  }
  out.rootOffset = p.rootOffset;
  out.rootEuler = p.rootEuler;
  return out;
}

// Each case fills in two extremes, a and b, and the shared key list swings between them through
// the guard. First and last keys are the same pose, so the clip can repeat without a jump.
void Idle(pf::AnimationClip& clip, int variant) {
  P g = Guard();
  P a = g, b = g;
  switch (variant % 7) {
    case 0:  // the boxer's bounce
      a = Crouch(g, 0.12f);
      b = g;
      b.rootOffset.y = 0.03f;
      break;
    case 1:  // shoulder rolls
      a.Add("UpperArm.L", {-8, 0, -6}).Add("UpperArm.R", {6, 0, 6}).Add("Chest", {0, -8, 3});
      b.Add("UpperArm.L", {6, 0, 4}).Add("UpperArm.R", {-8, 0, -4}).Add("Chest", {0, 8, -3});
      break;
    case 2:  // hands low, loose
      for (P* p : {&a, &b}) p->Set("UpperArm.L", {-18, 0, -12}).Set("LowerArm.L", {-60, 0, 0}).Set("UpperArm.R", {-14, 0, 12}).Set("LowerArm.R", {-64, 0, 0});
      a.Add("Chest", {0, 0, 5});
      b.Add("Chest", {0, 0, -5});
      break;
    case 3:  // the beckoning glove
      a.Set("UpperArm.R", {-80, 0, 10}).Set("LowerArm.R", {-30, 0, 0}).Set("Hand.R", {-30, 0, 0});
      b.Set("UpperArm.R", {-80, 0, 10}).Set("LowerArm.R", {-95, 0, 0}).Set("Hand.R", {40, 0, 0});
      break;
    case 4:  // bob and weave
      a.Add("Spine", {8, 0, 10}).Add("Chest", {0, 0, 6}).Add("Head", {0, 0, -8});
      b.Add("Spine", {8, 0, -10}).Add("Chest", {0, 0, -6}).Add("Head", {0, 0, 8});
      // Crouch only adds, so the lean set above survives: the spine's pitch ends at 6 + 8 + 1.5 =
      // 15.5.
      a = Crouch(a, 0.15f);
      b = Crouch(b, 0.15f);
      break;
    case 5:  // neck stretch
      a.Add("Head", {0, 0, 22}).Add("Neck", {0, 0, 8});
      b.Add("Head", {0, 0, -22}).Add("Neck", {0, 0, -8});
      break;
    default:  // heavy breathing
      a.Add("Chest", {-6, 0, 0}).Add("UpperArm.L", {0, 0, -6}).Add("UpperArm.R", {0, 0, 6}).Add("Head", {-6, 0, 0});
      b.Add("Chest", {6, 0, 0}).Add("Spine", {6, 0, 0}).Add("Head", {6, 0, 0});
      break;
  }
  Keys(clip, {{0, g}, {0.25f, a}, {0.5f, g}, {0.75f, b}, {1, g}});
}

void Intro(pf::AnimationClip& clip, int variant) {
  P g = Guard();
  switch (variant % 3) {
    case 0: {  // a double flex for the crowd
      P flex = g;
      flex.Set("UpperArm.R", {0, 0, 85}).Set("LowerArm.R", {0, 0, 100}).Set("UpperArm.L", {0, 0, -85}).Set("LowerArm.L", {0, 0, -100});
      flex.Set("Hand.R", {0, 0, 0}).Set("Hand.L", {0, 0, 0}).Set("Chest", {-8, 0, 0}).Set("Head", {-12, 0, 0});
      P flex2 = flex;
      flex2.Add("Chest", {0, 0, 0}).Add("UpperArm.R", {0, 0, 8}).Add("UpperArm.L", {0, 0, -8}).Add("Spine", {-6, 0, 0});
      Keys(clip, {{0, g}, {0.2f, flex}, {0.35f, flex2}, {0.5f, flex}, {0.65f, flex2}, {0.85f, g}, {1, g}});
      break;
    }
    case 1: {  // gloves knocked together, then a nod
      P open = g, tap = g;
      open.Set("UpperArm.L", {-70, 0, -30}).Set("LowerArm.L", {-50, 0, 0}).Set("UpperArm.R", {-70, 0, 30}).Set("LowerArm.R", {-50, 0, 0});
      tap.Set("UpperArm.L", {-72, 0, 8}).Set("LowerArm.L", {-45, 0, 0}).Set("UpperArm.R", {-72, 0, -8}).Set("LowerArm.R", {-45, 0, 0});
      P nod = g;
      nod.Add("Head", {18, 0, 0});
      Keys(clip, {{0, g}, {0.15f, open}, {0.25f, tap}, {0.35f, open}, {0.45f, tap}, {0.55f, open}, {0.65f, tap}, {0.8f, nod}, {1, g}});
      break;
    }
    default: {  // a leap into the ring that thumps the canvas
      P down = Crouch(g, 0.9f), air = g, land = Crouch(g, 1.0f);
      down.Set("UpperArm.L", {30, 0, -20}).Set("UpperArm.R", {30, 0, 20});
      air.Set("UpperArm.L", {-160, 0, -20}).Set("LowerArm.L", {-20, 0, 0}).Set("UpperArm.R", {-160, 0, 20}).Set("LowerArm.R", {-20, 0, 0});
      air.Set("UpperLeg.L", {-50, 0, -8}).Set("LowerLeg.L", {80, 0, 0}).Set("UpperLeg.R", {-20, 0, 8}).Set("LowerLeg.R", {60, 0, 0});
      // The jump itself is in the root: up 1.1 and forward 0.3, while the bones only tuck the legs
      // and throw the arms up.
      air.Root({0, 1.1f, 0.3f});
      land.Set("UpperArm.L", {-40, 0, -50}).Set("LowerArm.L", {-30, 0, 0}).Set("UpperArm.R", {-40, 0, 50}).Set("LowerArm.R", {-30, 0, 0});
      land.Add("Spine", {20, 0, 0});
      P rise = Crouch(g, 0.3f);
      // The landing is keyed twice, which holds the deep crouch from 0.61 to 0.75 before the rise.
      Keys(clip, {{0, g}, {0.22f, down}, {0.42f, air}, {0.61f, land}, {0.75f, land}, {0.9f, rise}, {1, g}});
      break;
    }
  }
}

// One punch: wind-up, strike at `hit`, hold, return. The body root lunges in and back.
void Punch(pf::AnimationClip& clip, P wind, P strike, float hit, float lunge) {
  P g = Guard();
  // Only z is touched here, so a height set by the caller, from a crouch or a rise, stays in the
  // wind-up and the strike.
  wind.rootOffset.z += lunge * 0.15f;
  P reach = strike;
  reach.rootOffset.z += lunge;
  P hold = reach;
  // Slides back a little while the arm stays out. For a jab with hit 0.3 and lunge 2.6, z runs
  // 0.39 at 0.15, 2.6 at 0.3, 2.47 at 0.55, 0.39 at 0.8 and 0 at 0.92.
  hold.rootOffset.z = lunge * 0.95f;
  P back = g;
  back.rootOffset.z = lunge * 0.15f;
  // The hold has to come before the key at 0.8, so `hit` must stay below 0.55 for the times to
  // ascend. The latest strike used here, 0.45, puts it at 0.7.
  Keys(clip, {{0, g}, {hit * 0.5f, wind}, {hit, reach}, {hit + 0.25f, hold}, {0.8f, back}, {0.92f, g}, {1, g}});
}

void AttackWeak(pf::AnimationClip& clip, int variant) {
  P g = Guard();
  P wind = g, strike = g;
  switch (variant % 3) {
    case 0:  // jab with the lead hand
      wind.Add("Chest", {0, 6, 0});
      strike.Set("UpperArm.L", {-92, 0, 6}).Set("LowerArm.L", {-4, 0, 0}).Set("Hand.L", {0, 0, 0}).Add("Chest", {0, -16, 0});
      strike.Add("Spine", {6, 0, 0}).Add("UpperLeg.L", {-8, 0, 0});
      Punch(clip, wind, strike, 0.3f, 2.6f);
      break;
    case 1:  // hook from the rear hand
      wind.Set("UpperArm.R", {-60, 0, 55}).Set("LowerArm.R", {-70, 0, 0}).Add("Chest", {0, 30, 0});
      // The wind-up turned the chest to 16 and this takes it to -54: the 70 degrees between them
      // carry the hook.
      strike.Set("UpperArm.R", {-88, 0, 25}).Set("LowerArm.R", {-10, 0, -85}).Add("Chest", {0, -40, 0}).Add("Spine", {4, -10, 0});
      strike.Add("Foot.R", {-15, 0, 0});
      Punch(clip, wind, strike, 0.36f, 2.7f);
      break;
    default:  // a dip and a shot to the body
      wind = Crouch(g, 0.4f);
      wind.Add("Chest", {0, 20, 0});
      // Starts again from the guard, not from the wind-up, so the two crouches don't add up: the
      // root sinks to -0.064, then to -0.096.
      strike = Crouch(g, 0.6f);
      strike.Set("UpperArm.R", {-62, 0, 4}).Set("LowerArm.R", {-18, 0, 0}).Add("Chest", {6, -30, 0}).Add("Spine", {14, 0, 0});
      Punch(clip, wind, strike, 0.34f, 2.75f);
      break;
  }
}

void AttackGood(pf::AnimationClip& clip, int variant) {
  P g = Guard();
  P wind = g, strike = g;
  switch (variant % 3) {
    case 0:  // the straight right, hips and shoulders behind it
      wind.Add("Chest", {0, 25, 0}).Add("UpperArm.R", {10, 0, 0});
      strike.Set("UpperArm.R", {-93, 0, -10}).Set("LowerArm.R", {-2, 0, 0}).Set("Hand.R", {0, 0, 0}).Add("Chest", {0, -45, 0});
      strike.Add("Spine", {10, -15, 0}).Set("UpperLeg.R", {20, 0, 6}).Set("Foot.R", {-35, 0, 0});
      Punch(clip, wind, strike, 0.33f, 2.8f);
      break;
    case 1: {  // the uppercut: sink, then drive up through the chin
      wind = Crouch(g, 0.7f);
      wind.Set("UpperArm.R", {-5, 0, 10}).Set("LowerArm.R", {-95, 0, 0}).Add("Chest", {0, 20, 0});
      strike = g;
      strike.Set("UpperArm.R", {-150, 0, -8}).Set("LowerArm.R", {-45, 0, 0}).Add("Chest", {-10, -30, 0}).Add("Spine", {-12, 0, 0});
      strike.Set("Head", {-15, 10, 0});
      // With the wind-up's crouch at -0.112, the body climbs about 0.26 by the time the fist
      // lands, and Punch keeps that height through the hold.
      strike.rootOffset.y = 0.15f;
      Punch(clip, wind, strike, 0.4f, 2.7f);
      break;
    }
    default:  // the haymaker: a wide, loaded swing
      wind.Set("UpperArm.R", {25, 0, 70}).Set("LowerArm.R", {-60, 0, 0}).Add("Chest", {0, 45, 0}).Add("Spine", {-6, 10, 0});
      strike.Set("UpperArm.R", {-90, 0, -35}).Set("LowerArm.R", {-12, 0, -30}).Add("Chest", {0, -55, 0}).Add("Spine", {12, -15, 0});
      strike.Set("UpperLeg.R", {22, 0, 8}).Set("Foot.R", {-30, 0, 0});
      Punch(clip, wind, strike, 0.45f, 2.8f);
      break;
  }
}

// Keyed directly, not through Punch: the root moves only 0.35 forward, and the thrust is keyed at
// both 0.32 and 0.75 to keep the arm out for that stretch.
void PowerPunch(pf::AnimationClip& clip) {
  P g = Guard();
  P charge = Crouch(g, 0.5f);
  charge.Set("UpperArm.R", {35, 0, 25}).Set("LowerArm.R", {-100, 0, 0}).Set("UpperArm.L", {-70, 0, -20}).Set("LowerArm.L", {-40, 0, 0});
  charge.Add("Chest", {0, 35, 0}).Add("Head", {0, -20, 0});
  P thrust = g;
  thrust.Set("UpperArm.R", {-92, 0, -6}).Set("LowerArm.R", {0, 0, 0}).Set("Hand.R", {-10, 0, 0});
  thrust.Set("UpperArm.L", {10, 0, -30}).Set("LowerArm.L", {-60, 0, 0}).Add("Chest", {0, -40, 0}).Add("Spine", {8, 0, 0});
  thrust.Set("UpperLeg.L", {-30, 0, -6}).Set("LowerLeg.L", {30, 0, 0}).Set("UpperLeg.R", {25, 0, 6}).Set("Foot.R", {-30, 0, 0});
  thrust.rootOffset = {0, -0.05f, 0.35f};
  Keys(clip, {{0, g}, {0.2f, charge}, {0.32f, thrust}, {0.75f, thrust}, {0.92f, g}, {1, g}});
}

void Hit(pf::AnimationClip& clip, bool heavy) {
  P g = Guard();
  P snap = g;
  // Scales the backward pitches and the spread of the arms; the sideways twists are the same for
  // both strengths. The head's pitch goes to -34 on a light hit and to -50.8 on a heavy one.
  float k = heavy ? 1.6f : 1.0f;
  snap.Add("Head", {-28 * k, 14, 6}).Add("Chest", {-16 * k, 8, 6}).Add("Spine", {-8 * k, 0, 0});
  snap.Set("UpperArm.L", {-70, 0, -40 * k}).Set("LowerArm.L", {-40, 0, 0}).Set("UpperArm.R", {-60, 0, 35 * k}).Set("LowerArm.R", {-50, 0, 0});
  snap.rootEuler = {-8 * k, 0, 0};
  if (!heavy) {
    P settle = g;
    settle.Add("Head", {-8, 6, 0}).Add("Chest", {-4, 0, 0});
    Keys(clip, {{0, g}, {0.12f, snap}, {0.45f, settle}, {0.85f, g}, {1, g}});
    return;
  }
  // Built on the snap, so the arms stay flung out and the additions below partly undo the recoil:
  // the head comes from -50.8 back to -30.8. The root's turn is replaced, and the recovery starts
  // from the guard, whose root is upright.
  P stagger = Crouch(snap, 0.5f);
  stagger.Add("UpperLeg.R", {25, 0, 0}).Add("Head", {20, 0, -10}).Add("Chest", {10, 0, -8});
  stagger.rootEuler = {-4, 0, 4};
  P recover = Crouch(g, 0.3f);
  Keys(clip, {{0, g}, {0.1f, snap}, {0.35f, stagger}, {0.6f, recover}, {0.88f, g}, {1, g}});
}

// Each pose is copied from the one before, so whatever a step doesn't set carries on down the
// chain. The root's pitch goes -15, -70, -90, which lays the body on its back.
void Death(pf::AnimationClip& clip) {
  P g = Guard();
  P snap = g;
  snap.Add("Head", {-40, 20, 0}).Add("Chest", {-20, 0, 0}).Set("UpperArm.L", {-60, 0, -60}).Set("UpperArm.R", {-50, 0, 60});
  snap.rootEuler = {-15, 0, 0};
  P fall = snap;
  fall.Set("UpperArm.L", {-20, 0, -110}).Set("LowerArm.L", {-20, 0, 0}).Set("UpperArm.R", {-20, 0, 110}).Set("LowerArm.R", {-20, 0, 0});
  fall.Set("UpperLeg.L", {-25, 0, -8}).Set("LowerLeg.L", {30, 0, 0}).Set("UpperLeg.R", {-10, 0, 10}).Set("LowerLeg.R", {15, 0, 0});
  fall.rootEuler = {-70, 0, 0};
  P ground = fall;
  ground.Set("Head", {20, 30, 0}).Set("Chest", {0, 0, 0}).Set("Spine", {0, 0, 0});
  ground.Set("UpperLeg.L", {-10, 0, -12}).Set("LowerLeg.L", {10, 0, 0}).Set("UpperLeg.R", {0, 0, 12}).Set("LowerLeg.R", {5, 0, 0});
  ground.Root({0, 0.16f, 0}, {-90, 0, 0});
  P bounce = ground;
  // A small rebound: 0.06 higher and 6 degrees off the floor, then back to the same ground pose.
  bounce.Root({0, 0.22f, 0}, {-84, 0, 0});
  // Ends on the ground pose rather than the guard; the two equal last keys keep the body still
  // from 0.6 to the end.
  Keys(clip, {{0, g}, {0.12f, snap}, {0.3f, fall}, {0.41f, ground}, {0.5f, bounce}, {0.6f, ground}, {1, ground}});
}

void Victory(pf::AnimationClip& clip, int variant) {
  P g = Guard();
  P up = g;
  up.Set("UpperArm.R", {-10, 0, 150}).Set("LowerArm.R", {0, 0, 15}).Set("UpperArm.L", {-10, 0, -150}).Set("LowerArm.L", {0, 0, -15});
  up.Set("Chest", {-10, 0, 0}).Set("Head", {-20, 0, 0}).Set("Spine", {-4, 0, 0});
  // Clears the guard's staggered legs so the fighter stands square; the slight spread of the hips
  // is set afterwards, since this would erase it.
  for (const char* leg : {"UpperLeg.L", "UpperLeg.R", "LowerLeg.L", "LowerLeg.R", "Foot.L", "Foot.R"}) up.Set(leg, {});
  up.Set("UpperLeg.L", {0, 0, -6}).Set("UpperLeg.R", {0, 0, 6});
  P hop = up;
  hop.rootOffset.y = 0.25f;
  hop.Add("UpperArm.R", {0, 0, 10}).Add("UpperArm.L", {0, 0, -10});
  if (variant % 2 == 1) {  // one fist pumping
    up.Set("UpperArm.L", {-40, 0, -20}).Set("LowerArm.L", {-90, 0, 0});
    // Taken again from the changed `up`, which drops the jump and the wider arms of the first hop:
    // in this variant only the right arm pumps.
    hop = up;
    hop.Set("UpperArm.R", {-20, 0, 120}).Set("LowerArm.R", {0, 0, 60});
  }
  // Has to follow the variant's changes, as it copies `up`.
  P low = Crouch(up, 0.25f);
  Keys(clip, {{0, up}, {0.25f, hop}, {0.5f, low}, {0.75f, hop}, {1, up}});
}

void Walk(pf::AnimationClip& clip, int variant) {
  P g = Guard();
  P a = g, b = g;
  float k = variant % 2 == 1 ? 0.5f : 1.0f;  // a sway for the bony spectators, a stride for the rest
  a.Set("UpperLeg.L", {-25 * k, 0, -4}).Set("LowerLeg.L", {10, 0, 0}).Set("UpperLeg.R", {22 * k, 0, 4}).Set("LowerLeg.R", {35 * k, 0, 0});
  b = Mirror(a);
  // The torso is taken back from a, or the guard's turn would flip with every step. This must come
  // before the chest sway is added to a: the yaw then goes to -6 on one step and -22 on the other
  // at full stride, 8 either side of -14.
  b.e["Spine"] = a.e["Spine"];
  b.e["Chest"] = a.e["Chest"];
  b.e["Head"] = a.e["Head"];
  a.Add("Chest", {0, 8 * k, 0});
  b.Add("Chest", {0, -8 * k, 0});
  P mid = g;
  mid.rootOffset.y = 0.03f;
  Keys(clip, {{0, a}, {0.25f, mid}, {0.5f, b}, {0.75f, mid}, {1, a}});
}

}  // namespace

// Replaces whatever tracks the clip had, but reads its length, which must already be set. The
// poses are made for a nameless root, and the last step gives that root its names.
void Pose(pf::AnimationClip& clip, ClipKind kind, int variant, const std::vector<std::string>& bodies) {
  clip.tracks.clear();
  switch (kind) {
    case ClipKind::Idle: Idle(clip, variant); break;
    case ClipKind::Intro: Intro(clip, variant); break;
    case ClipKind::AttackWeak: AttackWeak(clip, variant); break;
    case ClipKind::AttackGood: AttackGood(clip, variant); break;
    case ClipKind::PowerPunch: PowerPunch(clip); break;
    case ClipKind::Hit: Hit(clip, false); break;
    case ClipKind::HitHeavy: Hit(clip, true); break;
    case ClipKind::Death: Death(clip); break;
    case ClipKind::Victory: Victory(clip, variant); break;
    case ClipKind::Walk: Walk(clip, variant); break;
  }
  // The body root has each character's name; only the worn body answers to its own.
  std::vector<pf::BoneTrack> tracks;
  for (pf::BoneTrack& t : clip.tracks) {
    if (!t.bone.empty()) {
      tracks.push_back(std::move(t));
      continue;
    }
    // Copied, not moved, as each body needs its own track with the same keys: two bodies give two
    // root tracks. With an empty list the root track is dropped and only the bones move.
    for (const std::string& body : bodies) {
      tracks.push_back(t);
      tracks.back().bone = body;
    }
  }
  clip.tracks = std::move(tracks);
}

}  // namespace art
