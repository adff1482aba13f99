// The scene's export to glTF: read back by tinygltf's own loader, it holds what the exporter
// saw of the scene, and keeps the rules a reader relies on (lengths, bounds, indices).
#ifdef DIALBRAWL_HAS_GLTF
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <tiny_gltf.h>

#include "platform/render.h"
#include "platform/world.h"
#include "render/gltf_export.h"
#include "scenes/scenes.h"

namespace {

// Builds a world, exports it to a .glb in a temporary folder, loads that file back and compares
// the result with what the world held. In the arena test three tallies have to agree: a walk over
// the world's components, the counts the exporter reports, and the contents of the loaded model. A
// hand-made scene then pins exact values, and an unwritable path covers failure. Loading comes
// before the structural check, which follows accessor to view to buffer and reads raw vertex and
// index data.
std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TEST_TMPDIR");
  return (dir ? std::string(dir) : std::filesystem::temp_directory_path().string() + "/") + name;
}

// Uses EXPECT and returns the result because gtest's ASSERT macros need a void function; callers
// assert on the returned value, so they stop before reading an unfilled model.
bool Load(const std::string& path, tinygltf::Model& model) {
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  bool ok = loader.LoadBinaryFromFile(&model, &error, &warning, path);
  EXPECT_TRUE(ok) << error << warning;
  return ok;
}

size_t ComponentBytes(int type) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return 4;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    default: return 1;
  }
}

// Adds two offsets, the view's from the start of the buffer and the accessor's from the start of
// the view. The pointer borrows the model's own bytes, so it lasts only while the model does.
// Callers step through it as tightly packed values.
const uint8_t* AccessorData(const tinygltf::Model& m, const tinygltf::Accessor& a) {
  const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
  return m.buffers[static_cast<size_t>(v.buffer)].data.data() + v.byteOffset + a.byteOffset;
}

// The rules a reader trusts without checking: every view inside its buffer, every accessor
// inside its view, POSITION's bounds true to its data, and every index naming a vertex.
void ExpectWellFormed(const tinygltf::Model& m) {
  // A failed ASSERT here leaves only this helper; the calling test carries on to its next line.
  ASSERT_EQ(m.buffers.size(), 1u);
  for (const tinygltf::BufferView& v : m.bufferViews) {
    ASSERT_GE(v.buffer, 0);
    EXPECT_LE(v.byteOffset + v.byteLength, m.buffers[static_cast<size_t>(v.buffer)].data.size());
  }
  for (const tinygltf::Accessor& a : m.accessors) {
    // An accessor may legally have no view, given as -1; stopping here keeps that from being cast
    // to a huge index on the next line.
    ASSERT_GE(a.bufferView, 0);
    const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
    // Size with no gaps between elements: 100 float VEC3 positions need 100 * 4 * 3 = 1200 bytes.
    const size_t bytes = a.count * ComponentBytes(a.componentType) * static_cast<size_t>(tinygltf::GetNumComponentsInType(a.type));
    EXPECT_LE(a.byteOffset + bytes, v.byteLength);
    // glTF requires each accessor to start on a multiple of its component size, and the casts to
    // float and uint32_t below depend on it too.
    EXPECT_EQ((v.byteOffset + a.byteOffset) % ComponentBytes(a.componentType), 0u);
  }
  for (const tinygltf::Mesh& mesh : m.meshes)
    for (const tinygltf::Primitive& p : mesh.primitives) {
      const tinygltf::Accessor& pos = m.accessors[static_cast<size_t>(p.attributes.at("POSITION"))];
      ASSERT_EQ(pos.type, TINYGLTF_TYPE_VEC3);
      ASSERT_EQ(pos.minValues.size(), 3u);
      ASSERT_EQ(pos.maxValues.size(), 3u);
      const auto* xyz = reinterpret_cast<const float*>(AccessorData(m, pos));
      // Kept as doubles because tinygltf stores bounds that way; widening a float is exact, so the
      // bounds can be compared with no tolerance.
      double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
      // Walks the flat list of floats, i % 3 choosing the axis: i = 4 is the y of the second
      // vertex.
      for (size_t i = 0; i < pos.count * 3; ++i) {
        lo[i % 3] = std::min(lo[i % 3], static_cast<double>(xyz[i]));
        hi[i % 3] = std::max(hi[i % 3], static_cast<double>(xyz[i]));
      }
      for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(pos.minValues[k], lo[k]) << mesh.name;
        EXPECT_EQ(pos.maxValues[k], hi[k]) << mesh.name;
      }
      for (const auto& [name, index] : p.attributes) {
        EXPECT_EQ(m.accessors[static_cast<size_t>(index)].count, pos.count) << mesh.name << " " << name;
      }
      const tinygltf::Accessor& ind = m.accessors[static_cast<size_t>(p.indices)];
      // An ASSERT, since the cast below would misread indices of any other width.
      ASSERT_EQ(ind.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
      EXPECT_EQ(ind.count % 3, 0u);
      const auto* idx = reinterpret_cast<const uint32_t*>(AccessorData(m, ind));
      for (size_t i = 0; i < ind.count; ++i) {
        EXPECT_LT(idx[i], pos.count) << mesh.name;
      }
    }
  for (const tinygltf::Image& image : m.images) {
    EXPECT_EQ(image.mimeType, "image/png");
    EXPECT_EQ(image.width, 256);
  }
}

