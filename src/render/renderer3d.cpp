// The arena renderer. Opaque meshes are placed in world space and drawn in a few
// batches (see DrawOpaque), lit per vertex by the sky's sun and a sky-and-ground
// ambient; see-through ones are drawn one by one. Textures are mapped in world
// space (meshes carry no texture coordinates); the sky is a painted map on a
// dome; particles are simulated from their settings and the time since their
// effect was switched on, so a pause freezes them.
#include "render/renderer3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render/pixels.h"
#include "render/stream_buffer.h"
#include "platform/animation.h"
#include "platform/jobs.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace render {

namespace {

constexpr int kTextureSize = 256;  // the side of every pattern texture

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

// The sky is painted once into a map of every direction (longitude across, latitude up),
// whenever it changes; each frame a dome around the eye shows that map, one texture read a
// pixel. Painted per pixel every frame, it cost more than the whole arena.
const char* kSkyBakeVs = R"(#version 300 es
precision highp float;
out vec2 v_ndc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  v_ndc = p;
  gl_Position = vec4(p, 0.0, 1.0);
})";

const char* kSkyBakeFs = R"(#version 300 es
precision highp float;
in vec2 v_ndc;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_bottom;
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
uniform float u_stars;
uniform float u_clouds;
out vec4 o;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float vnoise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}
void main() {
  float lon = v_ndc.x * 3.14159265, lat = v_ndc.y * 1.57079633;
  vec3 d = vec3(cos(lat) * cos(lon), sin(lat), cos(lat) * sin(lon));
  float h = d.y;
  vec3 c = h > 0.0 ? mix(u_horizon, u_top, pow(clamp(h, 0.0, 1.0), 0.55)) : mix(u_horizon, u_bottom, pow(clamp(-h, 0.0, 1.0), 0.4));
  float s = max(dot(d, u_sunDir), 0.0);
  c += u_sunColor * (smoothstep(0.9985, 0.9992, s) * 1.5 + pow(s, 14.0) * 0.35);
  if (u_stars > 0.0 && h > 0.03) {
    vec2 cell = floor(vec2(atan(d.z, d.x) * 120.0, h * 160.0));
    float r = hash(cell);
    c += vec3(smoothstep(0.992, 1.0, r)) * u_stars * smoothstep(0.03, 0.3, h);
  }
  if (u_clouds > 0.0 && h > 0.0) {
    vec2 uv = d.xz / (h + 0.12) * 1.3;
    float n = vnoise(uv) * 0.65 + vnoise(uv * 2.3) * 0.35;
    float k = smoothstep(0.55, 0.85, n) * smoothstep(0.0, 0.25, h) * u_clouds;
    c = mix(c, mix(u_horizon, vec3(1.0), 0.75), k);
  }
  o = vec4(c, 1.0);
})";

const char* kSkyVs = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 a_dir;
layout(location = 1) in vec2 a_uv;
uniform mat4 u_viewProj;
uniform vec3 u_eye;
out vec2 v_uv;
void main() {
  v_uv = a_uv;
  gl_Position = u_viewProj * vec4(u_eye + a_dir, 1.0);
  gl_Position.z = gl_Position.w * 0.99999;  // on the far plane, behind everything
})";

const char* kSkyFs = R"(#version 300 es
precision mediump float;
in highp vec2 v_uv;
uniform sampler2D u_sky;
out vec4 o;
void main() { o = texture(u_sky, v_uv); }
)";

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


float Rand(uint32_t a, uint32_t b) {
  uint32_t h = a * 2654435761u ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  h *= 3266489917u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffff) / 16777215.0f;
}

