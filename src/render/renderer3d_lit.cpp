// The arena renderer's lit surfaces (the ring, the stands, the crowd, the fighters): opaque
// meshes placed in world space and drawn in a few batches, what stands still kept on the GPU,
// and see-through ones drawn one by one.
#include <algorithm>
#include <cmath>

#include "render/arena_mesh.h"
#include "render/renderer3d.h"
#include "render/renderer3d_parts.h"
#include "render/stream_buffer.h"

namespace render {

using arena::LerpColor;
using arena::SetVec3;

namespace {

// Shades meshes with two programs that share one vertex shader, index 0 plain and index 1
// textured. CompileLitPrograms and then FindLitUniforms have to run before either draw method,
// since both get their per-view uniforms through PrepareLit. DrawOpaque takes its meshes through
// Place into world space, sorts their triangles into batches and has SendBatch stream and draw
// them. Sources that stay unchanged long enough are handed to KeepStill after the drawing, and
// later frames then send only their indices. The version that Place counts up in placed_ tells
// both whether vertices already on the GPU are still current. DrawBlended skips all this and draws
// from each mesh's own buffers with its own matrices.
const char* kLitVs = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_emission;  // glow, and a = 1 for a surface that ignores the light
uniform mat4 u_model;
uniform mat4 u_viewProj;
uniform mat3 u_normalMat;
uniform vec4 u_color;
uniform float u_texScale;
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
uniform vec3 u_ambient;
uniform vec3 u_skyTop;
uniform vec3 u_ground;
uniform vec3 u_eye;
uniform vec3 u_fog;
uniform float u_fogDensity;
// Each program reads only its own outputs (the others are dropped at link): the rasteriser pays
// for every value it carries to each pixel, so a plain surface gets its finished colour alone.
out vec4 v_lit;     // plain surfaces: the colour, lit and fogged
out vec4 v_mul;     // textured ones: what multiplies the texture (colour, sun, sky and ground)
out vec3 v_add;     // and what adds to it: highlight, rim and glow, already fogged
out vec2 v_uv;
void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
  vec3 n = normalize(u_normalMat * a_normal);
  // Every light term is taken per vertex: most of the arena is small triangles, where a
  // pixel's share of the work is what the software rasteriser pays for most.
  vec3 toEye = u_eye - w.xyz;
  float dist = length(toEye);
  float f = dist * u_fogDensity;
  float fog = clamp(f / (1.0 + f), 0.0, 0.85);
  vec4 color = u_color * a_color;
  vec3 light;
  if (a_emission.a > 0.5) {
    light = vec3(1.0 - fog);
    v_add = a_emission.rgb * (1.0 - fog) + u_fog * fog;
  } else {
    vec3 V = toEye / dist;
    float ndl = dot(n, u_sunDir);
    float wrap = max((ndl + 0.3) / 1.3, 0.0);
    vec3 diffuse = mix(u_ground, u_skyTop, n.y * 0.5 + 0.5) * u_ambient * 1.5 + u_sunColor * wrap;
    float facing = 1.0 - max(dot(n, V), 0.0);
    float rim = facing * facing * facing * 0.4;
    vec3 H = normalize(u_sunDir + V);
    float sp = max(dot(n, H), 0.0);
    sp *= sp; sp *= sp; sp *= sp; sp *= sp;  // ~ the 16th power, without pow()
    float spec = sp * 0.22 * step(0.0, ndl);
    light = diffuse * (1.0 - fog);
    v_add = (u_sunColor * spec + rim * u_skyTop * 0.8 + a_emission.rgb) * (1.0 - fog) + u_fog * fog;
  }
  v_mul = vec4(color.rgb * light, color.a);
  v_lit = vec4(v_mul.rgb + v_add, color.a);
  // One planar projection for the texture, picked by the face's main axis (textured
  // surfaces are flat-faced, so each face keeps one projection).
  vec3 an = abs(n);
  vec3 p = w.xyz * u_texScale;
  v_uv = an.y > 0.57 ? p.xz : (an.x > an.z ? p.zy : p.xy);
  gl_Position = u_viewProj * w;
})";

