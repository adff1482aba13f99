// The arena renderer's particles and the fighters' blob shadows: simulated from their
// effect's settings and the time since it was switched on (a pause freezes them), drawn as
// camera-facing quads after the opaque meshes.
#include <algorithm>
#include <cmath>

#include "platform/ui.h"
#include "platform/world.h"
#include "render/renderer3d.h"
#include "render/renderer3d_parts.h"
#include "render/stream_buffer.h"

namespace render {

using arena::LerpColor;

namespace {

// Nothing is stored per particle: EmitParticles works out each one's place, size and colour afresh
// from a hash of its index and the age of its burst. FollowBurst keeps those start times in
// bursts_, keyed by the effect's address. Quad turns each result into vertices in alpha_ or
// additive_, and FlushParticles uploads them with the shadows and empties the lists for the next
// frame. A frame that is skipped must go through FrameNotDrawn, or running bursts would count as
// switched off and start again.
const char* kParticleVs = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_shape;
uniform mat4 u_viewProj;
out vec2 v_uv;
out vec4 v_color;
out float v_shape;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_shape = a_shape;
  gl_Position = u_viewProj * vec4(a_pos, 1.0);
})";

// The shape number is tested at half values, so a small interpolation error cannot pick the wrong
// branch. Shape 1 is a hard-edged rectangle, full width but only 1/1.8 as tall, for confetti;
// shape 3 is the rounder falloff the shadows use.
const char* kParticleFs = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in float v_shape;
out vec4 o;
void main() {
  vec2 q = v_uv * 2.0 - 1.0;
  float r = length(q);
  float a;
  if (v_shape < 0.5) {
    a = clamp(1.0 - r, 0.0, 1.0);
    a = a * a;
  } else if (v_shape < 1.5) {
    a = step(max(abs(q.x), abs(q.y) * 1.8), 1.0);
  } else if (v_shape < 2.5) {
    a = smoothstep(1.0, 0.75, r) * smoothstep(0.35, 0.6, r);
  } else {
    a = clamp(1.0 - r * r, 0.0, 1.0);
  }
  if (a <= 0.002) discard;
  o = vec4(v_color.rgb, v_color.a * a);
})";

// A hash, not a generator: the same pair gives the same number from 0 to 1 inclusive, so a
// particle keeps its random traits from frame to frame without their being stored.
float Rand(uint32_t a, uint32_t b) {
  uint32_t h = a * 2654435761u ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  h *= 3266489917u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffff) / 16777215.0f;
}

}  // namespace

bool Renderer3D::CompileParticleProgram(std::string& error) {
  particleProgram_ = CompileProgram(kParticleVs, kParticleFs, error);
  return particleProgram_ != 0;
}

void Renderer3D::MakeParticleBuffers() {
  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleVbo_);
  glBindVertexArray(particleVao_);
  // Must be bound before the attribute pointers, which record the current buffer. The offsets 0,
  // 12, 20 and 36 follow the order in which Quad fills a vertex: position, uv, colour, shape.
  // Storage comes later, from ReserveStream.
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  const auto stride = static_cast<GLsizei>(sizeof(ParticleVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(36));
  glBindVertexArray(0);
}

void Renderer3D::FindParticleUniforms() { uniforms_.particleViewProj = glGetUniformLocation(particleProgram_, "u_viewProj"); }

void Renderer3D::Quad(const View& view, pf::Vec3 c, float size, float angle, pf::Color col, float shape, bool additive) {
  // The first two rows of the view matrix are the camera's right and up axes in world space, which
  // is what turns the quad to face the eye.
  pf::Vec3 right{view.view.m[0], view.view.m[4], view.view.m[8]};
  pf::Vec3 up{view.view.m[1], view.view.m[5], view.view.m[9]};
  // Half the size, as the corners lie either side of the centre: size 2 at angle 0 gives cs = 1,
  // sn = 0 and corners at c ± right ± up.
  float cs = std::cos(angle) * size / 2, sn = std::sin(angle) * size / 2;
  pf::Vec3 ax = right * cs + up * sn, ay = up * cs - right * sn;
  pf::Vec3 p[4] = {c - ax - ay, c + ax - ay, c + ax + ay, c - ax + ay};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  auto& out = additive ? additive_ : alpha_;
  for (int k : {0, 1, 2, 0, 2, 3})
    out.push_back({p[k].x, p[k].y, p[k].z, uv[k][0], uv[k][1], col.r, col.g, col.b, col.a, shape});
}

Renderer3D::Burst& Renderer3D::FollowBurst(pf::ParticleEffect& e) {
  Burst& b = bursts_[&e];
  uint64_t id = e.object().id();
  // A new object may reuse an old address, so the id is compared too. An effect last seen in frame
  // 10 carries on in frame 11 but restarts in frame 12, having missed one.
  if (b.objectId != id || b.lastFrame < frame_ - 1) {
    b.objectId = id;
    b.start = clock_;
  }
  b.lastFrame = frame_;
  return b;
}

