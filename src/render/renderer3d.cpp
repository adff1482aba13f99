// The arena renderer: what it draws a frame, in order. Opaque meshes are placed in world space
// and drawn in a few batches (renderer3d_lit.cpp), lit per vertex by the sky's sun and a
// sky-and-ground ambient; see-through ones are drawn one by one. Textures are mapped in world
// space (meshes carry no texture coordinates; renderer3d_meshes.cpp); the sky is a painted map
// on a dome (renderer3d_sky.cpp); particles are simulated from their settings and the time
// since their effect was switched on, so a pause freezes them (renderer3d_particles.cpp).
#include "render/renderer3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/animation.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace render {

bool View::Sees(pf::Vec3 c, float r) const {
  // The six planes of the clip volume, taken from the rows of the view-projection matrix.
  const float* m = viewProj.m;
  auto row = [m](int i) { return std::array<float, 4>{m[i], m[4 + i], m[8 + i], m[12 + i]}; };
  auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  for (int k = 0; k < 6; ++k) {
    std::array<float, 4> p;
    for (int j = 0; j < 4; ++j) {
      const auto& a = k < 2 ? r0 : k < 4 ? r1 : r2;
      p[static_cast<size_t>(j)] = r3[static_cast<size_t>(j)] + ((k & 1) ? -a[static_cast<size_t>(j)] : a[static_cast<size_t>(j)]);
    }
    float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (len <= 0) continue;
    if ((p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3]) / len < -r) return false;
  }
  return true;
}

Renderer3D::~Renderer3D() {
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
  for (const SkyMap& m : skyMaps_) glDeleteTextures(1, &m.texture);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteBuffers(1, &skyVbo_);
  glDeleteBuffers(1, &skyIbo_);
  for (Batch& b : batches_)
    for (BatchBuffers* g : {&b.moving, &b.still}) {
      glDeleteVertexArrays(1, &g->vao);
      glDeleteBuffers(1, &g->vbo);
      glDeleteBuffers(1, &g->ibo);
    }
}

bool Renderer3D::Init(std::string& error) {
  // One failed, the rest are not asked for.
  if (!CompileLitPrograms(error) || !CompileSkyPrograms(error) || !CompileParticleProgram(error)) return false;
  BuildSkyDome();
  MakeParticleBuffers();
  return true;
}

void Renderer3D::FindUniforms() {
  // The samplers are left at texture unit 0, where every program reads them.
  FindLitUniforms();
  FindSkyUniforms();
  FindParticleUniforms();
  uniforms_.found = true;
}

void Renderer3D::Collect(pf::Object& o, const Mat4& parent, const View& view, std::vector<Draw>& opaque,
                         std::vector<Draw>& blended, std::vector<Label>* labels) {
  if (!o.activeSelf() || o.destroyed()) return;
  if (o.GetComponent<pf::UIRect>()) return;  // the canvas is drawn by the UI renderer
  const pf::Transform& t = o.transform();
  Mat4 model = parent * Mat4::TRS(t.localPosition(), t.localRotation(), t.localScale());
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    const std::shared_ptr<pf::Mesh>* meshRef = nullptr;
    const pf::Material* material = nullptr;
    if (auto* mr = dynamic_cast<pf::MeshRenderer*>(c.get())) {
      meshRef = &mr->mesh;
      material = mr->material.get();
    } else if (auto* sk = dynamic_cast<pf::SkinnedMeshRenderer*>(c.get())) {
      // Drawn in its rest shape: blend shape weights are not applied by this renderer yet.
      meshRef = &sk->sharedMesh;
      material = sk->material.get();
    }
    if (meshRef) {
      if (!*meshRef || !material) continue;
      GpuMesh* g = MeshFor(*meshRef);
      if (!g) continue;
      pf::Vec3 centre = model.TransformPoint(g->centre);
      float scale = std::max({pf::Length(model.TransformDir({1, 0, 0})), pf::Length(model.TransformDir({0, 1, 0})),
                              pf::Length(model.TransformDir({0, 0, 1}))});
      if (!view.Sees(centre, g->radius * scale)) continue;
      float depth = pf::Length(centre - view.eye);
      (material->color.a < 0.999f ? blended : opaque).push_back({g, meshRef->get(), model, material, depth, c.get()});
    } else if (auto* pe = dynamic_cast<pf::ParticleEffect*>(c.get())) {
      EmitParticles(*pe, model, view);
    } else if (auto* text = dynamic_cast<pf::Text*>(c.get())) {
      if (!labels || text->text().empty()) continue;
      float clip[4];
      view.viewProj.Project(model.TransformPoint({0, 0, 0}), clip);
      if (clip[3] <= 0.05f) continue;
      pf::Vec3 upAxis = model.TransformDir({0, 1, 0});
      float worldHeight = text->fontSize / 100.0f * pf::Length(upAxis);
      Label l;
      l.x = static_cast<float>(view.x) + (clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(view.w);
      l.y = static_cast<float>(view.y) + (clip[1] / clip[3] * 0.5f + 0.5f) * static_cast<float>(view.h);
      l.pixelSize = worldHeight * view.proj.m[5] / clip[3] * static_cast<float>(view.h) / 2;
      l.text = text->text();
      l.color = text->color;
      l.bold = text->bold;
      l.outline = text->outline;
      labels->push_back(std::move(l));
    } else if (dynamic_cast<pf::Animator*>(c.get())) {
      // A figure: a soft shadow on the ground it stands on.
      if (o.GetComponentInChildren<pf::MeshRenderer>())
        shadows_.push_back({model.TransformPoint({0, 0, 0}), std::max(0.3f, 0.75f * pf::Length(model.TransformDir({1, 0, 0})))});
    }
  }
  for (pf::Object* child : o.children()) Collect(*child, model, view, opaque, blended, labels);
}

