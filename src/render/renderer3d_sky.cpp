// The arena renderer's sky: painted once into a map of every direction whenever its look
// changes, and shown each frame on a dome around the eye.
#include <algorithm>
#include <cmath>

#include "render/renderer3d.h"
#include "render/renderer3d_parts.h"

namespace render {

using arena::SetVec3;

namespace {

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

// Turns each map pixel into a direction with the same longitude and latitude rule as BuildSkyDome,
// so the two must change together: the map's centre is (1, 0, 0), on the horizon. u_sunDir must be
// unit length, as the sun's disc is cut by a cosine near 1. Stars come from hashing a grid of
// directions and keeping roughly the top 1 in 125 cells. Clouds are noise on a flat plane
// overhead; the 0.12 added to the height keeps the division finite at the horizon.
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

// Overwriting z also keeps the near plane from cutting the dome, which is only one unit from the
// eye.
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

// The coordinates are highp because mediump may be too coarse to tell neighbouring pixels of a
// wide map apart.
const char* kSkyFs = R"(#version 300 es
precision mediump float;
in highp vec2 v_uv;
uniform sampler2D u_sky;
out vec4 o;
void main() { o = texture(u_sky, v_uv); }
)";

// Weights add up to 1, so white gives 1; BakeSky compares the result with its star and cloud
// thresholds.
float Luma(pf::Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

}  // namespace

bool Renderer3D::CompileSkyPrograms(std::string& error) {
  skyProgram_ = CompileProgram(kSkyVs, kSkyFs, error);
  // Skipped when the first program failed, so error keeps that failure's message and a nonzero
  // bake program means both are ready.
  skyBakeProgram_ = skyProgram_ ? CompileProgram(kSkyBakeVs, kSkyBakeFs, error) : 0;
  return skyBakeProgram_ != 0;
}

void Renderer3D::FindSkyUniforms() {
  // Both programs must be compiled by now. A name that isn't found gives -1, and setting that
  // uniform is then silently ignored.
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
}

void Renderer3D::BuildSkyDome() {
  // A unit sphere around the eye, its seam column doubled so the map's longitude runs 0 to 1.
  constexpr int kSlices = 48, kStacks = 24;
  // Uploaded as raw bytes, so its layout is what the attribute pointers below describe.
  struct V {
    float d[3], uv[2];
  };
  std::vector<V> verts;
  // Both loops include their end, giving 25 rows of 49 vertices: 1225 in all, well within 16-bit
  // indices.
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
      // b is the vertex one row above a: for i = 1, j = 0 they are 49 and 98. The extra column
      // means a + 1 never has to wrap round to the row's start.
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
  // Bound while skyVao_ is, since the vertex array remembers its index buffer and DrawSky binds
  // nothing else.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, d)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, uv)));
  glBindVertexArray(0);
}

// The cache owns the texture it returns, and a later miss at the same width may delete it, so
// callers should ask each time rather than keep the id.
GLuint Renderer3D::SkyMapFor(const SkyLook& look, int width) {
  for (const SkyMap& m : skyMaps_)
    if (m.width == width && m.look == look) return m.texture;
  // Kept: the arena's last sky, and the portraits' small backdrops (one per character).
  const size_t keep = width >= 1024 ? 1 : 10;
  size_t same = 0;
  // Counted per width, so small backdrops never push out the arena's map.
  for (const SkyMap& m : skyMaps_) same += m.width == width ? 1 : 0;
  if (same >= keep) {
    // New maps go on the end, so the first of this width is the oldest made; being used again
    // doesn't move it. One surely exists, as same is at least keep and keep at least 1.
    auto oldest = std::find_if(skyMaps_.begin(), skyMaps_.end(), [width](const SkyMap& m) { return m.width == width; });
    glDeleteTextures(1, &oldest->texture);
    skyMaps_.erase(oldest);
  }
  // Half as high as wide, because longitude covers 360 degrees and latitude 180.
  GLuint texture = MakeTexture(width, width / 2, {}, false, false);
  BakeSky(look, texture, width, width / 2);
  skyMaps_.push_back({look, width, texture});
  return texture;
}

void Renderer3D::BakeSky(const SkyLook& look, GLuint texture, int width, int height) {
  // Baking happens in the middle of a frame, from DrawSky, so the caller's framebuffer and
  // viewport are saved here and put back at the end. Depth test and blending are left off.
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
  // The ranges overlap: a luma of 0.13 gets both stars and thin clouds, below 0.12 only stars,
  // from 0.15 to 0.3 only thin clouds.
  glUniform1f(u.bakeClouds, lum > 0.3f ? 0.8f : (lum > 0.12f ? 0.35f : 0.0f));
  glBindVertexArray(particleVao_);  // any vertex array: the triangle comes from gl_VertexID
  // Vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3), one triangle that covers the whole
  // map without a diagonal seam.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  // Deletes only the framebuffer; the painted texture lives on in skyMaps_.
  glDeleteFramebuffers(1, &fbo);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void Renderer3D::DrawSky(const View& view, const pf::SkyMaterial* sky, int detail) {
  // Without a sky material the colours stay at SkyLook's defaults.
  SkyLook look;
  if (sky) look.top = sky->top, look.horizon = sky->horizon, look.bottom = sky->bottom;
  // The sun is part of the look, so moving or recolouring it also causes a repaint.
  look.sunDir = sunDir_;
  look.sun = sunColor_;
  // Fetched before any drawing state is set, because a miss bakes the map and changes the program,
  // vertex array and depth test.
  const GLuint map = SkyMapFor(look, detail);
  glUseProgram(skyProgram_);
  glUniformMatrix4fv(uniforms_.skyViewProj, 1, GL_FALSE, view.viewProj.m);
  glUniform3f(uniforms_.skyEye, view.eye.x, view.eye.y, view.eye.z);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, map);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // The sky is tested against depth but leaves none, so it fills only the pixels no nearer mesh
  // has covered and can't hide what is drawn later.
  glDepthMask(GL_FALSE);
  glBindVertexArray(skyVao_);
  glDrawElements(GL_TRIANGLES, skyDomeCount_, GL_UNSIGNED_SHORT, nullptr);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
}

}  // namespace render