// The lighting arrives finished from the vertex shader, so a pixel costs at most one texture read,
// a multiply and an add. v_uv is highp because it grows with world position, and mediump may not
// leave enough fraction bits far from the origin.
const char* kLitFs = R"(
precision mediump float;
out vec4 o;
#ifdef TEXTURED
in vec4 v_mul;
in vec3 v_add;
in highp vec2 v_uv;
uniform sampler2D u_tex;
void main() {
  vec4 t = texture(u_tex, v_uv);
  o = vec4(v_mul.rgb * t.rgb + v_add, v_mul.a * t.a);
}
#else
in vec4 v_lit;
void main() { o = v_lit; }
#endif
)";

// The sign of the model matrix's 3x3 part: negative when a scale mirrors the mesh, which flips its winding.
float Determinant3(const Mat4& t) {
  const float* m = t.m;
  // The matrix is column-major, so elements 0-2, 4-6 and 8-10 are the three axes. A scale of (-1,
  // 1, 1) gives -1, but (-1, -1, 1) gives +1: two mirrored axes cancel out and the winding stays
  // as it was.
  return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[4] * (m[1] * m[10] - m[2] * m[9]) + m[8] * (m[1] * m[6] - m[2] * m[5]);
}

}  // namespace

bool Renderer3D::CompileLitPrograms(std::string& error) {
  // GLSL ES wants #version ahead of everything else, even the #define, so kLitFs leaves it out and
  // each variant gets its own first lines here.
  const std::string plain = std::string("#version 300 es\n") + kLitFs;
  const std::string textured = std::string("#version 300 es\n#define TEXTURED\n") + kLitFs;
  litProgram_ = CompileProgram(kLitVs, plain.c_str(), error);
  // The textured program is only tried once the plain one exists, so testing its id alone answers
  // for both.
  litTexturedProgram_ = litProgram_ ? CompileProgram(kLitVs, textured.c_str(), error) : 0;
  return litTexturedProgram_ != 0;
}

void Renderer3D::FindLitUniforms() {
  for (int k = 0; k < 2; ++k) {
    const GLuint p = k == 0 ? litProgram_ : litTexturedProgram_;
    auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
    // The values fill the struct by position, so this order has to follow the field order of
    // Uniforms::Lit. A uniform the linker dropped, as u_texScale may be in the plain program, gets
    // location -1, which glUniform calls silently ignore.
    uniforms_.lit[k] = {at("u_viewProj"), at("u_sunDir"), at("u_sunColor"), at("u_ambient"), at("u_skyTop"),
                        at("u_ground"), at("u_eye"), at("u_fog"), at("u_fogDensity"), at("u_texScale"),
                        at("u_model"), at("u_normalMat"), at("u_color")};
  }
}

// Sets everything that stays the same for a whole view on both programs, and returns the locations
// of what changes per draw: model, normal matrix and colour. It leaves the textured program bound,
// so callers must bind the one they need, which is why they start with current = -1.
Renderer3D::LitPrograms Renderer3D::PrepareLit(const View& view, const pf::RenderSettings& settings) {
  pf::Color top = settings.skybox ? settings.skybox->top : pf::Color{0.5f, 0.55f, 0.7f, 1};
  pf::Color ground = settings.skybox ? settings.skybox->bottom : pf::Color{0.2f, 0.18f, 0.16f, 1};
  // The sky's own top can be nearly black at night: keep some fill light so the fighters read.
  top = LerpColor(top, {0.6f, 0.65f, 0.8f, 1}, 0.45f);
  // Half of the result is a fixed tone, so even a black ground colour comes out as (0.175, 0.15,
  // 0.14) and surfaces facing down keep some light.
  ground = LerpColor(ground, {0.35f, 0.3f, 0.28f, 1}, 0.5f);
  LitPrograms out;
  for (int k = 0; k < 2; ++k) {
    GLuint p = k == 0 ? litProgram_ : litTexturedProgram_;
    const Uniforms::Lit& u = uniforms_.lit[k];
    // glUniform writes to the program in use, so this must come before the calls below.
    glUseProgram(p);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, view.viewProj.m);
    glUniform3f(u.sunDir, lightDir_.x, lightDir_.y, lightDir_.z);
    SetVec3(u.sunColor, sunColor_);
    SetVec3(u.ambient, settings.ambient);
    SetVec3(u.skyTop, top);
    SetVec3(u.ground, ground);
    glUniform3f(u.eye, view.eye.x, view.eye.y, view.eye.z);
    SetVec3(u.fog, fogColor_);
    // The shader turns distance into f / (1 + f). At 100 units f is 1.2 and the fog about 0.55;
    // the cap of 0.85 is reached near 472 units, so distant things never vanish entirely.
    glUniform1f(u.fogDensity, 0.012f);
    glUniform1f(u.texScale, arena::kTextureWorldScale);
    out.program[k] = p;
    out.model[k] = u.model;
    out.normal[k] = u.normal;
    out.color[k] = u.color;
  }
  return out;
}