pf::Color LerpColor(pf::Color a, pf::Color b, float t) {
  t = pf::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float Luma(pf::Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// The sign of the model matrix's 3x3 part: negative when a scale mirrors the mesh, which flips its winding.
float Determinant3(const Mat4& t) {
  const float* m = t.m;
  return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[4] * (m[1] * m[10] - m[2] * m[9]) + m[8] * (m[1] * m[6] - m[2] * m[5]);
}

// Which way a mesh's triangles turn around their own normals (see GpuMesh::winding).
int Winding(const pf::Mesh& mesh, const std::vector<uint32_t>& indices) {
  if (mesh.normals.size() != mesh.positions.size()) return 0;
  // Weighted by area: the slivers at a sphere's poles may point either way and never show.
  double agree = 0, disagree = 0;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= mesh.positions.size() || b >= mesh.positions.size() || c >= mesh.positions.size()) return 0;
    pf::Vec3 face = pf::Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    float d = pf::Dot(face, pf::Normalize(mesh.normals[a] + mesh.normals[b] + mesh.normals[c]));
    (d > 0 ? agree : disagree) += std::fabs(d);
  }
  if (agree > 0 && disagree < agree * 0.002) return 1;
  if (disagree > 0 && agree < disagree * 0.002) return -1;
  return 0;
}

void SetVec3(GLint location, pf::Color c) { glUniform3f(location, c.r, c.g, c.b); }

}  // namespace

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
  const std::string plain = std::string("#version 300 es\n") + kLitFs;
  const std::string textured = std::string("#version 300 es\n#define TEXTURED\n") + kLitFs;
  litProgram_ = CompileProgram(kLitVs, plain.c_str(), error);
  litTexturedProgram_ = litProgram_ ? CompileProgram(kLitVs, textured.c_str(), error) : 0;
  skyProgram_ = litTexturedProgram_ ? CompileProgram(kSkyVs, kSkyFs, error) : 0;
  skyBakeProgram_ = skyProgram_ ? CompileProgram(kSkyBakeVs, kSkyBakeFs, error) : 0;
  particleProgram_ = skyBakeProgram_ ? CompileProgram(kParticleVs, kParticleFs, error) : 0;
  if (!particleProgram_) return false;
  BuildSkyDome();
  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleVbo_);
  glBindVertexArray(particleVao_);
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
  return true;
}

Renderer3D::GpuMesh* Renderer3D::MeshFor(const std::shared_ptr<pf::Mesh>& mesh) {
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end()) {
    const GpuMesh& g = it->second;
    // Reused unless the address belongs to a new mesh now, or the mesh was given other vertices
    // or triangles since (its triangles are read from it, and must name vertices it has).
    if (!g.source.expired() && g.vertexCount == mesh->positions.size() &&
        (g.ownIndices || g.count == static_cast<GLsizei>(mesh->indices.size())))
      return &it->second;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    meshes_.erase(it);
  }
  if (mesh->positions.empty()) return nullptr;
  GpuMesh g = BuildMesh(mesh);
  g.serial = nextSerial_++;
  return &(meshes_[mesh.get()] = std::move(g));
}

Renderer3D::MeshVertex Renderer3D::VertexOf(const pf::Mesh& mesh, size_t i) {
  const pf::Vec3 p = mesh.positions[i];
  const pf::Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : pf::Normalize(p);
  const pf::Color c = i < mesh.colors.size() ? mesh.colors[i] : pf::Color::White();
  return {{p.x, p.y, p.z}, {n.x, n.y, n.z},
          {static_cast<uint8_t>(pf::Clamp01(c.r) * 255), static_cast<uint8_t>(pf::Clamp01(c.g) * 255),
           static_cast<uint8_t>(pf::Clamp01(c.b) * 255), static_cast<uint8_t>(pf::Clamp01(c.a) * 255)}};
}

Renderer3D::GpuMesh Renderer3D::BuildMesh(const std::shared_ptr<pf::Mesh>& mesh) {
  const size_t count = mesh->positions.size();
  // Whole triangles naming vertices the mesh has: a triangle that names one it lacks would read
  // past the batch, so such a mesh keeps a copy without those.
  bool valid = !mesh->indices.empty() && mesh->indices.size() % 3 == 0;
  for (size_t i = 0; valid && i < mesh->indices.size(); ++i) valid = mesh->indices[i] < count;
  std::vector<uint32_t> indices;
  if (!valid) {
    if (mesh->indices.empty())
      for (uint32_t i = 0; i + 2 < count; i += 3) indices.insert(indices.end(), {i, i + 1, i + 2});
    const std::vector<uint32_t>& source = mesh->indices;
    for (size_t i = 0; i + 2 < source.size(); i += 3)
      if (source[i] < count && source[i + 1] < count && source[i + 2] < count)
        indices.insert(indices.end(), {source[i], source[i + 1], source[i + 2]});
  }
  GpuMesh g;
  g.source = mesh;
  pf::Vec3 lo = mesh->positions[0], hi = lo;
  for (const pf::Vec3& p : mesh->positions) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  g.centre = (lo + hi) * 0.5f;
  g.radius = pf::Length(hi - lo) * 0.5f;
  g.vertexCount = count;
  g.ownIndices = !valid;
  g.indices = std::move(indices);
  const std::vector<uint32_t>& triangles = g.Triangles(*mesh);
  g.count = static_cast<GLsizei>(triangles.size());
  g.winding = Winding(*mesh, triangles);
  return g;
}