void Renderer3D::DrawSubtree(pf::Object& root, const View& view, const pf::RenderSettings& settings, bool sky) {
  if (!uniforms_.found) FindUniforms();
  glViewport(view.x, view.y, view.w, view.h);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  std::vector<Draw> opaque, blended;
  Mat4 parent;
  if (pf::Object* p = root.parent()) {
    pf::Vec3 pos = p->transform().position();
    parent = Mat4::TRS(pos, p->transform().rotation(), pf::Vec3::One());
  }
  Collect(root, parent, view, opaque, blended, nullptr);
  std::sort(opaque.begin(), opaque.end(), [](const Draw& a, const Draw& b) { return a.depth < b.depth; });
  DrawOpaque(opaque, view, settings);
  // A portrait's backdrop is a small, smooth sky: a small map of it does.
  if (sky) DrawSky(view, settings.skybox.get(), 256);
  FlushParticles(view);
  std::sort(blended.begin(), blended.end(), [](const Draw& a, const Draw& b) { return a.depth > b.depth; });
  DrawBlended(blended, view, settings);
}

namespace {
// The arena's own target for a viewport of w x h.
void ScaledSize(int w, int h, float scale, int& sw, int& sh) {
  sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
  sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
}
}  // namespace

void Renderer3D::ReserveTarget(int w, int h) {
  const float scale = ArenaRenderScale();
  if (scale >= 1) return;
  int sw = 0, sh = 0;
  ScaledSize(w, h, scale, sw, sh);
  target_.Reserve(sw, sh);
}