// Returns the world-space vertices of a draw's source, redone only when something they were made
// from differs. Each redo raises version, which marks copies on the GPU as out of date, and sets
// stillFrames back to 0.
const Renderer3D::Placed& Renderer3D::Place(const Draw& d) {
  const pf::Material& m = *d.material;
  Placed& p = placed_[d.source];
  // A source may be placed more than once in a frame; only the first time may add to stillFrames,
  // or it would count draws instead of frames.
  const bool newFrame = p.lastFrame != frame_;
  p.lastFrame = frame_;
  auto same = [](pf::Color a, pf::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  // The serial is compared rather than the mesh's address: MeshFor gives a rebuilt mesh a new
  // serial even when it sits at the same address.
  if (p.mesh == d.mesh->serial && std::equal(std::begin(p.model.m), std::end(p.model.m), std::begin(d.model.m)) &&
      same(p.color, m.color) && same(p.emission, m.emission) && p.unlit == m.unlit) {
    if (newFrame) ++p.stillFrames;
    return p;
  }
  ++p.version;
  p.stillFrames = 0;
  p.mesh = d.mesh->serial;
  p.model = d.model;
  p.color = m.color;
  p.emission = m.emission;
  p.unlit = m.unlit;
  p.vertices.resize(d.vertices->positions.size());
  float nm[9];
  d.model.NormalMatrix(nm);
  const float* t = d.model.m;
  auto byte = [](float x) { return static_cast<uint8_t>(pf::Clamp01(x) * 255 + 0.5f); };
  const float ea = m.emission.a;
  // Glow is multiplied by its strength and stored in bytes, so anything above 1 is cut to 1 here,
  // while DrawBlended passes it on as floats. The last byte becomes 1.0 or 0.0 in the shader,
  // which tests it against 0.5 for unlit surfaces.
  const uint8_t emission[4] = {byte(m.emission.r * ea), byte(m.emission.g * ea), byte(m.emission.b * ea),
                               static_cast<uint8_t>(m.unlit ? 255 : 0)};
  // The material colour is baked into the vertices so that differently coloured meshes can share a
  // batch. Clamping it first keeps each product below within a byte.
  const float tint[4] = {pf::Clamp01(m.color.r) / 255, pf::Clamp01(m.color.g) / 255, pf::Clamp01(m.color.b) / 255,
                         pf::Clamp01(m.color.a) / 255};
  for (size_t i = 0; i < p.vertices.size(); ++i) {
    const MeshVertex v = VertexOf(*d.vertices, i);
    BatchVertex& o = p.vertices[i];
    o.p[0] = t[0] * v.p[0] + t[4] * v.p[1] + t[8] * v.p[2] + t[12];
    o.p[1] = t[1] * v.p[0] + t[5] * v.p[1] + t[9] * v.p[2] + t[13];
    o.p[2] = t[2] * v.p[0] + t[6] * v.p[1] + t[10] * v.p[2] + t[14];
    const float nx = nm[0] * v.n[0] + nm[3] * v.n[1] + nm[6] * v.n[2];
    const float ny = nm[1] * v.n[0] + nm[4] * v.n[1] + nm[7] * v.n[2];
    const float nz = nm[2] * v.n[0] + nm[5] * v.n[1] + nm[8] * v.n[2];
    // Scales the normal to length 127, the range of a signed byte: (0, 3, 4) has length 5, so unit
    // is 25.4 and the bytes are 0, 76 and 102. The lower bound avoids dividing by zero, and a zero
    // normal stays zero.
    const float unit = 127 / std::max(1e-12f, std::sqrt(nx * nx + ny * ny + nz * nz));
    o.n[0] = static_cast<int8_t>(std::lround(nx * unit));
    o.n[1] = static_cast<int8_t>(std::lround(ny * unit));
    o.n[2] = static_cast<int8_t>(std::lround(nz * unit));
    o.n[3] = 0;
    for (int k = 0; k < 4; ++k) o.c[k] = static_cast<uint8_t>(static_cast<float>(v.c[k]) * tint[k] * 255 + 0.5f);
    std::copy(std::begin(emission), std::end(emission), o.e);
  }
  return p;
}

// Uploads and draws one set of buffers, with either half optional. Without vertices it draws from
// those sent earlier; without indices it only uploads, which is how KeepStill uses it.
void Renderer3D::SendBatch(BatchBuffers& b, const std::vector<BatchVertex>* vertices) {
  if (!b.vao) {
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ibo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    const auto stride = static_cast<GLsizei>(sizeof(BatchVertex));
    glEnableVertexAttribArray(0);
    // The vertex array remembers the buffer bound at this moment together with the layout, so this
    // is needed only once. The attribute numbers must match the locations in kLitVs.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, n)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, c)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, e)));
  }
  // The index buffer binding belongs to the vertex array, so this also selects b.ibo for the
  // upload below. The GL_ARRAY_BUFFER binding does not, hence the separate bind for vertices.
  glBindVertexArray(b.vao);
  if (vertices) {
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    StreamInto(GL_ARRAY_BUFFER, b.vertexBytes, vertices->data(), vertices->size() * sizeof(BatchVertex));
  }
  if (b.indices.empty()) return;
  StreamInto(GL_ELEMENT_ARRAY_BUFFER, b.indexBytes, b.indices.data(), b.indices.size() * 4);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indices.size()), GL_UNSIGNED_INT, nullptr);
}