void Renderer3D::Upload(GpuMesh& g, const pf::Mesh& mesh) {
  // Only see-through meshes are drawn from their own buffers; opaque ones go into the batches.
  using V = MeshVertex;
  std::vector<V> vertices(mesh.positions.size());
  for (size_t i = 0; i < vertices.size(); ++i) vertices[i] = VertexOf(mesh, i);
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)), vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  const std::vector<uint32_t>& triangles = g.Triangles(mesh);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangles.size() * 4), triangles.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, p)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, n)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<void*>(offsetof(V, c)));
  glBindVertexArray(0);
}

bool Renderer3D::Prepare(const pf::World& world, const std::function<bool()>& timeUp) {
  if (!preparing_) {
    preparing_ = std::make_unique<Preparing>();
    auto& meshes = preparing_->meshes;
    auto& textures = preparing_->textures;
    // Templates too: what is cloned from them later (effects, projectiles) is ready as well.
    for (pf::Component* c : world.components()) {
      const std::shared_ptr<pf::Mesh>* mesh = nullptr;
      const pf::Material* material = nullptr;
      if (auto* mr = dynamic_cast<pf::MeshRenderer*>(c)) mesh = &mr->mesh, material = mr->material.get();
      else if (auto* sk = dynamic_cast<pf::SkinnedMeshRenderer*>(c)) mesh = &sk->sharedMesh, material = sk->material.get();
      else continue;
      if (*mesh && !(*mesh)->positions.empty() && !meshes_.contains(mesh->get())) meshes.push_back(*mesh);
      if (material && material->mainTexture && !textures_.contains(material->mainTexture.get()) &&
          !prepared_.contains(material->mainTexture.get()))
        textures.push_back(material->mainTexture);
    }
    auto unique = [](auto& v) {
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    unique(meshes);
    unique(textures);
  }
  // Each one made is kept, so a call after time ran out goes on from what is left.
  Preparing& p = *preparing_;
  while (p.mesh < p.meshes.size()) {
    const auto& m = p.meshes[p.mesh++];
    GpuMesh g = BuildMesh(m);
    g.serial = nextSerial_++;
    meshes_[m.get()] = std::move(g);
    if (timeUp && timeUp()) return false;
  }
  for (; p.texture < p.textures.size(); ++p.texture) {
    const auto& t = p.textures[p.texture];
    if (!timeUp) {
      // (Each texture's rows are painted side by side.)
      prepared_[t.get()] = {t, MipChain(kTextureSize, kTextureSize, PatternPixels(*t, kTextureSize))};
      continue;
    }
    if (!p.painting) p.painting = std::make_unique<PatternPainting>(t, kTextureSize);
    while (!p.painting->Paint(16))
      if (timeUp()) return false;
    prepared_[t.get()] = {t, MipChain(kTextureSize, kTextureSize, p.painting->Take())};
    p.painting.reset();
    if (timeUp()) {
      ++p.texture;
      return false;
    }
  }
  preparing_.reset();
  return true;
}

GLuint Renderer3D::TextureFor(const std::shared_ptr<pf::Texture>& texture) {
  auto it = textures_.find(texture.get());
  if (it != textures_.end()) {
    if (!it->second.source.expired()) return it->second.id;
    glDeleteTextures(1, &it->second.id);
    textures_.erase(it);
  }
  GLuint id = 0;
  if (auto p = prepared_.find(texture.get()); p != prepared_.end() && !p->second.source.expired()) {
    id = MakeTexture(kTextureSize, kTextureSize, p->second.levels, true);
    prepared_.erase(p);
  } else {
    id = MakeTexture(kTextureSize, kTextureSize, PatternPixels(*texture, kTextureSize), true, true);
  }
  // One mip level a pixel, not a blend of two: half the texture work, and the patterns are soft enough not to show the step.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  textures_[texture.get()] = {texture, id};
  return id;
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

void Renderer3D::BuildSkyDome() {
  // A unit sphere around the eye, its seam column doubled so the map's longitude runs 0 to 1.
  constexpr int kSlices = 48, kStacks = 24;
  struct V {
    float d[3], uv[2];
  };
  std::vector<V> verts;
  for (int i = 0; i <= kStacks; ++i) {
    float v = static_cast<float>(i) / kStacks, lat = (v - 0.5f) * pf::kPi;
    for (int j = 0; j <= kSlices; ++j) {
      float u = static_cast<float>(j) / kSlices, lon = (u - 0.5f) * 2 * pf::kPi;
      verts.push_back({{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)}, {u, v}});
    }
  }
  std::vector<uint16_t> indices;
  for (int i = 0; i < kStacks; ++i)
    for (int j = 0; j < kSlices; ++j) {
      auto a = static_cast<uint16_t>(i * (kSlices + 1) + j), b = static_cast<uint16_t>(a + kSlices + 1);
      indices.insert(indices.end(), {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(b + 1)});
    }
  skyDomeCount_ = static_cast<GLsizei>(indices.size());
  glGenVertexArrays(1, &skyVao_);
  glBindVertexArray(skyVao_);
  glGenBuffers(1, &skyVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(V)), verts.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &skyIbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, d)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, uv)));
  glBindVertexArray(0);
}