size_t Triangles(const tinygltf::Model& m) {
  size_t n = 0;
  for (const tinygltf::Mesh& mesh : m.meshes)
    for (const tinygltf::Primitive& p : mesh.primitives) n += m.accessors[static_cast<size_t>(p.indices)].count / 3;
  return n;
}

}  // namespace

TEST(GltfExport, TheArenaReadsBackWithTheScenesMeshesTrianglesTexturesAndCamera) {
  pf::World world(7);
  scenes::Register(world, {});
  world.render().posesDrawn = true;
  world.LoadSceneNow(0);
  for (int i = 0; i < 120; ++i) world.Frame(1.0 / 60);

  // The scene's own count of what is drawn: every enabled renderer with a mesh and a material
  // on an active object outside the templates.
  size_t renderers = 0, triangles = 0;
  std::set<const pf::Texture*> textures;
  for (pf::Component* c : world.components()) {
    if (!c->isActiveAndEnabled() || c->object().isTemplate()) continue;
    const pf::Mesh* mesh = nullptr;
    const pf::Material* material = nullptr;
    if (auto* mr = dynamic_cast<pf::MeshRenderer*>(c)) mesh = mr->mesh.get(), material = mr->material.get();
    else if (auto* sk = dynamic_cast<pf::SkinnedMeshRenderer*>(c)) mesh = sk->sharedMesh.get(), material = sk->material.get();
    if (!mesh || !material || mesh->positions.empty()) continue;
    // Counted per renderer, not per distinct mesh: a mesh placed twice counts twice, as it does in
    // the export.
    ++renderers;
    triangles += mesh->indices.size() / 3;
    // A set of pointers, so a texture shared by several materials counts once.
    if (material->mainTexture) textures.insert(material->mainTexture.get());
  }
  // Keeps the equalities below from passing on an empty scene, where zero would match zero.
  ASSERT_GT(renderers, 100u);

  const std::string path = TempPath("arena.glb");
  render::GltfCounts counts;
  std::string error;
  ASSERT_TRUE(render::ExportGltf(world, path, counts, error)) << error;
  EXPECT_EQ(counts.meshes, renderers);
  EXPECT_EQ(counts.triangles, triangles);
  EXPECT_EQ(counts.textures, textures.size());
  EXPECT_TRUE(counts.camera);

  tinygltf::Model m;
  ASSERT_TRUE(Load(path, m));
  EXPECT_EQ(m.meshes.size(), counts.meshes);
  EXPECT_EQ(Triangles(m), counts.triangles);
  EXPECT_EQ(m.textures.size(), counts.textures);
  EXPECT_EQ(m.images.size(), counts.textures);
  ASSERT_EQ(m.cameras.size(), 1u);
  EXPECT_GT(m.cameras[0].perspective.yfov, 0);
  // One root node for each exported renderer, and one more for the camera.
  EXPECT_EQ(m.scenes[static_cast<size_t>(m.defaultScene)].nodes.size(), counts.meshes + 1);
  ExpectWellFormed(m);
  std::filesystem::remove(path);
}

