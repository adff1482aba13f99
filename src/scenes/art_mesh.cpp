// Primitive shapes for the procedural art.
#include "scenes/art_mesh.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {

// The turn that takes +y onto `to` (a unit vector).
pf::Quat UpTo(pf::Vec3 to) {
  // The dot product with +y is the cosine of the angle between them, which holds only while `to`
  // has unit length.
  float d = pf::Dot({0, 1, 0}, to);
  // Straight down, the cross product below is almost zero and gives no usable axis. Every level
  // axis serves for a half turn, so x is used.
  if (d < -0.9999f) return pf::Quat::AngleAxis(180, {1, 0, 0});
  if (d > 0.9999f) return {};
  return pf::Quat::AngleAxis(std::acos(d) * pf::kRad2Deg, pf::Normalize(pf::Cross({0, 1, 0}, to)));
}

}  // namespace

// Positions, normals and colours grow together, so one index names the same vertex in all three.
// Primitives keep the returned index, or the count before their first call, to address their
// triangles.
uint32_t MeshBuilder::Vertex(pf::Vec3 p, pf::Vec3 n, pf::Color c) {
  mesh_.positions.push_back(p);
  mesh_.normals.push_back(n);
  mesh_.colors.push_back(c);
  return static_cast<uint32_t>(mesh_.positions.size() - 1);
}

// Each face gets four vertices of its own, 24 in all, because corners shared between faces could
// not hold a flat normal for each.
void MeshBuilder::Box(pf::Vec3 centre, pf::Vec3 half, pf::Color c, pf::Quat rot) {
  const pf::Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const pf::Vec3& f : n) {
    // The helper axis must not be parallel to the face normal, or the cross product below would be
    // zero.
    pf::Vec3 u = std::fabs(f.y) > 0.5f ? pf::Vec3{1, 0, 0} : pf::Vec3{0, 1, 0};
    pf::Vec3 v = pf::Cross(f, u);
    uint32_t base = 0;
    for (int k = 0; k < 4; ++k) {
      // The corners run (-,-), (+,-), (+,+), (-,+) in u and v. Since u x v equals the face normal,
      // that order gives both triangles the outward turn.
      float su = (k == 0 || k == 3) ? -1.0f : 1.0f, sv = (k < 2) ? -1.0f : 1.0f;
      pf::Vec3 local = f + u * su + v * sv;
      pf::Vec3 p = centre + rot * pf::Scale(local, half);
      uint32_t i = Vertex(p, rot * f, c);
      if (k == 0) base = i;
    }
    Triangle(base, base + 1, base + 2);
    Triangle(base, base + 2, base + 3);
  }
}

void MeshBuilder::Sphere(pf::Vec3 centre, pf::Vec3 radii, pf::Color c, pf::Quat rot, int slices, int stacks) {
  if (slices <= 0) {
    // Detail by size: an eye needs far fewer triangles than a head to look round.
    float r = std::max({radii.x, radii.y, radii.z});
    // `slices` alone decides whether detail is chosen here, and `stacks` is then overwritten with
    // it. A largest radius of 0.05 gives 8 slices and 5 stacks.
    slices = r >= 0.09f ? 10 : r >= 0.04f ? 8 : 6;
    stacks = r >= 0.09f ? 6 : r >= 0.04f ? 5 : 4;
  }
  // Integer division rounds down and the floors keep the shape solid: 10 slices and 6 stacks
  // become 6 and 4, while 6 and 4 become 5 and 3.
  if (coarse_) slices = std::max(5, slices * 2 / 3), stacks = std::max(3, stacks - 2);
  Dome(centre, radii, c, rot, slices, stacks, stacks);
}