GLuint Renderer3D::SkyMapFor(const SkyLook& look, int width) {
  for (const SkyMap& m : skyMaps_)
    if (m.width == width && m.look == look) return m.texture;
  // Kept: the arena's last sky, and the portraits' small backdrops (one per character).
  const size_t keep = width >= 1024 ? 1 : 10;
  size_t same = 0;
  for (const SkyMap& m : skyMaps_) same += m.width == width ? 1 : 0;
  if (same >= keep) {
    auto oldest = std::find_if(skyMaps_.begin(), skyMaps_.end(), [width](const SkyMap& m) { return m.width == width; });
    glDeleteTextures(1, &oldest->texture);
    skyMaps_.erase(oldest);
  }
  GLuint texture = MakeTexture(width, width / 2, {}, false, false);
  BakeSky(look, texture, width, width / 2);
  skyMaps_.push_back({look, width, texture});
  return texture;
}

void Renderer3D::BakeSky(const SkyLook& look, GLuint texture, int width, int height) {
  GLint previous = 0, viewport[4];
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  const Uniforms& u = uniforms_;
  glUseProgram(skyBakeProgram_);
  SetVec3(u.bakeTop, look.top);
  SetVec3(u.bakeHorizon, look.horizon);
  SetVec3(u.bakeBottom, look.bottom);
  glUniform3f(u.bakeSunDir, look.sunDir.x, look.sunDir.y, look.sunDir.z);
  SetVec3(u.bakeSunColor, look.sun);
  // Dark skies show stars; bright ones have clouds.
  float lum = Luma(look.top);
  glUniform1f(u.bakeStars, lum < 0.15f ? 1.0f : 0.0f);
  glUniform1f(u.bakeClouds, lum > 0.3f ? 0.8f : (lum > 0.12f ? 0.35f : 0.0f));
  glBindVertexArray(particleVao_);  // any vertex array: the triangle comes from gl_VertexID
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glDeleteFramebuffers(1, &fbo);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void Renderer3D::DrawSky(const View& view, const pf::SkyMaterial* sky, int detail) {
  SkyLook look;
  if (sky) look.top = sky->top, look.horizon = sky->horizon, look.bottom = sky->bottom;
  look.sunDir = sunDir_;
  look.sun = sunColor_;
  const GLuint map = SkyMapFor(look, detail);
  glUseProgram(skyProgram_);
  glUniformMatrix4fv(uniforms_.skyViewProj, 1, GL_FALSE, view.viewProj.m);
  glUniform3f(uniforms_.skyEye, view.eye.x, view.eye.y, view.eye.z);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, map);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glBindVertexArray(skyVao_);
  glDrawElements(GL_TRIANGLES, skyDomeCount_, GL_UNSIGNED_SHORT, nullptr);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
}