void Renderer3D::DrawScene(pf::World& world, Viewport drawn, Viewport framed, std::vector<Label>& labels) {
  const int x = drawn.x, y = drawn.y, w = std::max(1, drawn.w), h = std::max(1, drawn.h);
  const int fw = std::max(1, framed.w), fh = std::max(1, framed.h);
  if (!uniforms_.found) FindUniforms();
  world_ = &world;
  ++frame_;
  clock_ = world.time().time;
  pf::Camera* camera = nullptr;
  for (pf::Component* c : world.components()) {
    auto* cam = dynamic_cast<pf::Camera*>(c);
    if (!cam || !cam->isActiveAndEnabled() || cam->object().isTemplate()) continue;
    if (!camera || cam->depth > camera->depth) camera = cam;
  }
  // The arena is drawn below the window's resolution into a target of its own and stretched
  // over the viewport (labels and the canvas stay at the window's). The view keeps the window's
  // viewport for placing labels; the draws go to (dx, dy, dw, dh).
  const float scale = ArenaRenderScale();
  int sw = 0, sh = 0;
  ScaledSize(w, h, scale, sw, sh);
  const bool scaled = scale < 1 && target_.Begin(sw, sh);
  const int dx = scaled ? 0 : x, dy = scaled ? 0 : y, dw = scaled ? sw : w, dh = scaled ? sh : h;
  glViewport(dx, dy, dw, dh);
  glEnable(GL_SCISSOR_TEST);
  glScissor(dx, dy, dw, dh);
  glClearColor(0.05f, 0.05f, 0.07f, 1);
  // Seen through a camera, the sky (drawn last) covers every pixel the meshes leave, so only
  // depth is cleared: the rasteriser fills every cleared pixel of every buffer anew each frame.
  glClear(camera ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  if (scaled) toStretch_ = Viewport{x, y, w, h};
  if (!camera) return;

  const pf::RenderSettings& settings = world.render();
  if (const pf::SkyMaterial* sky = settings.skybox.get()) {
    // The sun stands where the sky says, but never so low that the ring goes dark.
    float elev = std::clamp(sky->sunHeight, 0.0f, 1.0f) * 80 + 8;
    float az = 35 * pf::kDeg2Rad;
    float ce = std::cos(elev * pf::kDeg2Rad);
    sunDir_ = pf::Normalize({ce * std::sin(az), std::sin(elev * pf::kDeg2Rad), -ce * std::cos(az)});
    sunColor_ = sky->sun;
    float le = std::max(elev, 40.0f) * pf::kDeg2Rad;
    lightDir_ = pf::Normalize({std::cos(le) * std::sin(az), std::sin(le), -std::cos(le) * std::cos(az)});
    fogColor_ = sky->horizon;
  }
  View view;
  pf::Transform& t = camera->transform();
  view.eye = t.position();
  view.view = Mat4::View(view.eye, t.rotation());
  view.proj = Mat4::Perspective(std::clamp(camera->fieldOfView, 1.0f, 170.0f), static_cast<float>(fw) / static_cast<float>(fh),
                                camera->nearClip, camera->farClip);
  // Widened from the frame to the whole of what is drawn: clip x and y scaled to the frame's
  // share of the viewport and moved to where the frame sits in it.
  if (framed.x != x || framed.y != y || fw != w || fh != h) {
    const float sx = static_cast<float>(fw) / static_cast<float>(w), sy = static_cast<float>(fh) / static_cast<float>(h);
    const float tx = static_cast<float>(2 * (framed.x - x) + fw) / static_cast<float>(w) - 1;
    const float ty = static_cast<float>(2 * (framed.y - y) + fh) / static_cast<float>(h) - 1;
    for (int col = 0; col < 4; ++col) {
      float* c = &view.proj.m[col * 4];
      c[0] = sx * c[0] + tx * c[3];
      c[1] = sy * c[1] + ty * c[3];
    }
  }
  view.viewProj = view.proj * view.view;
  view.x = x, view.y = y, view.w = w, view.h = h;

  glViewport(dx, dy, dw, dh);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // The frame's lists keep their room from the frame before.
  std::vector<Draw>& opaque = opaque_;
  std::vector<Draw>& blended = blended_;
  opaque.clear();
  blended.clear();
  for (pf::Object* root : world.roots())
    if (root && !root->isTemplate()) Collect(*root, Mat4::Identity(), view, opaque, blended, &labels);
  // Near things first and the sky last: hidden pixels are never shaded (the software rasteriser thanks us).
  std::sort(opaque.begin(), opaque.end(), [](const Draw& a, const Draw& b) { return a.depth < b.depth; });
  DrawOpaque(opaque, view, settings);
  DrawSky(view, settings.skybox.get(), 1024);
  FlushParticles(view);
  std::sort(blended.begin(), blended.end(), [](const Draw& a, const Draw& b) { return a.depth > b.depth; });
  DrawBlended(blended, view, settings);
  glDisable(GL_DEPTH_TEST);
  // Sent on at once: the rasteriser starts on the target now, not when the stretch reads it.
  if (scaled) glFlush();

  // Forget renderers that are gone, so their addresses can start fresh (those out of view
  // keep theirs a while: the camera swings back), and effects likewise.
  if (frame_ % 60 == 0) {
    std::erase_if(placed_, [this](const auto& kv) { return kv.second.lastFrame < frame_ - 600; });
    Sweep();
  }
  ForgetBursts();
}

void Renderer3D::StretchArena() {
  if (!toStretch_) return;
  target_.Present(toStretch_->x, toStretch_->y, toStretch_->w, toStretch_->h);
  toStretch_.reset();
  glFlush();
}

}  // namespace render