void Renderer3D::KeepStill(Batch& batch) {
  // The still set grew: its vertices go up again, with those kept from before that are
  // unchanged (out of view this frame, perhaps), so that turning the camera back costs nothing.
  std::unordered_map<const void*, Batch::Span> spans;
  std::vector<BatchVertex> vertices;
  auto add = [&](const void* source) {
    auto it = placed_.find(source);
    if (it == placed_.end() || spans.count(source)) return;
    // The span is noted before the vertices are appended, so the current size is where they will
    // start: sources of 100 and 40 vertices get 0 and 100.
    spans[source] = {static_cast<uint32_t>(vertices.size()), it->second.version};
    vertices.insert(vertices.end(), it->second.vertices.begin(), it->second.vertices.end());
  };
  // Sources that changed since the last upload are left out here, which is the point where their
  // old vertices leave the still set.
  for (const auto& [source, span] : batch.stillSpans) {
    auto it = placed_.find(source);
    if (it != placed_.end() && it->second.version == span.version) add(source);
  }
  for (const void* source : batch.wantStill) add(source);
  batch.stillSpans = std::move(spans);
  batch.wantStill.clear();
  // Old indices point at the previous layout. Emptying them also makes SendBatch stop after the
  // upload instead of drawing the set a second time.
  batch.still.indices.clear();
  SendBatch(batch.still, &vertices);
}