Renderer3D::LitPrograms Renderer3D::PrepareLit(const View& view, const pf::RenderSettings& settings) {
  pf::Color top = settings.skybox ? settings.skybox->top : pf::Color{0.5f, 0.55f, 0.7f, 1};
  pf::Color ground = settings.skybox ? settings.skybox->bottom : pf::Color{0.2f, 0.18f, 0.16f, 1};
  // The sky's own top can be nearly black at night: keep some fill light so the fighters read.
  top = LerpColor(top, {0.6f, 0.65f, 0.8f, 1}, 0.45f);
  ground = LerpColor(ground, {0.35f, 0.3f, 0.28f, 1}, 0.5f);
  LitPrograms out;
  for (int k = 0; k < 2; ++k) {
    GLuint p = k == 0 ? litProgram_ : litTexturedProgram_;
    const Uniforms::Lit& u = uniforms_.lit[k];
    glUseProgram(p);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, view.viewProj.m);
    glUniform3f(u.sunDir, lightDir_.x, lightDir_.y, lightDir_.z);
    SetVec3(u.sunColor, sunColor_);
    SetVec3(u.ambient, settings.ambient);
    SetVec3(u.skyTop, top);
    SetVec3(u.ground, ground);
    glUniform3f(u.eye, view.eye.x, view.eye.y, view.eye.z);
    SetVec3(u.fog, fogColor_);
    glUniform1f(u.fogDensity, 0.012f);
    // One texture repeat every four units of the arena.
    glUniform1f(u.texScale, 0.25f);
    out.program[k] = p;
    out.model[k] = u.model;
    out.normal[k] = u.normal;
    out.color[k] = u.color;
  }
  return out;
}

const Renderer3D::Placed& Renderer3D::Place(const Draw& d) {
  const pf::Material& m = *d.material;
  Placed& p = placed_[d.source];
  const bool newFrame = p.lastFrame != frame_;
  p.lastFrame = frame_;
  auto same = [](pf::Color a, pf::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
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
  const uint8_t emission[4] = {byte(m.emission.r * ea), byte(m.emission.g * ea), byte(m.emission.b * ea),
                               static_cast<uint8_t>(m.unlit ? 255 : 0)};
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
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, n)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, c)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(BatchVertex, e)));
  }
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
    spans[source] = {static_cast<uint32_t>(vertices.size()), it->second.version};
    vertices.insert(vertices.end(), it->second.vertices.begin(), it->second.vertices.end());
  };
  for (const auto& [source, span] : batch.stillSpans) {
    auto it = placed_.find(source);
    if (it != placed_.end() && it->second.version == span.version) add(source);
  }
  for (const void* source : batch.wantStill) add(source);
  batch.stillSpans = std::move(spans);
  batch.wantStill.clear();
  batch.still.indices.clear();
  SendBatch(batch.still, &vertices);
}

