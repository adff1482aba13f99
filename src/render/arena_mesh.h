// What the arena renderer makes of a mesh and a placed surface without GL: its triangles, each
// vertex's normal and colour, which way it turns and where its texture falls. The renderer and
// the scene's export (gltf_export.cpp) share it, so the file holds what the window draws.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"

namespace render::arena {

// One texture repeat every four units of the arena.
inline constexpr float kTextureWorldScale = 0.25f;
// The side of every pattern texture.
inline constexpr int kTextureSize = 256;

// True when the mesh's own triangles will do: whole ones, naming vertices it has.
inline bool OwnTrianglesValid(const pf::Mesh& mesh) {
  bool valid = !mesh.indices.empty() && mesh.indices.size() % 3 == 0;
  for (size_t i = 0; valid && i < mesh.indices.size(); ++i) valid = mesh.indices[i] < mesh.positions.size();
  return valid;
}

// The triangles drawn of a mesh whose own will not do: a triangle that names a vertex the mesh
// lacks would read past it, so those are dropped; a mesh without any is drawn three by three.
inline std::vector<uint32_t> RepairedTriangles(const pf::Mesh& mesh) {
  const size_t count = mesh.positions.size();
  std::vector<uint32_t> indices;
  if (mesh.indices.empty())
    for (uint32_t i = 0; i + 2 < count; i += 3) indices.insert(indices.end(), {i, i + 1, i + 2});
  const std::vector<uint32_t>& source = mesh.indices;
  for (size_t i = 0; i + 2 < source.size(); i += 3)
    if (source[i] < count && source[i + 1] < count && source[i + 2] < count)
      indices.insert(indices.end(), {source[i], source[i + 1], source[i + 2]});
  return indices;
}

inline pf::Vec3 VertexNormal(const pf::Mesh& mesh, size_t i) {
  return i < mesh.normals.size() ? mesh.normals[i] : pf::Normalize(mesh.positions[i]);
}
inline pf::Color VertexColor(const pf::Mesh& mesh, size_t i) {
  return i < mesh.colors.size() ? mesh.colors[i] : pf::Color::White();
}

// Which way a mesh's triangles turn around their own normals: +1 clockwise seen from the side
// they face, -1 the other way, 0 when they disagree (such a mesh is drawn two-sided).
inline int Winding(const pf::Mesh& mesh, const std::vector<uint32_t>& indices) {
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

// Where a textured surface's texture falls at a world point with a world normal: one planar
// projection picked by the face's main axis (textured surfaces are flat-faced, so each face
// keeps one projection). The lit shader does the same per vertex.
inline void TextureCoordinate(pf::Vec3 world, pf::Vec3 normal, float uv[2]) {
  const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  const pf::Vec3 p = world * kTextureWorldScale;
  if (ay > 0.57f) uv[0] = p.x, uv[1] = p.z;
  else if (ax > az) uv[0] = p.z, uv[1] = p.y;
  else uv[0] = p.x, uv[1] = p.y;
}

}  // namespace render::arena
