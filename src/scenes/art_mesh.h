// Building meshes from primitives with vertex colours: shared by the bodies,
// the arena and the props. Internal to the art files.
#pragma once

#include <memory>

#include "platform/render.h"

namespace art {

class MeshBuilder {
 public:
  // A coarse builder makes rounder shapes from fewer facets: for what is only seen from afar.
  explicit MeshBuilder(bool coarse = false) : coarse_(coarse) {}
  // Primitives are placed by a centre, a half size (radii) and a rotation.
  void Box(pf::Vec3 centre, pf::Vec3 half, pf::Color c, pf::Quat rot = {});
  // Slices and stacks left at 0 are chosen by the sphere's size.
  void Sphere(pf::Vec3 centre, pf::Vec3 radii, pf::Color c, pf::Quat rot = {}, int slices = 0, int stacks = 0);
  // A tube from a to b; radius ra at a, rb at b; capped ends, rounded with `round`.
  void Tube(pf::Vec3 a, pf::Vec3 b, float ra, float rb, pf::Color c, int slices = 8, bool round = true);
  void Cone(pf::Vec3 base, pf::Vec3 tip, float r, pf::Color c, int slices = 8);
  // A flat square facing up, cut into n x n quads: lit per vertex, a wide floor needs the corners.
  void Grid(pf::Vec3 centre, float half, int n, pf::Color c);

  bool empty() const { return mesh_.positions.empty(); }
  // Bounds of what was added.
  void Bounds(pf::Vec3& lo, pf::Vec3& hi) const;
  // The mesh with positions mapped by (p - centre) / size: drawn at that scale it is what was built.
  std::shared_ptr<pf::Mesh> Normalized(std::string name, pf::Vec3 centre, pf::Vec3 size) const;
  std::shared_ptr<pf::Mesh> Build(std::string name) const;

 private:
  // Every primitive turns its triangles the same way around their outward normals, so the
  // renderer can skip the faces turned away from the camera.
  void Triangle(uint32_t a, uint32_t b, uint32_t c) { mesh_.indices.insert(mesh_.indices.end(), {a, b, c}); }
  uint32_t Vertex(pf::Vec3 p, pf::Vec3 n, pf::Color c);
  // The first `rows` of a sphere's `stacks`, from its +y pole (all of them: the whole sphere).
  void Dome(pf::Vec3 centre, pf::Vec3 radii, pf::Color c, pf::Quat rot, int slices, int stacks, int rows);
  pf::Mesh mesh_;
  bool coarse_ = false;
};

}  // namespace art
