// Draws the arena: the scene's sky, lit meshes with their materials and main
// textures, soft shadows under the fighters, particle effects, and the places
// of 3D text labels (the damage number), seen through the scene's camera.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render.h"
#include "render/gl_util.h"
#include "render/pixels.h"
#include "render/render_target.h"

namespace pf {
class World;
class Object;
class ParticleEffect;
}  // namespace pf

namespace render {

// A 3D text label placed on the screen: pixels, origin bottom left of the framebuffer.
// Its letters are fontSize / 100 world units tall times the object's world scale.
struct Label {
  float x = 0, y = 0, pixelSize = 0;
  std::string text;
  pf::Color color;
  bool bold = false, outline = true;
};

// A rectangle of framebuffer pixels, origin bottom left (GL's rows).
struct Viewport {
  int x = 0, y = 0, w = 0, h = 0;
};

struct View {
  Mat4 view, proj, viewProj;
  pf::Vec3 eye;
  // False when the bounding sphere lies wholly outside the view.
  bool Sees(pf::Vec3 centre, float radius) const;
  int x = 0, y = 0, w = 1, h = 1;  // viewport, framebuffer pixels
};

class Renderer3D {
 public:
  ~Renderer3D();
  bool Init(std::string& error);

  // Whether what stands still stays on the GPU between frames (the host says: not in the browser).
  bool keepStill = true;

  // The scene through its highest-depth active camera (a plain dark view when it has none),
  // framed for the viewport `framed` (the portrait canvas's part of the window: the fighters
  // stand where the canvas expects them) and drawn over all of `drawn`, which shows more of the
  // same view around that frame instead of bars. Labels found on the way are appended. At a
  // render scale below 1 the arena is left in its target until StretchArena.
  void DrawScene(pf::World& world, Viewport drawn, Viewport framed, std::vector<Label>& labels);
  // Stretches the arena DrawScene left in its target over its viewport (nothing if none is
  // left). The software rasteriser holds whoever reads a target until it has drawn it, so the
  // frame lays out its canvas first and calls this just before drawing it: the arena's pixels
  // are shaded while the game thread works instead of while it waits. The stretch is sent on
  // at once as well, to be shaded while the canvas's draws are sent.
  void StretchArena();
  // Makes the arena's scaled target for a viewport of w x h ahead of the first DrawScene.
  void ReserveTarget(int w, int h);
  // Everything under `root` with a given view: portraits use it.
  void DrawSubtree(pf::Object& root, const View& view, const pf::RenderSettings& settings, bool sky);
  // A frame of the world that is not drawn (the still's way to its moment): the particle
  // effects met start and keep their bursts as a drawn frame would, so a frame drawn after
  // shows them as far on as in play.
  void FrameNotDrawn(pf::World& world);
  // Game seconds that particle effects age by; the scene's clock normally.
  void SetClock(double seconds) { clock_ = seconds; }

  GLuint TextureFor(const std::shared_ptr<pf::Texture>& texture);

  // Makes, without GL, what the first frame of a freshly built scene needs most: each mesh's
  // triangles and bounds, and each texture's pixels and smaller levels. It may run on another
  // thread while the GL context is being made and Init runs (the two share nothing); nothing
  // else may use the renderer meanwhile. With `timeUp`, it stops once that says so after a mesh
  // or a band of a texture's rows, and says false: called again, it goes on with what is left.
  bool Prepare(const pf::World& world, const std::function<bool()>& timeUp = {});
  // What the renderer holds on the GPU for the meshes, textures and batches it was given.
  // `gone`: those held whose mesh or texture no longer exists (a scene left behind).
  struct Held {
    size_t meshes, textures, batches, gone;
  };
  Held held() const;