// Forget effects that are gone, so their addresses can start fresh.
void Renderer3D::ForgetBursts() {
  for (auto it = bursts_.begin(); it != bursts_.end();) it = it->second.lastFrame < frame_ - 2 ? bursts_.erase(it) : std::next(it);
}

// The effects a drawn frame would meet (Collect's walk), without placing anything.
void Renderer3D::FollowBursts(pf::Object& o) {
  // Returning here skips the whole subtree, so effects below a hidden object go unstamped and
  // start anew when it comes back.
  if (!o.activeSelf() || o.destroyed() || o.GetComponent<pf::UIRect>()) return;
  for (const auto& c : o.components())
    if (auto* pe = dynamic_cast<pf::ParticleEffect*>(c.get()); pe && c->enabled()) FollowBurst(*pe);
  for (pf::Object* child : o.children()) FollowBursts(*child);
}

void Renderer3D::FrameNotDrawn(pf::World& world) {
  // Frame number and clock move before the walk, because FollowBurst stamps effects with the one
  // and starts new bursts at the other.
  ++frame_;
  clock_ = world.time().time;
  for (pf::Object* root : world.roots())
    if (root && !root->isTemplate()) FollowBursts(*root);
  ForgetBursts();
}

void Renderer3D::EmitParticles(pf::ParticleEffect& e, const Mat4& model, const View& view) {
  const Burst& b = FollowBurst(e);
  const float t = static_cast<float>(clock_ - b.start);
  // The floor keeps the divisions and fmod by life away from zero.
  const float life = std::max(0.05f, e.lifetime);
  // The length of the transformed x axis stands for the whole scale, so quads grow evenly even
  // under an uneven one.
  const float scale = pf::Length(model.TransformDir({1, 0, 0}));
  const uint32_t seed = static_cast<uint32_t>(b.objectId * 7919u);
  const int count = std::clamp(e.count, 0, 400);
  using K = pf::ParticleEffect::Kind;
  for (int i = 0; i < count; ++i) {
    auto ui = static_cast<uint32_t>(i);
    float r1 = Rand(seed + ui, 1), r2 = Rand(seed + ui, 2), r3 = Rand(seed + ui, 3), r4 = Rand(seed + ui, 4);
    bool continuous = e.kind == K::Smoke || e.kind == K::Fire || e.kind == K::Glow;
    // Continuous kinds spread their births over one lifetime: life 2 and count 4 give 0, 0.5, 1
    // and 1.5. The others all appear within the first 8% of it.
    float birth = continuous ? life * static_cast<float>(i) / static_cast<float>(std::max(1, count)) : r4 * 0.08f * life;
    float age = t - birth;
    if (age < 0) continue;
    // Wrapping the age replays the same path, since the random numbers depend only on the index.
    // Without a loop, each particle lives once and the effect runs dry.
    if (e.loop || e.kind == K::Glow) age = std::fmod(age, life);
    if (age > life) continue;
    float k = age / life;  // 0 at birth, 1 at death
    pf::Vec3 local;
    pf::Color col = LerpColor(e.color, e.color2, k);
    float size = e.size, angle = 0, shape = 0;
    bool additive = true;
    switch (e.kind) {
      case K::Sparks: {
        // z is the height here, from -0.6 to 1, so more sparks fly up than down; rr makes the
        // direction unit length.
        float th = r1 * 2 * pf::kPi, z = r2 * 1.6f - 0.6f, rr = std::sqrt(std::max(0.0f, 1 - z * z));
        pf::Vec3 dir{rr * std::cos(th), z, rr * std::sin(th)};
        float v = e.speed * (0.5f + 0.7f * r3);
        local = dir * (v * age * (1 - 0.45f * k)) + pf::Vec3{0, -3.0f * age * age, 0};
        size *= (1 - k) * (0.6f + 0.8f * r4);
        col.a *= 1 - k * k;
        break;
      }
      case K::Dust: {
        float th = r1 * 2 * pf::kPi;
        // The exponential throws dust out fast and then settles: about 98% of the radius term is
        // reached at k = 1.
        float dist = e.radius * (0.3f + 0.9f * r2) * (1 - std::exp(-4 * k)) + e.speed * 0.1f * age;
        local = {std::cos(th) * dist, 0.05f + 0.6f * k * r3, std::sin(th) * dist};
        size *= 1 + 2.5f * k;
        col.a *= 0.65f * (1 - k);
        additive = false;
        break;
      }
      case K::Confetti: {
        float th = r1 * 2 * pf::kPi, spread = 0.35f + 0.65f * r2;
        float vy = e.speed * (0.8f + 0.5f * r3);
        // The distance covered by a speed that decays at 2.2 per second, hence the division of vy
        // by 2.2 below; the age-squared term then pulls the piece down.
        float drag = 1 - std::exp(-2.2f * age);
        local = {std::cos(th) * spread * e.speed * 0.5f * drag + std::sin(age * 6 + r4 * 9) * 0.15f,
                 vy * drag / 2.2f - 1.2f * age * age, std::sin(th) * spread * e.speed * 0.5f * drag};
        const pf::Color hues[4] = {e.color, e.color2, {1, 0.85f, 0.2f, 1}, {0.3f, 0.8f, 1, 1}};
        col = hues[i % 4];
        // Opaque until k = 0.8, then a quick fade: 0.5 at k = 0.9.
        col.a *= k > 0.8f ? (1 - k) * 5 : 1;
        angle = age * (3 + 6 * r4);
        shape = 1;
        additive = false;
        break;
      }
      case K::Smoke: {
        // The square root spreads the points evenly over the disc instead of crowding the centre.
        float th = r1 * 2 * pf::kPi, rr = e.radius * std::sqrt(r2);
        local = {std::cos(th) * rr + std::sin(age * 2 + r3 * 6) * 0.1f, e.speed * 0.35f * age, std::sin(th) * rr};
        size *= 1 + 2 * k;
        // Zero at both birth and death, so a looping puff doesn't pop when its age wraps.
        col.a *= 0.45f * std::sin(k * pf::kPi);
        additive = false;
        break;
      }
      case K::Glow: {
        // Turned by the clock rather than by age, so the orbit doesn't jump back when the age
        // wraps.
        float th = r1 * 2 * pf::kPi + static_cast<float>(clock_) * (0.5f + r2);
        float rr = e.radius * 0.5f * r3;
        local = {std::cos(th) * rr, std::sin(th * 1.3f) * rr * 0.6f, std::sin(th) * rr};
        size *= 1 + 0.25f * std::sin(static_cast<float>(clock_) * 5 + r4 * 6);
        col.a *= 0.55f * std::sin(k * pf::kPi);
        break;
      }
      case K::Ring: {
        // Spaced by index, not at random, so the circle has no gaps; the square root below opens
        // it fast, to half the radius at k = 0.25.
        float th = 2 * pf::kPi * static_cast<float>(i) / static_cast<float>(std::max(1, count));
        float rr = e.radius * std::sqrt(k) * (0.9f + 0.2f * r2);
        local = {std::cos(th) * rr, 0.08f + 0.2f * r3 * k, std::sin(th) * rr};
        col.a *= 1 - k;
        size *= 1 - 0.5f * k;
        break;
      }
      case K::Fire: {
        // The radius shrinks to nothing with age, drawing the flame to a point as it rises.
        float th = r1 * 2 * pf::kPi, rr = e.radius * std::sqrt(r2) * (1 - k);
        local = {std::cos(th) * rr, e.speed * 0.5f * age * (0.6f + 0.6f * r3), std::sin(th) * rr};
        size *= 1 - 0.7f * k;
        col.a *= std::min(1.0f, (1 - k) * 2);
        break;
      }
    }
    Quad(view, model.TransformPoint(local), size * scale, angle, col, shape, additive);
  }
}