void MeshBuilder::Dome(pf::Vec3 centre, pf::Vec3 radii, pf::Color c, pf::Quat rot, int slices, int stacks, int rows) {
  auto base = static_cast<uint32_t>(mesh_.positions.size());
  for (int i = 0; i <= rows; ++i) {
    // The angle is measured against `stacks`, not `rows`, so fewer rows cut the shape short
    // instead of squeezing it: 2 rows of 4 stacks end at 90 degrees, the equator.
    float v = static_cast<float>(i) / static_cast<float>(stacks);
    float phi = v * pf::kPi;
    // The last column repeats the first at a full turn, so each row holds slices + 1 vertices and
    // the triangles need no wrap-around.
    for (int j = 0; j <= slices; ++j) {
      float th = static_cast<float>(j) / static_cast<float>(slices) * 2 * pf::kPi;
      pf::Vec3 d{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
      // An ellipsoid's normal is the direction divided by the radii, not multiplied by them, so no
      // radius may be zero.
      pf::Vec3 n = pf::Normalize({d.x / radii.x, d.y / radii.y, d.z / radii.z});
      Vertex(centre + rot * pf::Scale(d, radii), rot * n, c);
    }
  }
  const auto row = static_cast<uint32_t>(slices + 1);
  for (uint32_t i = 0; i < static_cast<uint32_t>(rows); ++i)
    for (uint32_t j = 0; j < static_cast<uint32_t>(slices); ++j) {
      uint32_t a = base + i * row + j, b = a + row;
      // The rows touching a pole have one real triangle a quad: the other has no area.
      if (i != 0) Triangle(a, a + 1, b);
      // Compared with `stacks`, so only a whole sphere drops this triangle at the far pole. A half
      // dome still needs it in its last row.
      if (i + 1 != static_cast<uint32_t>(stacks)) Triangle(a + 1, b + 1, b);
    }
}

void MeshBuilder::Tube(pf::Vec3 a, pf::Vec3 b, float ra, float rb, pf::Color c, int slices, bool round) {
  pf::Vec3 axis = b - a;
  float len = pf::Length(axis);
  // A tube with no length has no direction to divide out, so it adds nothing, not even its caps.
  if (len < 1e-5f) return;
  // The caps get this reduced count through Dome directly. Going through Sphere would reduce it a
  // second time.
  if (coarse_) slices = std::max(5, slices * 2 / 3);
  pf::Vec3 dir = axis / len;
  pf::Vec3 ref = std::fabs(dir.y) < 0.9f ? pf::Vec3{0, 1, 0} : pf::Vec3{1, 0, 0};
  pf::Vec3 u = pf::Normalize(pf::Cross(dir, ref)), v = pf::Cross(dir, u);
  auto base = static_cast<uint32_t>(mesh_.positions.size());
  // The normals lean towards the narrower end: radii 0.1 and 0.05 over a length of 0.5 give a
  // slope of 0.1 along the axis.
  float slope = (ra - rb) / len;
  for (int ring = 0; ring < 2; ++ring) {
    pf::Vec3 centre = ring == 0 ? a : b;
    float r = ring == 0 ? ra : rb;
    for (int j = 0; j <= slices; ++j) {
      float th = static_cast<float>(j) / static_cast<float>(slices) * 2 * pf::kPi;
      pf::Vec3 radial = u * std::cos(th) + v * std::sin(th);
      Vertex(centre + radial * r, pf::Normalize(radial + dir * slope), c);
    }
  }
  const auto row = static_cast<uint32_t>(slices + 1);
  for (uint32_t j = 0; j < static_cast<uint32_t>(slices); ++j) {
    Triangle(base + j, base + j + 1, base + row + j);
    Triangle(base + j + 1, base + row + j + 1, base + row + j);
  }
  // Without `round` the ends stay open, which is why Cone adds its own base.
  if (round) {
    // Only the outer half of each end cap: the inner half lies inside the tube, unseen.
    Dome(a, {ra, ra, ra}, c, UpTo(-dir), slices, 4, 2);
    Dome(b, {rb, rb, rb}, c, UpTo(dir), slices, 4, 2);
  }
}

void MeshBuilder::Cone(pf::Vec3 base, pf::Vec3 tip, float r, pf::Color c, int slices) {
  Tube(base, tip, r, 0.002f, c, slices, false);
  pf::Vec3 dir = pf::Normalize(tip - base);
  pf::Vec3 ref = std::fabs(dir.y) < 0.9f ? pf::Vec3{0, 1, 0} : pf::Vec3{1, 0, 0};
  // The same axes as in Tube, so the disc's rim starts at the same angle as the tube's first ring.
  pf::Vec3 u = pf::Normalize(pf::Cross(dir, ref)), v = pf::Cross(dir, u);
  uint32_t centre = Vertex(base, -dir, c);
  for (int j = 0; j <= slices; ++j) {
    float th = static_cast<float>(j) / static_cast<float>(slices) * 2 * pf::kPi;
    Vertex(base + (u * std::cos(th) + v * std::sin(th)) * r, -dir, c);
  }
  // The rim is walked backwards here, because the disc faces away from the tip.
  for (uint32_t j = 0; j < static_cast<uint32_t>(slices); ++j) Triangle(centre, centre + 2 + j, centre + 1 + j);
}

// `n` must be at least 1, as the steps divide by it. With n = 4 this adds 25 vertices and 32
// triangles.
void MeshBuilder::Grid(pf::Vec3 centre, float half, int n, pf::Color c) {
  auto base = static_cast<uint32_t>(mesh_.positions.size());
  const auto row = static_cast<uint32_t>(n + 1);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      float x = -half + 2 * half * static_cast<float>(j) / static_cast<float>(n);
      float z = -half + 2 * half * static_cast<float>(i) / static_cast<float>(n);
      Vertex(centre + pf::Vec3{x, 0, z}, {0, 1, 0}, c);
    }
  for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i)
    for (uint32_t j = 0; j < static_cast<uint32_t>(n); ++j) {
      uint32_t a = base + i * row + j;
      Triangle(a, a + row, a + 1);
      Triangle(a + 1, a + row, a + row + 1);
    }
}

// The limits start inside out so that the first vertex replaces both. An empty builder leaves them
// that way, with lo above hi, so check empty() first.
void MeshBuilder::Bounds(pf::Vec3& lo, pf::Vec3& hi) const {
  lo = {1e9f, 1e9f, 1e9f};
  hi = {-1e9f, -1e9f, -1e9f};
  for (const pf::Vec3& p : mesh_.positions) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
}

std::shared_ptr<pf::Mesh> MeshBuilder::Normalized(std::string name, pf::Vec3 centre, pf::Vec3 size) const {
  auto m = std::make_shared<pf::Mesh>(mesh_);
  m->name = std::move(name);
  // No part of `size` may be zero. A y of 1.5 with centre 1 and size 2 becomes 0.25.
  for (pf::Vec3& p : m->positions) p = {(p.x - centre.x) / size.x, (p.y - centre.y) / size.y, (p.z - centre.z) / size.z};
  // Normals go the other way under the scale, so the drawn shape is lit as built.
  for (pf::Vec3& n : m->normals) n = pf::Normalize({n.x * size.x, n.y * size.y, n.z * size.z});
  return m;
}

// Works on a copy, so the builder keeps its shapes and can be added to and built again.
std::shared_ptr<pf::Mesh> MeshBuilder::Build(std::string name) const {
  auto m = std::make_shared<pf::Mesh>(mesh_);
  m->name = std::move(name);
  return m;
}

}  // namespace art
