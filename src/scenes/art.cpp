// A first, plain look: blocky bodies and simple sounds. Enough for the scenes
// to be complete; the finished art replaces the insides of these functions.
#include "scenes/art.h"

#include <cmath>
#include <map>

#include "platform/world.h"

namespace art {

const char* const kCharacterNames[kCharacterCount] = {"Brawler", "Golem", "Orc", "Biker",
                                                      "Rat",     "Luchador", "Robot", "Yeti"};

namespace {
const pf::Color kSkin[kCharacterCount] = {{0.93f, 0.72f, 0.56f, 1}, {0.55f, 0.55f, 0.58f, 1}, {0.35f, 0.6f, 0.3f, 1},
                                          {0.85f, 0.65f, 0.5f, 1},  {0.55f, 0.45f, 0.4f, 1},  {0.8f, 0.55f, 0.4f, 1},
                                          {0.7f, 0.75f, 0.8f, 1},   {0.92f, 0.94f, 0.97f, 1}};

struct BoneShape {
  const char* name;
  const char* parent;
  pf::Vec3 offset;  // from the parent bone
  pf::Vec3 size;    // of the box drawn for it
};
const BoneShape kShapes[] = {
    {"Hips", nullptr, {0, 1.0f, 0}, {0.5f, 0.25f, 0.3f}},
    {"Spine", "Hips", {0, 0.2f, 0}, {0.45f, 0.3f, 0.28f}},
    {"Chest", "Spine", {0, 0.3f, 0}, {0.6f, 0.35f, 0.32f}},
    {"Neck", "Chest", {0, 0.25f, 0}, {0.15f, 0.1f, 0.15f}},
    {"Head", "Neck", {0, 0.2f, 0}, {0.32f, 0.34f, 0.32f}},
    {"UpperArm.L", "Chest", {-0.38f, 0.12f, 0}, {0.14f, 0.32f, 0.14f}},
    {"LowerArm.L", "UpperArm.L", {0, -0.32f, 0}, {0.12f, 0.3f, 0.12f}},
    {"Hand.L", "LowerArm.L", {0, -0.28f, 0}, {0.16f, 0.16f, 0.16f}},
    {"UpperArm.R", "Chest", {0.38f, 0.12f, 0}, {0.14f, 0.32f, 0.14f}},
    {"LowerArm.R", "UpperArm.R", {0, -0.32f, 0}, {0.12f, 0.3f, 0.12f}},
    {"Hand.R", "LowerArm.R", {0, -0.28f, 0}, {0.16f, 0.16f, 0.16f}},
    {"UpperLeg.L", "Hips", {-0.15f, -0.1f, 0}, {0.18f, 0.42f, 0.18f}},
    {"LowerLeg.L", "UpperLeg.L", {0, -0.42f, 0}, {0.15f, 0.4f, 0.15f}},
    {"Foot.L", "LowerLeg.L", {0, -0.4f, 0.05f}, {0.16f, 0.08f, 0.26f}},
    {"UpperLeg.R", "Hips", {0.15f, -0.1f, 0}, {0.18f, 0.42f, 0.18f}},
    {"LowerLeg.R", "UpperLeg.R", {0, -0.42f, 0}, {0.15f, 0.4f, 0.15f}},
    {"Foot.R", "LowerLeg.R", {0, -0.4f, 0.05f}, {0.16f, 0.08f, 0.26f}},
};

std::shared_ptr<pf::Mesh> MakeBox() {
  auto m = std::make_shared<pf::Mesh>();
  m->name = "Box";
  const pf::Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const pf::Vec3& f : n) {
    pf::Vec3 u = std::fabs(f.y) > 0.5f ? pf::Vec3{1, 0, 0} : pf::Vec3{0, 1, 0};
    pf::Vec3 v = pf::Cross(f, u);
    auto base = static_cast<uint32_t>(m->positions.size());
    for (int k = 0; k < 4; ++k) {
      float su = (k == 0 || k == 3) ? -0.5f : 0.5f, sv = (k < 2) ? -0.5f : 0.5f;
      m->positions.push_back(f * 0.5f + u * su + v * sv);
      m->normals.push_back(f);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m->indices.push_back(base + i);
  }
  return m;
}
}  // namespace

const std::vector<BoneDef>& Bones() {
  static const std::vector<BoneDef> bones = [] {
    std::vector<BoneDef> b;
    for (const BoneShape& s : kShapes) b.push_back({s.name, s.parent});
    return b;
  }();
  return bones;
}

std::shared_ptr<pf::Mesh> BoxMesh() {
  static auto box = MakeBox();
  return box;
}
std::shared_ptr<pf::Mesh> SphereMesh() { return BoxMesh(); }
std::shared_ptr<pf::Mesh> CylinderMesh() { return BoxMesh(); }

std::shared_ptr<pf::Material> FlatMaterial(std::string name, pf::Color color) {
  auto m = std::make_shared<pf::Material>();
  m->name = std::move(name);
  m->color = color;
  return m;
}

pf::Object& Prop(pf::World& world, pf::Object* parent, std::string name, std::shared_ptr<pf::Mesh> mesh,
                 pf::Color color, pf::Vec3 scale) {
  pf::Object& o = world.CreateObject(name, parent);
  auto& r = o.AddComponent<pf::MeshRenderer>();
  r.mesh = std::move(mesh);
  r.material = FlatMaterial(std::move(name), color);
  o.transform().SetLocalScale(scale);
  return o;
}

pf::Object& BuildBody(pf::World& world, pf::Object& parent, int character) {
  pf::Object& body = world.CreateObject(kCharacterNames[character], &parent);
  auto skin = FlatMaterial(std::string(kCharacterNames[character]) + "Skin", kSkin[character]);
  std::map<std::string, pf::Object*> made;
  for (const BoneShape& s : kShapes) {
    pf::Object* p = s.parent ? made[s.parent] : &body;
    pf::Object& bone = world.CreateObject(s.name, p);
    bone.transform().SetLocalPosition(s.offset);
    made[s.name] = &bone;
    pf::Object& look = world.CreateObject(std::string(s.name) + "Mesh", &bone);
    look.transform().SetLocalScale(s.size);
    auto& r = look.AddComponent<pf::MeshRenderer>();
    r.mesh = BoxMesh();
    r.material = skin;
  }
  return body;
}

std::shared_ptr<pf::Avatar> MakeAvatar(int character) {
  auto a = std::make_shared<pf::Avatar>();
  a->name = std::string(kCharacterNames[character]) + "Avatar";
  for (const BoneShape& s : kShapes) a->bones.push_back(s.name);
  return a;
}

std::shared_ptr<pf::Sprite> Icon(int character) {
  auto s = std::make_shared<pf::Sprite>();
  s->name = std::string("Icon_") + kCharacterNames[character];
  s->color = kSkin[character];
  s->portraitOf = kCharacterNames[character];
  return s;
}

void Pose(pf::AnimationClip& clip, ClipKind kind, int variant) {
  auto track = [&](const char* bone, std::vector<pf::BoneKey> keys) {
    pf::BoneTrack t;
    t.bone = bone;
    t.keys = std::move(keys);
    clip.tracks.push_back(std::move(t));
  };
  float L = clip.length;
  float sway = 4.0f + static_cast<float>(variant);
  switch (kind) {
    case ClipKind::Idle:
    case ClipKind::Intro:
    case ClipKind::Walk:
      track("Chest", {{0, {0, 0, -sway}}, {L / 2, {0, 0, sway}}, {L, {0, 0, -sway}}});
      track("UpperArm.L", {{0, {-60, 0, 20}}, {L, {-60, 0, 20}}});
      track("UpperArm.R", {{0, {-60, 0, -20}}, {L, {-60, 0, -20}}});
      break;
    case ClipKind::AttackGood:
    case ClipKind::AttackWeak:
    case ClipKind::PowerPunch:
      track("UpperArm.R", {{0, {-60, 0, -20}}, {L * 0.3f, {-95, 0, 0}}, {L, {-60, 0, -20}}});
      track("LowerArm.R", {{0, {-90, 0, 0}}, {L * 0.3f, {0, 0, 0}}, {L, {-90, 0, 0}}});
      break;
    case ClipKind::Hit:
    case ClipKind::HitHeavy:
      track("Chest", {{0, {0, 0, 0}}, {L * 0.2f, {-25, 0, 0}}, {L, {0, 0, 0}}});
      break;
    case ClipKind::Death:
      track("Hips", {{0, {0, 0, 0}}, {L * 0.6f, {-90, 0, 0}}, {L, {-90, 0, 0}}});
      break;
    case ClipKind::Victory:
      track("UpperArm.L", {{0, {-60, 0, 20}}, {L * 0.3f, {180, 0, 20}}, {L, {180, 0, 20}}});
      track("UpperArm.R", {{0, {-60, 0, -20}}, {L * 0.3f, {180, 0, -20}}, {L, {180, 0, -20}}});
      break;
  }
}

std::vector<std::shared_ptr<pf::SkyMaterial>> Skies() {
  static const auto skies = [] {
    std::vector<std::shared_ptr<pf::SkyMaterial>> s;
    auto make = [&](const char* name, pf::Color top, pf::Color horizon, pf::Color bottom) {
      auto m = std::make_shared<pf::SkyMaterial>();
      m->name = name;
      m->top = top;
      m->horizon = horizon;
      m->bottom = bottom;
      s.push_back(m);
    };
    make("SkyDusk", {0.15f, 0.1f, 0.35f, 1}, {0.95f, 0.5f, 0.3f, 1}, {0.2f, 0.1f, 0.1f, 1});
    make("SkyNoon", {0.25f, 0.5f, 0.95f, 1}, {0.75f, 0.88f, 1, 1}, {0.4f, 0.4f, 0.4f, 1});
    make("SkyNight", {0.02f, 0.02f, 0.08f, 1}, {0.15f, 0.2f, 0.35f, 1}, {0.05f, 0.05f, 0.05f, 1});
    return s;
  }();
  return skies;
}

std::vector<std::shared_ptr<pf::Texture>> ArenaTextures() {
  static const auto textures = [] {
    std::vector<std::shared_ptr<pf::Texture>> t;
    auto make = [&](const char* name, pf::Texture::Pattern p, pf::Color a, pf::Color b) {
      auto x = std::make_shared<pf::Texture>();
      x->name = name;
      x->pattern = p;
      x->a = a;
      x->b = b;
      t.push_back(x);
    };
    make("CanvasBlue", pf::Texture::Pattern::Noise, {0.2f, 0.35f, 0.7f, 1}, {0.15f, 0.28f, 0.6f, 1});
    make("CanvasRed", pf::Texture::Pattern::Stripes, {0.7f, 0.15f, 0.15f, 1}, {0.6f, 0.1f, 0.1f, 1});
    make("SandPit", pf::Texture::Pattern::Noise, {0.8f, 0.7f, 0.5f, 1}, {0.7f, 0.6f, 0.42f, 1});
    return t;
  }();
  return textures;
}

void BuildArena(pf::World& world, pf::Object& root, std::shared_ptr<pf::Material> floor) {
  pf::Object& ring = world.CreateObject("Ring", &root);
  auto& r = ring.AddComponent<pf::MeshRenderer>();
  r.mesh = BoxMesh();
  r.material = std::move(floor);
  ring.transform().SetLocalScale({12, 0.5f, 12});
  ring.transform().SetLocalPosition({0, -0.25f, 0});
}

namespace {
std::shared_ptr<pf::AudioClip> Tone(std::string name, float seconds, float hz, float decay, float noise) {
  auto c = std::make_shared<pf::AudioClip>();
  c->name = std::move(name);
  c->sampleRate = 22050;
  auto n = static_cast<size_t>(seconds * static_cast<float>(c->sampleRate));
  c->samples.resize(n);
  uint32_t seed = 12345;
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(c->sampleRate);
    seed = seed * 1664525u + 1013904223u;
    float white = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    float env = std::exp(-t * decay);
    c->samples[i] = env * ((1 - noise) * std::sin(2 * pf::kPi * hz * t) + noise * white) * 0.6f;
  }
  return c;
}
}  // namespace

std::shared_ptr<pf::AudioClip> Sound(std::string_view name) {
  static std::map<std::string, std::shared_ptr<pf::AudioClip>, std::less<>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  std::shared_ptr<pf::AudioClip> c;
  std::string n(name);
  if (n == "Bell") c = Tone(n, 1.5f, 880, 2.5f, 0.0f);
  else if (n.rfind("Punch", 0) == 0) c = Tone(n, 0.2f, 120, 25, 0.7f);
  else if (n.rfind("Hit", 0) == 0) c = Tone(n, 0.3f, 90, 18, 0.5f);
  else if (n == "CrowdWin") c = Tone(n, 2.0f, 300, 1.0f, 0.9f);
  else if (n == "CrowdLose") c = Tone(n, 2.0f, 150, 1.0f, 0.9f);
  else if (n == "Fall") c = Tone(n, 0.5f, 60, 8, 0.4f);
  else c = Tone(n, 4.0f, 100, 0.0f, 0.95f);
  cache.emplace(n, c);
  return c;
}

}  // namespace art