void Renderer3D::DrawOpaque(const std::vector<Draw>& draws, const View& view, const pf::RenderSettings& settings) {
  // Every opaque mesh is moved into world space here and appended to the batch of its
  // texture and face culling: a handful of draws a frame instead of one a mesh. Each draw
  // costs the software rasteriser far more than placing a few hundred vertices does.
  for (Batch& b : batches_) b.vertices.clear(), b.moving.indices.clear(), b.still.indices.clear();
  const float viewSign = Determinant3(view.view) * view.proj.m[0] * view.proj.m[5];
  for (const Draw& d : draws) {
    const pf::Material& m = *d.material;
    const GLuint texture = m.mainTexture ? TextureFor(m.mainTexture) : 0;
    const bool cull = d.mesh->winding != 0;
    Batch* batch = nullptr;
    for (Batch& b : batches_)
      if (b.texture == texture && b.cull == cull) batch = &b;
    if (!batch) {
      batch = &batches_.emplace_back();
      batch->texture = texture;
      batch->cull = cull;
    }
    batch->lastUsed = frame_;
    const Placed& placed = Place(d);
    // Culled meshes all leave here turning one way in world space, whatever their scale.
    const bool flip = cull && d.mesh->winding * Determinant3(d.model) < 0;
    // Faces turned away are dropped here already: a few multiplications a triangle, where the
    // software rasteriser spends far more on each one it is sent before it finds it turned away.
    const float ex = view.eye.x, ey = view.eye.y, ez = view.eye.z;
    const BatchVertex* w = placed.vertices.data();
    auto emit = [&](std::vector<uint32_t>& out, uint32_t base) {
      const std::vector<uint32_t>& triangles = d.mesh->Triangles(*d.vertices);
      for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (flip) std::swap(b, c);
        if (cull) {
          const float* pa = w[a].p;
          const float* pb = w[b].p;
          const float* pc = w[c].p;
          const float ux = pb[0] - pa[0], uy = pb[1] - pa[1], uz = pb[2] - pa[2];
          const float vx = pc[0] - pa[0], vy = pc[1] - pa[1], vz = pc[2] - pa[2];
          const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
          if (nx * (ex - pa[0]) + ny * (ey - pa[1]) + nz * (ez - pa[2]) <= 0) continue;
        }
        out.insert(out.end(), {base + a, base + b, base + c});
      }
    };
    // Only what has stood still for a second joins: a figure that pauses between moves would
    // otherwise send the still set up again and again.
    if (keepStill && placed.stillFrames >= 60) {
      auto it = batch->stillSpans.find(d.source);
      if (it != batch->stillSpans.end() && it->second.version == placed.version) {
        emit(batch->still.indices, it->second.first);
        continue;
      }
      batch->wantStill.push_back(d.source);
    }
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
    SendBatch(b.still, nullptr);
    if (b.cull) glDisable(GL_CULL_FACE);
  }
  // Newcomers wait for the next round, at most one every half second.
  if (frame_ >= stillRound_ + 30) {
    for (Batch& b : batches_)
      if (!b.wantStill.empty()) KeepStill(b), stillRound_ = frame_;
  }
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
    glUniformMatrix4fv(lit.model[k], 1, GL_FALSE, d.model.m);
    float nm[9];
    d.model.NormalMatrix(nm);
    glUniformMatrix3fv(lit.normal[k], 1, GL_FALSE, nm);
    glUniform4f(lit.color[k], m.color.r, m.color.g, m.color.b, m.color.a);
    glVertexAttrib4f(3, m.emission.r * m.emission.a, m.emission.g * m.emission.a, m.emission.b * m.emission.a, m.unlit ? 1.0f : 0.0f);
    if (m.mainTexture) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture));
    }
    if (!d.mesh->vao) Upload(*d.mesh, *d.vertices);
    glBindVertexArray(d.mesh->vao);
    glDrawElements(GL_TRIANGLES, d.mesh->count, GL_UNSIGNED_INT, nullptr);
  }
  glBindVertexArray(0);
  glVertexAttrib4f(3, 0, 0, 0, 0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void Renderer3D::Quad(const View& view, pf::Vec3 c, float size, float angle, pf::Color col, float shape, bool additive) {
  pf::Vec3 right{view.view.m[0], view.view.m[4], view.view.m[8]};
  pf::Vec3 up{view.view.m[1], view.view.m[5], view.view.m[9]};
  float cs = std::cos(angle) * size / 2, sn = std::sin(angle) * size / 2;
  pf::Vec3 ax = right * cs + up * sn, ay = up * cs - right * sn;
  pf::Vec3 p[4] = {c - ax - ay, c + ax - ay, c + ax + ay, c - ax + ay};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  auto& out = additive ? additive_ : alpha_;
  for (int k : {0, 1, 2, 0, 2, 3})
    out.push_back({p[k].x, p[k].y, p[k].z, uv[k][0], uv[k][1], col.r, col.g, col.b, col.a, shape});
}

void Renderer3D::EmitParticles(pf::ParticleEffect& e, const Mat4& model, const View& view) {
  Burst& b = bursts_[&e];
  uint64_t id = e.object().id();
  if (b.objectId != id || b.lastFrame < frame_ - 1) {
    b.objectId = id;
    b.start = clock_;
  }
  b.lastFrame = frame_;
  const float t = static_cast<float>(clock_ - b.start);
  const float life = std::max(0.05f, e.lifetime);
  const float scale = pf::Length(model.TransformDir({1, 0, 0}));
  const uint32_t seed = static_cast<uint32_t>(id * 7919u);
  const int count = std::clamp(e.count, 0, 400);
  using K = pf::ParticleEffect::Kind;
  for (int i = 0; i < count; ++i) {
    auto ui = static_cast<uint32_t>(i);
    float r1 = Rand(seed + ui, 1), r2 = Rand(seed + ui, 2), r3 = Rand(seed + ui, 3), r4 = Rand(seed + ui, 4);
    bool continuous = e.kind == K::Smoke || e.kind == K::Fire || e.kind == K::Glow;
    float birth = continuous ? life * static_cast<float>(i) / static_cast<float>(std::max(1, count)) : r4 * 0.08f * life;
    float age = t - birth;
    if (age < 0) continue;
    if (e.loop || e.kind == K::Glow) age = std::fmod(age, life);
    if (age > life) continue;
    float k = age / life;  // 0 at birth, 1 at death
    pf::Vec3 local;
    pf::Color col = LerpColor(e.color, e.color2, k);
    float size = e.size, angle = 0, shape = 0;
    bool additive = true;
    switch (e.kind) {
      case K::Sparks: {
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
        float drag = 1 - std::exp(-2.2f * age);
        local = {std::cos(th) * spread * e.speed * 0.5f * drag + std::sin(age * 6 + r4 * 9) * 0.15f,
                 vy * drag / 2.2f - 1.2f * age * age, std::sin(th) * spread * e.speed * 0.5f * drag};
        const pf::Color hues[4] = {e.color, e.color2, {1, 0.85f, 0.2f, 1}, {0.3f, 0.8f, 1, 1}};
        col = hues[i % 4];
        col.a *= k > 0.8f ? (1 - k) * 5 : 1;
        angle = age * (3 + 6 * r4);
        shape = 1;
        additive = false;
        break;
      }
      case K::Smoke: {
        float th = r1 * 2 * pf::kPi, rr = e.radius * std::sqrt(r2);
        local = {std::cos(th) * rr + std::sin(age * 2 + r3 * 6) * 0.1f, e.speed * 0.35f * age, std::sin(th) * rr};
        size *= 1 + 2 * k;
        col.a *= 0.45f * std::sin(k * pf::kPi);
        additive = false;
        break;
      }
      case K::Glow: {
        float th = r1 * 2 * pf::kPi + static_cast<float>(clock_) * (0.5f + r2);
        float rr = e.radius * 0.5f * r3;
        local = {std::cos(th) * rr, std::sin(th * 1.3f) * rr * 0.6f, std::sin(th) * rr};
        size *= 1 + 0.25f * std::sin(static_cast<float>(clock_) * 5 + r4 * 6);
        col.a *= 0.55f * std::sin(k * pf::kPi);
        break;
      }
      case K::Ring: {
        float th = 2 * pf::kPi * static_cast<float>(i) / static_cast<float>(std::max(1, count));
        float rr = e.radius * std::sqrt(k) * (0.9f + 0.2f * r2);
        local = {std::cos(th) * rr, 0.08f + 0.2f * r3 * k, std::sin(th) * rr};
        col.a *= 1 - k;
        size *= 1 - 0.5f * k;
        break;
      }
      case K::Fire: {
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
  shadows_.clear();
  const size_t blendedCount = shadowQuads_.size() + alpha_.size();
  if (blendedCount == 0 && additive_.empty()) return;
  glUseProgram(particleProgram_);
  glUniformMatrix4fv(uniforms_.particleViewProj, 1, GL_FALSE, view.viewProj.m);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  ReserveStream(GL_ARRAY_BUFFER, particleBytes_, (blendedCount + additive_.size()) * sizeof(ParticleVertex));
  size_t at = 0;
  for (const std::vector<ParticleVertex>* part : {&shadowQuads_, &alpha_, &additive_}) {
    if (!part->empty())
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(ParticleVertex)),
                      static_cast<GLsizeiptr>(part->size() * sizeof(ParticleVertex)), part->data());
    at += part->size();
  }
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1, -1);
  if (blendedCount > 0) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(blendedCount));
  }
  if (!additive_.empty()) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(blendedCount), static_cast<GLsizei>(additive_.size()));
  }
  alpha_.clear();
  additive_.clear();
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

