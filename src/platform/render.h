// The render model: what a front-end draws. Meshes are procedural and shared;
// materials carry a colour and a main texture; the scene has one sky.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace pf {

// A texture is described, not decoded: front-ends generate its pixels from
// the pattern, so content stays code.
struct Texture {
  std::string name;
  enum class Pattern { Solid, Checker, Stripes, Noise, Planks, Stone, Gradient } pattern = Pattern::Solid;
  Color a = Color::White();
  Color b = Color::Black();
  float scale = 8;
};

struct Material {
  std::string name;
  Color color = Color::White();
  std::shared_ptr<Texture> mainTexture;
  bool unlit = false;
  Color emission{0, 0, 0, 0};
};

// Sky materials use the top, horizon and bottom colours of a gradient dome.
struct SkyMaterial {
  std::string name;
  Color top, horizon, bottom;
  float sunHeight = 0.3f;
  Color sun = Color::White();
};

// A named offset of every vertex that content can mix into a mesh (a face's expressions).
struct BlendShape {
  std::string name;
  std::vector<Vec3> deltas;  // one per position
};

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Color> colors;
  std::vector<uint32_t> indices;
  std::vector<BlendShape> blendShapes;  // in index order
};

struct Sprite {
  std::string name;
  Color color = Color::White();
  // Optional: the body a portrait icon is drawn from (front-ends render it).
  std::string portraitOf;
  std::shared_ptr<Texture> texture;
};

struct RenderSettings {
  std::shared_ptr<SkyMaterial> skybox;
  Color ambient{0.45f, 0.45f, 0.5f, 1};
  // Animators write their bones' poses only when something draws them (a
  // front-end sets this); headless, nothing looks at a pose unless it asks
  // for one with Animator::EvaluatePose.
  bool posesDrawn = false;
};

class MeshRenderer : public Component {
  PF_COMPONENT(MeshRenderer)
 public:
  PF_CLONABLE(MeshRenderer)
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
};

// A mesh deformed by a skeleton and its blend shapes.
class SkinnedMeshRenderer : public Component {
  PF_COMPONENT(SkinnedMeshRenderer)
 public:
  PF_CLONABLE(SkinnedMeshRenderer)
  std::shared_ptr<Mesh> sharedMesh;
  std::shared_ptr<Material> material;
  std::vector<float> blendShapeWeights;  // 0 to 100, index-aligned with the mesh's blend shapes
};

class Camera : public Component {
  PF_COMPONENT(Camera)
 public:
  float fieldOfView = 60;
  float nearClip = 0.3f;
  float farClip = 1000;
  int depth = 0;  // the highest-depth active camera is the one shown
};

// A particle effect object; front-ends animate its look from these values.
class ParticleEffect : public Component {
  PF_COMPONENT(ParticleEffect)
 public:
  PF_CLONABLE(ParticleEffect)
  enum class Kind { Sparks, Dust, Confetti, Smoke, Glow, Ring, Fire } kind = Kind::Sparks;
  Color color = Color::White();
  Color color2 = Color::White();
  int count = 30;
  float size = 0.3f;
  float speed = 4;
  float lifetime = 1;
  float radius = 1;
  bool loop = false;
};

}  // namespace pf