void Renderer3D::FlushParticles(const View& view) {
  // The soft shadows under the fighters first, flat on the ground, then the blended particles
  // and the glowing ones last: all three go up in one buffer, drawn in two blends.
  shadowQuads_.clear();
  for (const Shadow& sh : shadows_) {
    pf::Vec3 s = sh.feet;
    float y = s.y + 0.02f, r = sh.radius;
    pf::Vec3 p[4] = {{s.x - r, y, s.z - r}, {s.x + r, y, s.z - r}, {s.x + r, y, s.z + r}, {s.x - r, y, s.z + r}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k : {0, 1, 2, 0, 2, 3}) shadowQuads_.push_back({p[k].x, p[k].y, p[k].z, uv[k][0], uv[k][1], 0, 0, 0, 0.55f, 3});
  }
  // Emptied before the early return, so shadows never pile up over frames.
  shadows_.clear();
  const size_t blendedCount = shadowQuads_.size() + alpha_.size();
  if (blendedCount == 0 && additive_.empty()) return;
  glUseProgram(particleProgram_);
  glUniformMatrix4fv(uniforms_.particleViewProj, 1, GL_FALSE, view.viewProj.m);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  // Room for all three lists is made before any is written, because growing replaces the storage
  // and drops its contents.
  ReserveStream(GL_ARRAY_BUFFER, particleBytes_, (blendedCount + additive_.size()) * sizeof(ParticleVertex));
  size_t at = 0;
  for (const std::vector<ParticleVertex>* part : {&shadowQuads_, &alpha_, &additive_}) {
    if (!part->empty())
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(ParticleVertex)),
                      static_cast<GLsizeiptr>(part->size() * sizeof(ParticleVertex)), part->data());
    at += part->size();
  }
  glEnable(GL_BLEND);
  // Depth writes are off so that overlapping quads don't cut holes in each other, and the offset
  // pulls them towards the eye to keep ground shadows from flickering against the floor.
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1, -1);
  if (blendedCount > 0) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(blendedCount));
  }
  if (!additive_.empty()) {
    // Adds light without dimming what is behind, so the order of these quads doesn't matter.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(blendedCount), static_cast<GLsizei>(additive_.size()));
  }
  alpha_.clear();
  additive_.clear();
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Must be on again before the next depth clear, which the mask would otherwise block.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

}  // namespace render