void Renderer3D::DrawOpaque(const std::vector<Draw>& draws, const View& view, const pf::RenderSettings& settings) {
  // Every opaque mesh is moved into world space here and appended to the batch of its
  // texture and face culling: a handful of draws a frame instead of one a mesh. Each draw
  // costs the software rasteriser far more than placing a few hundred vertices does.
  for (Batch& b : batches_) b.vertices.clear(), b.moving.indices.clear(), b.still.indices.clear();
  // Negative when the view or projection mirrors the picture. That reverses how triangles turn on
  // screen though not in world space, so glFrontFace has to follow it below.
  const float viewSign = Determinant3(view.view) * view.proj.m[0] * view.proj.m[5];
  for (const Draw& d : draws) {
    const pf::Material& m = *d.material;
    // Texture 0 stands for an untextured batch and later selects the plain program.
    const GLuint texture = m.mainTexture ? TextureFor(m.mainTexture) : 0;
    // A mesh with winding 0 is drawn from both sides: none of its triangles are dropped and face
    // culling stays off.
    const bool cull = d.mesh->winding != 0;
    Batch* batch = nullptr;
    for (Batch& b : batches_)
      if (b.texture == texture && b.cull == cull) batch = &b;
    if (!batch) {
      batch = &batches_.emplace_back();
      batch->texture = texture;
      batch->cull = cull;
    }
    // Sweep frees batches whose lastUsed lies more than 600 frames back.
    batch->lastUsed = frame_;
    const Placed& placed = Place(d);
    // Culled meshes all leave here turning one way in world space, whatever their scale.
    const bool flip = cull && d.mesh->winding * Determinant3(d.model) < 0;
    // Faces turned away are dropped here already: a few multiplications a triangle, where the
    // software rasteriser spends far more on each one it is sent before it finds it turned away.
    const float ex = view.eye.x, ey = view.eye.y, ez = view.eye.z;
    const BatchVertex* w = placed.vertices.data();
    // Appends the mesh's triangles with every index moved up by base, which must be where this
    // source's vertices start in the buffer they are drawn from. With base 100, triangle 0, 1, 2
    // becomes 100, 101, 102.
    auto emit = [&](std::vector<uint32_t>& out, uint32_t base) {
      const std::vector<uint32_t>& triangles = d.mesh->Triangles(*d.vertices);
      for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        // Swapping two corners reverses the turn. It has to happen before the test below, which
        // takes its normal from the corner order.
        if (flip) std::swap(b, c);
        if (cull) {
          const float* pa = w[a].p;
          const float* pb = w[b].p;
          const float* pc = w[c].p;
          const float ux = pb[0] - pa[0], uy = pb[1] - pa[1], uz = pb[2] - pa[2];
          const float vx = pc[0] - pa[0], vy = pc[1] - pa[1], vz = pc[2] - pa[2];
          const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
          // The cross product is the face normal, and its dot product with the direction to the
          // eye is positive for a visible face. Corners (0,0,0), (1,0,0), (0,1,0) give normal
          // (0,0,1): an eye at z = 5 yields 5 and keeps it, one at z = -5 drops it. Edge-on and
          // zero-area triangles give 0 and go too.
          if (nx * (ex - pa[0]) + ny * (ey - pa[1]) + nz * (ez - pa[2]) <= 0) continue;
        }
        out.insert(out.end(), {base + a, base + b, base + c});
      }
    };
    // Only what has stood still for a second joins: a figure that pauses between moves would
    // otherwise send the still set up again and again.
    if (keepStill && placed.stillFrames >= 60) {
      auto it = batch->stillSpans.find(d.source);
      // A source that has changed since the upload has a newer version, so its vertices on the GPU
      // are no longer usable and it is streamed with the moving ones.
      if (it != batch->stillSpans.end() && it->second.version == placed.version) {
        emit(batch->still.indices, it->second.first);
        continue;
      }
      // Until KeepStill has uploaded it, a newcomer still has to be drawn, so it goes on into the
      // moving set below.
      batch->wantStill.push_back(d.source);
    }
    // The indices must be added before the vertices, because the batch's size right now is the
    // base of this source.
    emit(batch->moving.indices, static_cast<uint32_t>(batch->vertices.size()));
    batch->vertices.insert(batch->vertices.end(), placed.vertices.begin(), placed.vertices.end());
  }
  const LitPrograms lit = PrepareLit(view, settings);
  static const Mat4 identity;
  static const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Batches are in world space already: each program is told so once, when first used.
  bool told[2] = {false, false};
  int current = -1;
  for (Batch& b : batches_) {
    if (b.moving.indices.empty() && b.still.indices.empty()) continue;
    const int k = b.texture ? 1 : 0;
    if (k != current) glUseProgram(lit.program[k]), current = k;
    if (!told[k]) {
      glUniformMatrix4fv(lit.model[k], 1, GL_FALSE, identity.m);
      glUniformMatrix3fv(lit.normal[k], 1, GL_FALSE, identity3);
      // The colour is already in the vertices, so white keeps it from being applied twice.
      glUniform4f(lit.color[k], 1, 1, 1, 1);
      told[k] = true;
    }
    if (b.texture) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, b.texture);
    }
    if (b.cull) {
      glEnable(GL_CULL_FACE);
      glFrontFace(viewSign > 0 ? GL_CW : GL_CCW);
    }
    // Moving things first: they stand in front of much of the arena, whose hidden pixels are then skipped.
    SendBatch(b.moving, &b.vertices);
    // No vertices are passed because KeepStill put them on the GPU in an earlier frame; only this
    // frame's visible triangles are sent.
    SendBatch(b.still, nullptr);
    if (b.cull) glDisable(GL_CULL_FACE);
  }
  // Newcomers wait for the next round, at most one every half second.
  if (frame_ >= stillRound_ + 30) {
    // Every batch with newcomers is served in the same round. A round without any leaves
    // stillRound_ alone, so the next newcomer need not wait.
    for (Batch& b : batches_)
      if (!b.wantStill.empty()) KeepStill(b), stillRound_ = frame_;
  }
  // Sources not taken up are gathered again next frame if they are still at rest, so no pointers
  // are carried over to a frame in which they may be gone.
  for (Batch& b : batches_) b.wantStill.clear();
  glBindVertexArray(0);
  // DIALBRAWL_PROFILE_DRAW=1 reports what a frame asks of the rasteriser.
  static const bool count = std::getenv("DIALBRAWL_PROFILE_DRAW") != nullptr;
  static long meshes = 0, triangles = 0, frames = 0;
  if (count) {
    meshes += static_cast<long>(draws.size());
    for (const Batch& b : batches_) triangles += static_cast<long>((b.moving.indices.size() + b.still.indices.size()) / 3);
    if (++frames % 100 == 0) {
      std::fprintf(stderr, "opaque meshes %ld, triangles %ld a frame\n", meshes / 100, triangles / 100);
      meshes = triangles = 0;
    }
  }
}

