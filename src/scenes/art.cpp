// The arena's procedural art: shared meshes and materials, props, the skies,
// the ring's textures, the ring with its ropes and posts, the walls, the
// stands with a far crowd, and the UI's named pictures. Bodies live in
// art_body.cpp, their poses in art_pose.cpp, the sounds in art_sound.cpp.
#include "scenes/art.h"

#include <cmath>
#include <map>
#include <string>

#include "platform/world.h"
#include "scenes/art_mesh.h"

namespace art {

std::shared_ptr<pf::Mesh> BoxMesh() {
  static auto box = [] {
    MeshBuilder m;
    m.Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, pf::Color::White());
    return m.Build("Box");
  }();
  return box;
}

std::shared_ptr<pf::Mesh> SphereMesh() {
  static auto sphere = [] {
    MeshBuilder m;
    m.Sphere({0, 0, 0}, {0.5f, 0.5f, 0.5f}, pf::Color::White(), {}, 20, 14);
    return m.Build("Sphere");
  }();
  return sphere;
}

std::shared_ptr<pf::Mesh> CylinderMesh() {
  static auto cylinder = [] {
    MeshBuilder m;
    m.Tube({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f, 0.5f, pf::Color::White(), 16, false);
    // Flat caps.
    m.Box({0, 0.5f, 0}, {0.353f, 0.001f, 0.353f}, pf::Color::White(), pf::Quat::Euler(0, 45, 0));
    m.Sphere({0, 0.5f, 0}, {0.5f, 0.001f, 0.5f}, pf::Color::White(), {}, 16, 2);
    m.Sphere({0, -0.5f, 0}, {0.5f, 0.001f, 0.5f}, pf::Color::White(), {}, 16, 2);
    return m.Build("Cylinder");
  }();
  return cylinder;
}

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

std::shared_ptr<pf::Sprite> UiIcon(std::string_view name) {
  static std::map<std::string, std::shared_ptr<pf::Sprite>, std::less<>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  auto s = std::make_shared<pf::Sprite>();
  s->name = "Ui_" + std::string(name);
  return cache.emplace(std::string(name), s).first->second;
}

std::vector<std::shared_ptr<pf::SkyMaterial>> Skies() {
  static const auto skies = [] {
    std::vector<std::shared_ptr<pf::SkyMaterial>> s;
    auto make = [&](const char* name, pf::Color top, pf::Color horizon, pf::Color bottom, float sunHeight, pf::Color sun) {
      auto m = std::make_shared<pf::SkyMaterial>();
      m->name = name;
      m->top = top;
      m->horizon = horizon;
      m->bottom = bottom;
      m->sunHeight = sunHeight;
      m->sun = sun;
      s.push_back(m);
    };
    // A burning dusk, a clear noon, a starry night, a green storm and a pink dawn.
    make("SkyDusk", {0.16f, 0.1f, 0.34f, 1}, {0.98f, 0.52f, 0.28f, 1}, {0.18f, 0.1f, 0.12f, 1}, 0.12f, {1, 0.7f, 0.45f, 1});
    make("SkyNoon", {0.22f, 0.48f, 0.95f, 1}, {0.75f, 0.88f, 1, 1}, {0.36f, 0.36f, 0.38f, 1}, 0.75f, {1, 0.97f, 0.9f, 1});
    make("SkyNight", {0.01f, 0.015f, 0.06f, 1}, {0.12f, 0.17f, 0.33f, 1}, {0.04f, 0.04f, 0.06f, 1}, 0.45f, {0.7f, 0.8f, 1, 1});
    make("SkyStorm", {0.16f, 0.2f, 0.2f, 1}, {0.5f, 0.6f, 0.5f, 1}, {0.12f, 0.14f, 0.12f, 1}, 0.3f, {0.85f, 0.95f, 0.8f, 1});
    make("SkyDawn", {0.35f, 0.35f, 0.7f, 1}, {1, 0.72f, 0.75f, 1}, {0.3f, 0.22f, 0.28f, 1}, 0.2f, {1, 0.85f, 0.7f, 1});
    return s;
  }();
  return skies;
}

std::vector<std::shared_ptr<pf::Texture>> ArenaTextures() {
  static const auto textures = [] {
    std::vector<std::shared_ptr<pf::Texture>> t;
    auto make = [&](const char* name, pf::Texture::Pattern p, pf::Color a, pf::Color b, float scale) {
      auto x = std::make_shared<pf::Texture>();
      x->name = name;
      x->pattern = p;
      x->a = a;
      x->b = b;
      x->scale = scale;
      t.push_back(x);
    };
    make("CanvasBlue", pf::Texture::Pattern::Noise, {0.22f, 0.38f, 0.75f, 1}, {0.14f, 0.26f, 0.58f, 1}, 8);
    // The regular floors (stripes, squares) fill much of the screen from side to side: their
    // bands stay within a tenth of full light of each other, a pattern and not a glare of
    // stripes for a player sensitive to them. Hue carries the look.
    make("CanvasRed", pf::Texture::Pattern::Stripes, {0.75f, 0.2f, 0.2f, 1}, {0.84f, 0.36f, 0.33f, 1}, 4);
    make("SandPit", pf::Texture::Pattern::Noise, {0.86f, 0.74f, 0.52f, 1}, {0.7f, 0.58f, 0.4f, 1}, 12);
    make("TavernPlanks", pf::Texture::Pattern::Planks, {0.55f, 0.36f, 0.2f, 1}, {0.35f, 0.22f, 0.12f, 1}, 6);
    make("DungeonStone", pf::Texture::Pattern::Stone, {0.55f, 0.55f, 0.58f, 1}, {0.38f, 0.37f, 0.4f, 1}, 5);
    make("ChampionChecker", pf::Texture::Pattern::Checker, {0.88f, 0.72f, 0.28f, 1}, {0.95f, 0.64f, 0.2f, 1}, 8);
    return t;
  }();
  return textures;
}

namespace {

// Rows of small spectators on the far tiers. Each side is cut into a few blocks, one mesh
// each: a block costs one draw, and the blocks behind the camera are not drawn at all.
constexpr int kCrowdBlocks = 3;
std::shared_ptr<pf::Mesh> FarCrowd(int sideIndex, int block) {
  static std::shared_ptr<pf::Mesh> meshes[4][kCrowdBlocks];
  auto& mesh = meshes[sideIndex][block];
  if (mesh) return mesh;
  MeshBuilder m;
  uint32_t seed = 7 + static_cast<uint32_t>(sideIndex) * 7919u + static_cast<uint32_t>(block) * 104729u;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  const pf::Color shirts[6] = {{0.8f, 0.2f, 0.2f, 1}, {0.2f, 0.4f, 0.8f, 1}, {0.9f, 0.8f, 0.2f, 1},
                               {0.3f, 0.7f, 0.3f, 1}, {0.85f, 0.85f, 0.85f, 1}, {0.5f, 0.3f, 0.6f, 1}};
  const pf::Color skins[4] = {{0.95f, 0.75f, 0.6f, 1}, {0.75f, 0.55f, 0.4f, 1}, {0.5f, 0.35f, 0.25f, 1}, {0.35f, 0.6f, 0.3f, 1}};
  constexpr int kPerRow = 22;
  const int first = kPerRow * block / kCrowdBlocks, last = kPerRow * (block + 1) / kCrowdBlocks;
  for (int row = 0; row < 4; ++row) {
    float dist = 15.0f + static_cast<float>(row) * 1.6f;
    float y = 0.55f + static_cast<float>(row) * 1.1f;
    for (int i = first; i < last; ++i) {
      float along = -16 + static_cast<float>(i) * 1.5f + rnd() * 0.5f;
      pf::Vec3 p;
      switch (sideIndex) {
        case 0: p = {along, y, dist}; break;
        case 1: p = {along, y, -dist}; break;
        case 2: p = {dist, y, along}; break;
        default: p = {-dist, y, along}; break;
      }
      pf::Color shirt = shirts[static_cast<int>(rnd() * 6) % 6], skin = skins[static_cast<int>(rnd() * 4) % 4];
      float h = 0.85f + rnd() * 0.3f;
      m.Box(p + pf::Vec3{0, 0.35f * h, 0}, {0.22f, 0.35f * h, 0.16f}, shirt);
      // Heads a dozen pixels across: a few facets are round enough.
      m.Sphere(p + pf::Vec3{0, 0.85f * h, 0}, {0.15f, 0.17f, 0.15f}, skin, {}, 6, 3);
      if (rnd() < 0.35f) {  // an arm in the air
        float s = rnd() < 0.5f ? -1.0f : 1.0f;
        m.Box(p + pf::Vec3{0.2f * s, 0.95f * h, 0}, {0.06f, 0.3f, 0.06f}, shirt, pf::Quat::Euler(0, 0, -15 * s));
      }
    }
  }
  mesh = m.Build("FarCrowd" + std::to_string(sideIndex) + "." + std::to_string(block));
  return mesh;
}

// Shapes for the hall's lights and the ropes, seen small or end-on: fewer facets do.
std::shared_ptr<pf::Mesh> LampMesh() {
  static auto lamp = [] {
    MeshBuilder m;
    m.Sphere({0, 0, 0}, {0.5f, 0.5f, 0.5f}, pf::Color::White(), {}, 10, 6);
    return m.Build("Lamp");
  }();
  return lamp;
}

std::shared_ptr<pf::Mesh> GroundMesh() {
  // The hall's floor, seen only from above.
  static auto ground = [] {
    MeshBuilder m;
    m.Grid({0, 0, 0}, 0.5f, 10, pf::Color::White());
    return m.Build("Ground");
  }();
  return ground;
}

std::shared_ptr<pf::Mesh> RopeMesh() {
  // The ends sit inside the corner posts: an open tube.
  static auto rope = [] {
    MeshBuilder m;
    m.Tube({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f, 0.5f, pf::Color::White(), 8, false);
    return m.Build("Rope");
  }();
  return rope;
}

pf::Object& Part(pf::World& w, pf::Object& parent, std::string name, std::shared_ptr<pf::Mesh> mesh,
                 std::shared_ptr<pf::Material> mat, pf::Vec3 at, pf::Vec3 scale, pf::Vec3 euler = {}) {
  pf::Object& o = w.CreateObject(std::move(name), &parent);
  o.transform().SetLocalPosition(at);
  o.transform().SetLocalEulerAngles(euler);
  o.transform().SetLocalScale(scale);
  auto& r = o.AddComponent<pf::MeshRenderer>();
  r.mesh = std::move(mesh);
  r.material = std::move(mat);
  return o;
}

}  // namespace

void PrepareScenery() {
  BoxMesh();
  SphereMesh();
  CylinderMesh();
  LampMesh();
  GroundMesh();
  RopeMesh();
  for (int side = 0; side < 4; ++side)
    for (int block = 0; block < kCrowdBlocks; ++block) FarCrowd(side, block);
}

void BuildArena(pf::World& world, pf::Object& root, std::shared_ptr<pf::Material> floor) {
  auto apron = FlatMaterial("RingApron", {0.12f, 0.12f, 0.16f, 1});
  auto post = FlatMaterial("RingPost", {0.75f, 0.75f, 0.78f, 1});
  auto padRed = FlatMaterial("CornerRed", {0.85f, 0.12f, 0.12f, 1});
  auto padBlue = FlatMaterial("CornerBlue", {0.15f, 0.3f, 0.85f, 1});
  auto padWhite = FlatMaterial("CornerWhite", {0.92f, 0.92f, 0.92f, 1});
  auto rope = FlatMaterial("Rope", {0.95f, 0.95f, 0.95f, 1});
  auto ground = FlatMaterial("ArenaGround", {0.2f, 0.18f, 0.17f, 1});
  auto wall = FlatMaterial("ArenaWall", {0.3f, 0.26f, 0.24f, 1});
  auto stand = FlatMaterial("Stands", {0.36f, 0.26f, 0.18f, 1});
  auto banner = FlatMaterial("Banner", {0.75f, 0.1f, 0.15f, 1});
  auto gold = FlatMaterial("Gold", {0.95f, 0.75f, 0.2f, 1});
  auto lamp = FlatMaterial("Lamp", {1, 0.9f, 0.6f, 1});
  lamp->emission = {1, 0.85f, 0.5f, 0.9f};
  auto crowd = FlatMaterial("FarCrowd", pf::Color::White());
  ground->mainTexture = std::make_shared<pf::Texture>();
  ground->mainTexture->name = "ArenaGroundStone";
  ground->mainTexture->pattern = pf::Texture::Pattern::Stone;
  ground->mainTexture->a = {0.9f, 0.88f, 0.85f, 1};
  ground->mainTexture->b = {0.7f, 0.68f, 0.66f, 1};
  ground->mainTexture->scale = 4;

  pf::Object& ring = world.CreateObject("Ring", &root);
  // The canvas: its top is the floor the fighters stand on (y = 0).
  Part(world, ring, "RingCanvas", BoxMesh(), floor, {0, -0.05f, 0}, {12, 0.1f, 12});
  Part(world, ring, "RingApron", BoxMesh(), apron, {0, -0.6f, 0}, {12.4f, 1.0f, 12.4f});
  Part(world, world.CreateObject("Floor", &root), "ArenaFloor", GroundMesh(), ground, {0, -1.1f, 0}, {70, 1, 70});
  // Corner posts with their pads, red and blue facing each other across the ring.
  int corner = 0;
  for (float x : {-6.0f, 6.0f})
    for (float z : {-6.0f, 6.0f}) {
      std::string n = "Post" + std::to_string(++corner);
      Part(world, ring, n, CylinderMesh(), post, {x, 1.2f, z}, {0.22f, 2.4f, 0.22f});
      auto pad = (x < 0) == (z < 0) ? (z < 0 ? padRed : padBlue) : padWhite;
      for (float y : {0.7f, 1.25f, 1.8f})
        Part(world, ring, n + "Pad", BoxMesh(), pad, {x * 0.985f, y, z * 0.985f}, {0.32f, 0.36f, 0.32f}, {0, 45, 0});
    }
  // Three ropes on each side.
  for (float y : {0.7f, 1.25f, 1.8f}) {
    for (float s : {-1.0f, 1.0f}) {
      Part(world, ring, "RopeX", RopeMesh(), rope, {0, y, 6 * s}, {0.07f, 12, 0.07f}, {0, 0, 90});
      Part(world, ring, "RopeZ", RopeMesh(), rope, {6 * s, y, 0}, {0.07f, 12, 0.07f}, {90, 0, 0});
    }
  }
  // Steps up to the apron in the red and blue corners.
  for (float s : {-1.0f, 1.0f})
    for (int i = 0; i < 3; ++i)
      Part(world, ring, "Step", BoxMesh(), stand, {7.0f * s + 0.5f * s * static_cast<float>(i), -0.35f - 0.25f * static_cast<float>(i), 7.0f * s},
           {1.2f, 0.25f, 1.2f});

  // The hall: walls, tiers of stands, banners and lamps.
  pf::Object& hall = world.CreateObject("Hall", &root);
  for (int sideIndex = 0; sideIndex < 4; ++sideIndex) {
    float yaw = 90.0f * static_cast<float>(sideIndex);
    pf::Quat q = pf::Quat::Euler(0, yaw, 0);
    for (int row = 0; row < 4; ++row) {
      pf::Vec3 c = q * pf::Vec3{0, -0.6f + 0.55f * static_cast<float>(row) + 0.6f, 15.0f + 1.6f * static_cast<float>(row)};
      Part(world, hall, "Tier", BoxMesh(), stand, c, {36, 1.1f + 1.1f * static_cast<float>(row), 1.6f}, {0, yaw, 0});
    }
    Part(world, hall, "Wall", BoxMesh(), wall, q * pf::Vec3{0, 5, 22}, {46, 14, 1}, {0, yaw, 0});
    for (float along : {-12.0f, -4.0f, 4.0f, 12.0f}) {
      Part(world, hall, "Banner", BoxMesh(), banner, q * pf::Vec3{along, 7.5f, 21.4f}, {2.2f, 4.5f, 0.1f}, {0, yaw, 0});
      Part(world, hall, "BannerTrim", BoxMesh(), gold, q * pf::Vec3{along, 9.85f, 21.35f}, {2.5f, 0.25f, 0.12f}, {0, yaw, 0});
      Part(world, hall, "Lamp", LampMesh(), lamp, q * pf::Vec3{along + 4, 11.0f, 21.0f}, {0.7f, 0.7f, 0.7f});
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int block = 0; block < kCrowdBlocks; ++block) Part(world, hall, "Spectators", FarCrowd(i, block), crowd, {0, 0, 0}, {1, 1, 1});
  // A lighting rig above the ring.
  for (float x : {-4.0f, 4.0f})
    for (float z : {-4.0f, 4.0f}) Part(world, hall, "RigLight", LampMesh(), lamp, {x, 12, z}, {0.6f, 0.4f, 0.6f});
  Part(world, hall, "Rig", BoxMesh(), post, {0, 12.4f, 0}, {9, 0.15f, 9});
}

}  // namespace art