void Renderer3D::FindUniforms() {
  // The samplers are left at texture unit 0, where every program reads them.
  for (int k = 0; k < 2; ++k) {
    const GLuint p = k == 0 ? litProgram_ : litTexturedProgram_;
    auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
    uniforms_.lit[k] = {at("u_viewProj"), at("u_sunDir"), at("u_sunColor"), at("u_ambient"), at("u_skyTop"),
                        at("u_ground"), at("u_eye"), at("u_fog"), at("u_fogDensity"), at("u_texScale"),
                        at("u_model"), at("u_normalMat"), at("u_color")};
  }
  uniforms_.skyViewProj = glGetUniformLocation(skyProgram_, "u_viewProj");
  uniforms_.skyEye = glGetUniformLocation(skyProgram_, "u_eye");
  auto bake = [this](const char* name) { return glGetUniformLocation(skyBakeProgram_, name); };
  uniforms_.bakeTop = bake("u_top");
  uniforms_.bakeHorizon = bake("u_horizon");
  uniforms_.bakeBottom = bake("u_bottom");
  uniforms_.bakeSunDir = bake("u_sunDir");
  uniforms_.bakeSunColor = bake("u_sunColor");
  uniforms_.bakeStars = bake("u_stars");
  uniforms_.bakeClouds = bake("u_clouds");
  uniforms_.particleViewProj = glGetUniformLocation(particleProgram_, "u_viewProj");
  uniforms_.found = true;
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

  // Forget effects and renderers that are gone, so their addresses can start fresh.
  // (Renderers out of view keep theirs a while: the camera swings back.)
  if (frame_ % 60 == 0) {
    std::erase_if(placed_, [this](const auto& kv) { return kv.second.lastFrame < frame_ - 600; });
    Sweep();
  }
  for (auto it = bursts_.begin(); it != bursts_.end();) it = it->second.lastFrame < frame_ - 2 ? bursts_.erase(it) : std::next(it);
}