 private:
  struct MeshVertex {
    float p[3], n[3];
    uint8_t c[4];
  };
  struct GpuMesh {
    std::weak_ptr<pf::Mesh> source;
    // The triangles, when the mesh's own will not do (it has none, or some name vertices it
    // lacks, which are dropped); else empty and the mesh's are used. Vertices are always the mesh's.
    std::vector<uint32_t> indices;
    bool ownIndices = false;
    size_t vertexCount = 0;
    const std::vector<uint32_t>& Triangles(const pf::Mesh& m) const { return ownIndices ? indices : m.indices; }
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    pf::Vec3 centre;  // bounding sphere, for culling what the camera cannot see
    float radius = 0;
    uint64_t serial = 0;  // tells a mesh from a later one at the same address
    // +1 when the triangles turn clockwise seen from the side their normals face, -1 the other
    // way, 0 when they disagree (such a mesh is drawn two-sided).
    int winding = 0;
  };
  struct GpuTexture {
    std::weak_ptr<pf::Texture> source;
    GLuint id = 0;
  };
  struct Draw {
    GpuMesh* mesh;
    const pf::Mesh* vertices;  // the mesh itself, alive for the frame
    Mat4 model;
    const pf::Material* material;
    float depth;
    const void* source;  // the renderer component, which keeps its world-space copy between frames
  };
  struct Burst {
    uint64_t objectId = 0;
    double start = 0;
    int64_t lastFrame = 0;
  };
  // A world-space vertex of a batch: its material's colour, glow and light already applied.
  // The normal in signed bytes: per-vertex light needs no more, and a quarter less to keep and send.
  struct BatchVertex {
    float p[3];
    int8_t n[4];
    uint8_t c[4], e[4];
  };
  // One batch's vertices on the GPU and the triangles drawn from them this frame.
  struct BatchBuffers {
    std::vector<uint32_t> indices;
    GLuint vao = 0, vbo = 0, ibo = 0;
    size_t vertexBytes = 0, indexBytes = 0;  // the buffers' storage, grown as needed (StreamInto)
  };
  struct Batch {
    GLuint texture = 0;  // 0: untextured
    bool cull = false;   // false: two-sided
    // What moves is sent again every frame.
    std::vector<BatchVertex> vertices;
    BatchBuffers moving;
    // What stands still stays on the GPU: only the order of its triangles is sent each frame.
    struct Span {
      uint32_t first;
      uint64_t version;
    };
    std::unordered_map<const void*, Span> stillSpans;
    BatchBuffers still;
    std::vector<const void*> wantStill;  // still this frame, but not on the GPU yet
    int64_t lastUsed = 0;                // the last frame anything was drawn from it
  };
  // The two lit programs (plain, textured) with this view's light set, and their per-draw uniforms.
  struct LitPrograms {
    GLuint program[2];
    GLint model[2], normal[2], color[2];
  };
  struct ParticleVertex {
    float x, y, z, u, v, r, g, b, a, shape;
  };

  GpuMesh* MeshFor(const std::shared_ptr<pf::Mesh>& mesh);
  static GpuMesh BuildMesh(const std::shared_ptr<pf::Mesh>& mesh);
  static MeshVertex VertexOf(const pf::Mesh& mesh, size_t i);
  void Upload(GpuMesh& g, const pf::Mesh& mesh);
  void Collect(pf::Object& o, const Mat4& parent, const View& view, std::vector<Draw>& opaque,
               std::vector<Draw>& blended, std::vector<Label>* labels);
  // What the sky's map is painted from; a new look paints it again.
  struct SkyLook {
    pf::Color top{0.2f, 0.25f, 0.4f, 1}, horizon{0.45f, 0.45f, 0.55f, 1}, bottom{0.1f, 0.1f, 0.12f, 1}, sun;
    pf::Vec3 sunDir;
    bool operator==(const SkyLook& o) const {
      auto same = [](pf::Color a, pf::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
      return same(top, o.top) && same(horizon, o.horizon) && same(bottom, o.bottom) && same(sun, o.sun) &&
             sunDir.x == o.sunDir.x && sunDir.y == o.sunDir.y && sunDir.z == o.sunDir.z;
    }
  };
  void BuildSkyDome();
  // The map of a look, `width` x width/2 texels, painted when first asked for.
  GLuint SkyMapFor(const SkyLook& look, int width);
  void BakeSky(const SkyLook& look, GLuint texture, int width, int height);
  void DrawSky(const View& view, const pf::SkyMaterial* sky, int detail);
  LitPrograms PrepareLit(const View& view, const pf::RenderSettings& settings);
  void DrawOpaque(const std::vector<Draw>& draws, const View& view, const pf::RenderSettings& settings);
  void DrawBlended(const std::vector<Draw>& draws, const View& view, const pf::RenderSettings& settings);
  // Every uniform's location, looked up once after the programs are made: asking the driver by
  // name each frame is a string search a uniform.
  struct Uniforms {
    bool found = false;
    struct Lit {
      GLint viewProj, sunDir, sunColor, ambient, skyTop, ground, eye, fog, fogDensity, texScale, model, normal, color;
    } lit[2];
    GLint skyViewProj, skyEye;
    GLint bakeTop, bakeHorizon, bakeBottom, bakeSunDir, bakeSunColor, bakeStars, bakeClouds;
    GLint particleViewProj;
  };
  void FindUniforms();
  // Each part's programs (one failed, false and why in `error`), its buffers and its uniforms.
  bool CompileLitPrograms(std::string& error);
  bool CompileSkyPrograms(std::string& error);
  bool CompileParticleProgram(std::string& error);
  void MakeParticleBuffers();
  void FindLitUniforms();
  void FindSkyUniforms();
  void FindParticleUniforms();
  void EmitParticles(pf::ParticleEffect& effect, const Mat4& model, const View& view);
  // The effect's burst this frame: started anew where it was not drawn the frame before.
  Burst& FollowBurst(pf::ParticleEffect& effect);
  void FollowBursts(pf::Object& o);
  void ForgetBursts();
  void FlushParticles(const View& view);
  void Quad(const View& view, pf::Vec3 centre, float size, float angle, pf::Color c, float shape, bool additive);

