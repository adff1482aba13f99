// Portraits: each body is built in a world of its own, posed, and drawn into a texture.
#include "render/portraits.h"

#include "content/pack.h"
#include "platform/world.h"
#include "render/renderer3d.h"
#include "scenes/art.h"

namespace render {

namespace {
constexpr int kSize = 256;
}

Portraits::Portraits() : world_(std::make_unique<pf::World>(1)) {}

Portraits::~Portraits() {
  for (auto& [name, t] : textures_) glDeleteTextures(1, &t);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
}

GLuint Portraits::Get(Renderer3D& renderer, const content::Pack& pack, std::string_view body) {
  std::string key(body);
  auto it = textures_.find(key);
  if (it != textures_.end()) return it->second;
  int character = -1;
  for (size_t i = 0; i < pack.characters.size(); ++i)
    if (key == pack.characters[i].name) character = static_cast<int>(i);
  if (character < 0) return textures_[key] = 0;
  const content::FighterDef& row = pack.characters[static_cast<size_t>(character)];

  pf::World& w = *world_;
  pf::Object& root = w.CreateObject(key + "Portrait");
  root.transform().SetPosition({static_cast<float>(character) * 10.0f, 0, 0});
  pf::Object& figure = art::BuildBody(w, root, row);
  // A calm idle pose, a little turned towards the viewer's left.
  pf::AnimationClip idle;
  idle.length = 2;
  art::Pose(idle, art::ClipKind::Idle, 0, {row.name});
  for (const pf::BoneTrack& t : idle.tracks)
    if (pf::Object* bone = figure.FindDescendant(t.bone)) {
      pf::BoneKey k = idle.Sample(t, 0.5f);
      bone->transform().SetLocalRotation(pf::Quat::Euler(k.euler));
      if (t.hasOffset) bone->transform().SetLocalPosition(k.offset);
    }
  root.transform().SetRotation(pf::Quat::Euler(0, 200, 0));
  pf::Vec3 head = root.transform().position() + pf::Vec3{0, 1.7f, 0};
  if (pf::Object* h = figure.FindDescendant("Head")) head = h->transform().position();

  const GLuint tex = MakeBlankTexture(kSize, kSize, GL_RGBA8, GL_RGBA);
  // Left bound, the portrait would be drawn into while the shader's sampler still reads it
  // (a feedback loop: undefined in GLES, and WebGL drops every such draw).
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!fbo_) {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kSize, kSize);
  }
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  // Every portrait has the same size and formats, so one check holds for all: each check waits
  // on the driver until the portrait before it is drawn.
  if (!checked_) {
    checked_ = true;
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  if (complete_) {
    pf::Color tint = art::CharacterTint(row);
    pf::RenderSettings settings;
    auto backdrop = std::make_shared<pf::SkyMaterial>();
    backdrop->top = {tint.r * 0.45f, tint.g * 0.45f, tint.b * 0.45f, 1};
    backdrop->horizon = {tint.r * 0.9f, tint.g * 0.9f, tint.b * 0.9f, 1};
    backdrop->bottom = {tint.r * 0.3f, tint.g * 0.3f, tint.b * 0.3f, 1};
    backdrop->sunHeight = 0.6f;
    settings.skybox = backdrop;
    settings.ambient = {0.55f, 0.55f, 0.6f, 1};
    View view;
    pf::Vec3 target = head + pf::Vec3{0, -0.12f, 0};
    view.eye = target + pf::Vec3{0.35f, 0.15f, -1.9f};
    pf::Quat rot = pf::Quat::LookRotation(target - view.eye);
    view.view = Mat4::View(view.eye, rot);
    view.proj = Mat4::Perspective(28, 1, 0.1f, 50);
    // Texture rows run top to bottom for the UI, as the icons do.
    view.proj.m[5] = -view.proj.m[5];
    view.viewProj = view.proj * view.view;
    view.w = view.h = kSize;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderer.DrawSubtree(root, view, settings, true);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  root.SetActive(false);
  return textures_[key] = tex;
}

}  // namespace render