void Renderer3D::StretchArena() {
  if (!toStretch_) return;
  target_.Present(toStretch_->x, toStretch_->y, toStretch_->w, toStretch_->h);
  toStretch_.reset();
  glFlush();
}

void Renderer3D::Sweep() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (!it->second.source.expired()) {
      ++it;
      continue;
    }
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    it = meshes_.erase(it);
  }
  std::vector<GLuint> goneTextures;
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (!it->second.source.expired()) {
      ++it;
      continue;
    }
    goneTextures.push_back(it->second.id);
    it = textures_.erase(it);
  }
  std::erase_if(prepared_, [](const auto& kv) { return kv.second.source.expired(); });
  // A batch of a texture that is gone, or one nothing was drawn from for a while (a scene
  // left behind), lets go of its buffers; a batch still wanted is made again when drawn.
  std::erase_if(batches_, [&](Batch& b) {
    bool gone = std::find(goneTextures.begin(), goneTextures.end(), b.texture) != goneTextures.end();
    if (!gone && b.lastUsed >= frame_ - 600) return false;
    for (BatchBuffers* g : {&b.moving, &b.still}) {
      glDeleteVertexArrays(1, &g->vao);
      glDeleteBuffers(1, &g->vbo);
      glDeleteBuffers(1, &g->ibo);
    }
    return true;
  });
  if (!goneTextures.empty()) glDeleteTextures(static_cast<GLsizei>(goneTextures.size()), goneTextures.data());
}

Renderer3D::Held Renderer3D::held() const {
  Held h{meshes_.size(), textures_.size(), batches_.size(), 0};
  for (const auto& [k, m] : meshes_) h.gone += m.source.expired() ? 1 : 0;
  for (const auto& [k, t] : textures_) h.gone += t.source.expired() ? 1 : 0;
  return h;
}

}  // namespace render
