// Writes the scene as it stands to a glTF 2.0 binary (.glb): every surface the arena renderer
// would draw, with its world transform, material and pattern texture, and the camera it is
// seen through, so that another program can draw the same arena.
#pragma once

#include <cstddef>
#include <string>

namespace pf {
class World;
}

namespace render {

// What the export wrote: one glTF mesh a drawn surface.
struct GltfCounts {
  size_t meshes = 0, triangles = 0, textures = 0, materials = 0;
  bool camera = false;
};

// Writes `world` to `path` (replaced whole, or left as it was when the write fails). False with
// `error` when it cannot be written.
bool ExportGltf(const pf::World& world, const std::string& path, GltfCounts& counts, std::string& error);

}  // namespace render