  GLuint litProgram_ = 0, skyProgram_ = 0, particleProgram_ = 0;
  // The lit shader again, with the texture: the rasteriser runs both sides of a branch, so
  // plain meshes get a program that never samples.
  GLuint litTexturedProgram_ = 0;
  GLuint skyBakeProgram_ = 0, skyVbo_ = 0, skyIbo_ = 0;
  GLsizei skyDomeCount_ = 0;
  struct SkyMap {
    SkyLook look;
    int width;
    GLuint texture;
  };
  std::vector<SkyMap> skyMaps_;
  GLuint skyVao_ = 0, particleVao_ = 0, particleVbo_ = 0;
  std::unordered_map<const pf::Mesh*, GpuMesh> meshes_;
  std::unordered_map<const pf::Texture*, GpuTexture> textures_;
  // Pixels made by Prepare, uploaded when the texture is first drawn.
  struct PreparedTexture {
    std::weak_ptr<pf::Texture> source;
    std::vector<std::vector<uint8_t>> levels;
  };
  std::unordered_map<const pf::Texture*, PreparedTexture> prepared_;
  // What a Prepare that ran out of time left, for the next call to go on with: the list is
  // made once, and a texture is painted a band of rows at a time.
  struct Preparing {
    std::vector<std::shared_ptr<pf::Mesh>> meshes;
    std::vector<std::shared_ptr<pf::Texture>> textures;
    size_t mesh = 0, texture = 0;
    std::unique_ptr<PatternPainting> painting;
  };
  std::unique_ptr<Preparing> preparing_;
  std::unordered_map<const pf::ParticleEffect*, Burst> bursts_;
  std::vector<Batch> batches_;
  // A mesh renderer's vertices in world space as last placed: most of the arena stands still,
  // and what did not move or change colour is copied, not placed again.
  struct Placed {
    uint64_t mesh = 0;
    Mat4 model;
    pf::Color color, emission;
    bool unlit = false;
    int64_t lastFrame = 0;
    uint64_t version = 0;  // counts the times it was placed anew
    int stillFrames = 0;   // frames in a row it was found unchanged
    std::vector<BatchVertex> vertices;
  };
  std::unordered_map<const void*, Placed> placed_;
  int64_t stillRound_ = 0;  // the frame the still set was last sent
  uint64_t nextSerial_ = 1;
  const Placed& Place(const Draw& d);
  void SendBatch(BatchBuffers& buffers, const std::vector<BatchVertex>* vertices);
  void KeepStill(Batch& batch);
  // Frees what belonged to meshes, textures and batches that are gone: every scene load makes
  // new ones, and a long session would otherwise keep each match's on the GPU.
  void Sweep();
  Uniforms uniforms_;
  std::vector<Draw> opaque_, blended_;  // the arena's draws this frame (DrawScene)
  std::vector<ParticleVertex> additive_, alpha_, shadowQuads_;
  size_t particleBytes_ = 0;  // the particle buffer's storage (StreamInto)
  struct Shadow {
    pf::Vec3 feet;
    float radius;
  };
  std::vector<Shadow> shadows_;
  pf::Vec3 sunDir_{0.4f, 0.8f, -0.45f};
  pf::Vec3 lightDir_{0.4f, 0.8f, -0.45f};
  pf::Color sunColor_{1, 0.95f, 0.85f, 1};
  pf::Color fogColor_{0.5f, 0.5f, 0.6f, 1};
  double clock_ = 0;
  int64_t frame_ = 0;
  RenderTarget target_;  // the arena at its render scale
  std::optional<Viewport> toStretch_;  // where the target drawn this frame goes (StretchArena)
  const pf::World* world_ = nullptr;
};

}  // namespace render