TEST(GltfExport, ASurfaceKeepsOnlyWholeTrianglesAndItsUnlitGlow) {
  pf::World world(1);
  // The scene's builder is empty, so the export can hold only what this test creates.
  world.AddScene({"Test", [](pf::World&) {}});
  world.LoadSceneNow(0);
  auto mesh = std::make_shared<pf::Mesh>();
  mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The second triangle names a vertex the mesh lacks: the renderer drops it, so does the file.
  mesh->indices = {0, 1, 2, 0, 2, 9};
  auto material = std::make_shared<pf::Material>();
  material->unlit = true;
  material->emission = {1, 0.5f, 0, 1};
  material->mainTexture = std::make_shared<pf::Texture>();
  material->mainTexture->pattern = pf::Texture::Pattern::Checker;
  pf::Object& o = world.CreateObject("Glow");
  o.transform().SetLocalPosition({2, 0, 5});
  auto& r = o.AddComponent<pf::MeshRenderer>();
  r.mesh = mesh;
  r.material = material;
  // A second placing of the same mesh and material shares the material and the texture.
  pf::Object& again = world.CreateObject("Again");
  auto& r2 = again.AddComponent<pf::MeshRenderer>();
  r2.mesh = mesh;
  r2.material = material;
  world.CreateObject("Hidden").SetActive(false);

  const std::string path = TempPath("glow.glb");
  render::GltfCounts counts;
  std::string error;
  ASSERT_TRUE(render::ExportGltf(world, path, counts, error)) << error;
  EXPECT_EQ(counts.meshes, 2u);
  // Two placings of one surviving triangle each; with index 9 kept the total would be 4.
  EXPECT_EQ(counts.triangles, 2u);
  EXPECT_EQ(counts.textures, 1u);
  EXPECT_FALSE(counts.camera);
  tinygltf::Model m;
  ASSERT_TRUE(Load(path, m));
  ExpectWellFormed(m);
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_TRUE(m.materials[0].extensions.contains("KHR_materials_unlit"));
  // Emission's alpha is dropped, as glTF's factor has three parts. The values 1, 0.5 and 0 are
  // exact in binary, so plain equality works.
  EXPECT_EQ(m.materials[0].emissiveFactor, (std::vector<double>{1, 0.5, 0}));
  EXPECT_EQ(m.materials[0].pbrMetallicRoughness.baseColorTexture.index, 0);
  // Our z forward is glTF's z back.
  ASSERT_EQ(m.nodes[0].matrix.size(), 16u);
  // glTF matrices are stored by column, so elements 12 to 14 hold the translation and 14 is z: the
  // object placed at z = 5 comes out at -5.
  EXPECT_EQ(m.nodes[0].matrix[14], -5);
  std::filesystem::remove(path);
}

TEST(GltfExport, AFileThatCannotBeWrittenIsSaidAndLeavesNothing) {
  pf::World world(1);
  world.AddScene({"Test", [](pf::World&) {}});
  world.LoadSceneNow(0);
  // The folder is never created, so the file cannot be opened for writing.
  const std::string path = TempPath("no-such-folder/arena.glb");
  render::GltfCounts counts;
  std::string error;
  EXPECT_FALSE(render::ExportGltf(world, path, counts, error));
  // The message has to name the path, so whoever reads it knows which file failed.
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}
#endif