// Draws in the order of the list, without sorting it, so the caller has to supply the meshes back
// to front.
void Renderer3D::DrawBlended(const std::vector<Draw>& draws, const View& view, const pf::RenderSettings& settings) {
  // See-through meshes are few and drawn back to front, one by one, without writing depth.
  if (draws.empty()) return;
  const LitPrograms lit = PrepareLit(view, settings);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  int current = -1;
  for (const Draw& d : draws) {
    const pf::Material& m = *d.material;
    const int k = m.mainTexture ? 1 : 0;
    if (k != current) glUseProgram(lit.program[k]), current = k;
    // These vertices stay in model space, so each mesh needs its own matrices and colour, unlike
    // the batches.
    glUniformMatrix4fv(lit.model[k], 1, GL_FALSE, d.model.m);
    float nm[9];
    d.model.NormalMatrix(nm);
    glUniformMatrix3fv(lit.normal[k], 1, GL_FALSE, nm);
    glUniform4f(lit.color[k], m.color.r, m.color.g, m.color.b, m.color.a);
    // The vertex arrays made by Upload have no array for attribute 3, so every vertex of the draw
    // reads this one constant value.
    glVertexAttrib4f(3, m.emission.r * m.emission.a, m.emission.g * m.emission.a, m.emission.b * m.emission.a, m.unlit ? 1.0f : 0.0f);
    if (m.mainTexture) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture));
    }
    // Buffers are made the first time a mesh is drawn here. Upload ends by unbinding the vertex
    // array, so the bind has to come after it.
    if (!d.mesh->vao) Upload(*d.mesh, *d.vertices);
    glBindVertexArray(d.mesh->vao);
    glDrawElements(GL_TRIANGLES, d.mesh->count, GL_UNSIGNED_INT, nullptr);
  }
  glBindVertexArray(0);
  // The constant value is context state and outlives the draw; without the reset, the last mesh's
  // glow would carry over to later draws that have no array for attribute 3.
  glVertexAttrib4f(3, 0, 0, 0, 0);
  // Depth writes must be back on before the next frame, as glClear also leaves the depth buffer
  // untouched while they are off.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace render
