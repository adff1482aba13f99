// The scene's export to glTF: the surfaces are found as the arena renderer finds them (its
// walk in renderer3d.cpp, Collect) and made as it makes them (arena_mesh.h), without GL. Our
// world is left-handed (z forward), glTF's right-handed: z is mirrored on the way out.
#include "render/gltf_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <map>
#include <sstream>
#include <vector>

#include <stb/stb_image_write.h>
#include <tiny_gltf.h>

#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "render/arena_mesh.h"
#include "render/gl_util.h"
#include "render/pixels.h"

namespace render {

namespace {

// M in glTF's space: S M S with S mirroring z.
std::vector<double> Mirrored(const Mat4& m) {
  std::vector<double> out(16);
  // The sign flips where exactly one of row and column is z; m[10] is mirrored twice and keeps its
  // sign. A translation of {1, 2, 3} becomes {1, 2, -3}. Both sides are column-major, so indices
  // carry over.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out[static_cast<size_t>(c * 4 + r)] = m.m[c * 4 + r] * ((c == 2) != (r == 2) ? -1.0 : 1.0);
  return out;
}

// glTF allows colour factors from 0 to 1 only, so brighter values are cut to 1.
double Unit(float v) { return static_cast<double>(pf::Clamp01(v)); }

// Gathers the whole scene in `model_`, whose parts refer to each other by index, and the raw data
// in `bytes_`. Walk and AddCamera fill them in; Write comes last and once, because it moves the
// bytes out.
class Writer {
 public:
  explicit Writer(GltfCounts& counts) : counts_(counts) {
    model_.asset.version = "2.0";
    model_.asset.generator = "dialbrawl --export-gltf";
    // Buffer 0 is the one AddView refers to. It stays empty until Write hands it `bytes_`.
    model_.buffers.emplace_back();
    model_.scenes.emplace_back();
    model_.defaultScene = 0;
    // Sampler 0, shared by the textures TextureFor makes.
    tinygltf::Sampler sampler;
    sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST;
    sampler.wrapS = sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
    model_.samplers.push_back(sampler);
  }

  // Templates are left out at the roots; from there on Collect decides by active state.
  void Walk(const pf::World& world) {
    for (pf::Object* root : world.roots())
      if (root && !root->isTemplate()) Collect(*root, Mat4::Identity());
  }

  void AddCamera(const pf::World& world) {
    // The one the window shows: the highest-depth active camera.
    const pf::Camera* camera = nullptr;
    for (pf::Component* c : world.components()) {
      auto* cam = dynamic_cast<pf::Camera*>(c);
      if (!cam || !cam->isActiveAndEnabled() || cam->object().isTemplate()) continue;
      // The comparison is strict, so of two cameras with equal depth the first in the world's list
      // wins.
      if (!camera || cam->depth > camera->depth) camera = cam;
    }
    if (!camera) return;
    tinygltf::Camera c;
    c.type = "perspective";
    c.name = camera->object().name();
    // glTF takes the vertical angle in radians: 60 degrees become about 1.047. The clamp keeps out
    // angles that no perspective can have.
    c.perspective.yfov = std::clamp(camera->fieldOfView, 1.0f, 170.0f) * pf::kDeg2Rad;
    c.perspective.znear = camera->nearClip;
    c.perspective.zfar = camera->farClip;
    model_.cameras.push_back(c);
    const pf::Transform& t = camera->transform();
    // glTF's cameras look down their -z, ours down +z: the mirror turns one into the other.
    tinygltf::Node node;
    node.name = c.name;
    // At most one camera is exported, so its index is 0.
    node.camera = 0;
    // The world position and rotation are used because the node has no parent in the file. Scale
    // is left out, as it should not stretch the view.
    node.matrix = Mirrored(Mat4::TRS(t.position(), t.rotation(), pf::Vec3::One()));
    AddNode(std::move(node));
    counts_.camera = true;
  }

  bool Write(const std::string& path, std::string& error) {
    // `bytes_` is given up here, so nothing may be added after this.
    model_.buffers[0].data = std::move(bytes_);
    // A glTF file has to name the extensions it uses; MaterialFor sets the name at the first unlit
    // material.
    if (!unlitUsed_.empty()) model_.extensionsUsed.push_back(unlitUsed_);
    // Made whole in memory first: a file cut short by a full disk is never left as the export.
    std::ostringstream glb;
    tinygltf::TinyGLTF gltf;
    // The flags ask for no pretty-printing and for the binary GLB form, with the JSON and the
    // buffer in one file.
    if (!gltf.WriteGltfSceneToStream(&model_, glb, false, true)) {
      error = "cannot make the glTF file";
      return false;
    }
    const std::string bytes = std::move(glb).str();
    const std::string part = path + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) {
      error = "cannot write the glTF file to " + path + ": " + std::strerror(errno);
      return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, since buffered bytes may fail to reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    // The rename runs only after a full write. On a failure the partial file is removed and an
    // earlier export at `path` stays as it was.
    if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
      error = "cannot write the glTF file to " + path + ": " + std::strerror(errno);
      std::remove(part.c_str());
      return false;
    }
    return true;
  }

 private:
  // Goes down the tree with the parent's world matrix. An object that is inactive, destroyed or
  // part of the UI ends the walk there, so its children are left out as well.
  void Collect(const pf::Object& o, const Mat4& parent) {
    if (!o.activeSelf() || o.destroyed()) return;
    if (o.GetComponent<pf::UIRect>()) return;  // the canvas is the UI renderer's
    const pf::Transform& t = o.transform();
    const Mat4 model = parent * Mat4::TRS(t.localPosition(), t.localRotation(), t.localScale());
    for (const auto& c : o.components()) {
      // A disabled component drops out alone: the object's other surfaces and its children are
      // still exported.
      if (!c->enabled()) continue;
      const pf::Mesh* mesh = nullptr;
      const pf::Material* material = nullptr;
      if (auto* mr = dynamic_cast<const pf::MeshRenderer*>(c.get())) {
        mesh = mr->mesh.get(), material = mr->material.get();
      } else if (auto* sk = dynamic_cast<const pf::SkinnedMeshRenderer*>(c.get())) {
        // As the renderer draws it: the rest shape, placed by the pose of the bones above it.
        mesh = sk->sharedMesh.get(), material = sk->material.get();
      }
      if (mesh && material && !mesh->positions.empty()) AddSurface(o, *mesh, *material, model);
    }
    for (const pf::Object* child : o.children()) Collect(*child, model);
  }

  // Makes one mesh and one node for each surface. Vertices stay in object space with z mirrored,
  // and the node's matrix is mirrored to match: with S the mirror and M the model matrix, (S M
  // S)(S p) = S(M p), the mirrored world position.
  void AddSurface(const pf::Object& o, const pf::Mesh& mesh, const pf::Material& material, const Mat4& model) {
    std::vector<uint32_t> triangles = arena::OwnTrianglesValid(mesh) ? mesh.indices : arena::RepairedTriangles(mesh);
    // Leaves before anything is added to the model, so no empty accessor or unused material gets
    // into the file.
    if (triangles.empty()) return;
    // Taken from the mesh before it is mirrored. Above zero the triangles are turned round further
    // down, and zero makes the material two-sided.
    const int winding = arena::Winding(mesh, triangles);
    const size_t n = mesh.positions.size();
    std::vector<float> positions(n * 3), normals(n * 3), colors(n * 4), uvs;
    // The limits start inside out, so the first vertex sets both of them.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    const bool textured = material.mainTexture != nullptr;
    if (textured) uvs.resize(n * 2);
    float nm[9];
    // Needed for the texture coordinates alone. The exported normals stay in object space, where
    // the viewer applies the node's matrix to them.
    model.NormalMatrix(nm);
    for (size_t i = 0; i < n; ++i) {
      const pf::Vec3 p = mesh.positions[i];
      const pf::Vec3 normal = pf::Normalize(arena::VertexNormal(mesh, i));
      const pf::Color c = arena::VertexColor(mesh, i);
      const float out[3] = {p.x, p.y, -p.z};
      for (int k = 0; k < 3; ++k) {
        positions[i * 3 + static_cast<size_t>(k)] = out[k];
        lo[k] = std::min(lo[k], out[k]);
        hi[k] = std::max(hi[k], out[k]);
      }
      normals[i * 3] = normal.x, normals[i * 3 + 1] = normal.y, normals[i * 3 + 2] = -normal.z;
      const float rgba[4] = {c.r, c.g, c.b, c.a};
      for (int k = 0; k < 4; ++k) colors[i * 4 + static_cast<size_t>(k)] = pf::Clamp01(rgba[k]);
      if (textured) {
        // World-space texture, as the lit shader maps it: the coordinates belong to this placing.
        const pf::Vec3 wn = pf::Normalize({nm[0] * normal.x + nm[3] * normal.y + nm[6] * normal.z,
                                           nm[1] * normal.x + nm[4] * normal.y + nm[7] * normal.z,
                                           nm[2] * normal.x + nm[5] * normal.y + nm[8] * normal.z});
        // Uses the position and normal in our own world, before the mirror, so the pattern falls
        // where the game shows it. For that reason two placings of one mesh cannot share their
        // coordinates.
        arena::TextureCoordinate(model.TransformPoint(p), wn, &uvs[i * 2]);
      }
    }
    // Front faces turn counter-clockwise around their normals in glTF; the mirror reversed ours.
    if (winding > 0)
      for (size_t i = 0; i + 2 < triangles.size(); i += 3) std::swap(triangles[i + 1], triangles[i + 2]);

    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    // The byte size counts four for each float, while `n` counts vertices: three vertices are 9
    // floats, 36 bytes and a count of 3.
    const int position = AddAccessor(positions.data(), positions.size() * 4, n, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                     TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    // glTF requires the bounds on POSITION, and they must be those of the mirrored values written.
    model_.accessors[static_cast<size_t>(position)].minValues = {lo[0], lo[1], lo[2]};
    model_.accessors[static_cast<size_t>(position)].maxValues = {hi[0], hi[1], hi[2]};
    primitive.attributes["POSITION"] = position;
    primitive.attributes["NORMAL"] = AddAccessor(normals.data(), normals.size() * 4, n, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                 TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    primitive.attributes["COLOR_0"] = AddAccessor(colors.data(), colors.size() * 4, n, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                  TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
    if (textured)
      primitive.attributes["TEXCOORD_0"] = AddAccessor(uvs.data(), uvs.size() * 4, n, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                       TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
    primitive.indices = AddAccessor(triangles.data(), triangles.size() * 4, triangles.size(),
                                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                                    TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    primitive.material = MaterialFor(material, winding == 0);

    tinygltf::Mesh m;
    m.name = mesh.name;
    m.primitives.push_back(std::move(primitive));
    model_.meshes.push_back(std::move(m));
    tinygltf::Node node;
    node.name = o.name();
    node.mesh = static_cast<int>(model_.meshes.size() - 1);
    node.matrix = Mirrored(model);
    AddNode(std::move(node));
    ++counts_.meshes;
    counts_.triangles += triangles.size() / 3;
  }

  // In glTF the two-sided flag belongs to the material, so it is part of the key: a material used
  // on both kinds of mesh is written, and counted, twice.
  int MaterialFor(const pf::Material& material, bool twoSided) {
    const auto key = std::make_pair(&material, twoSided);
    if (auto it = materials_.find(key); it != materials_.end()) return it->second;
    tinygltf::Material m;
    m.name = material.name;
    const pf::Color c = material.color;
    m.pbrMetallicRoughness.baseColorFactor = {Unit(c.r), Unit(c.g), Unit(c.b), Unit(c.a)};
    // glTF's default is fully metallic, so the zero has to be written out.
    m.pbrMetallicRoughness.metallicFactor = 0;
    m.pbrMetallicRoughness.roughnessFactor = 1;
    const pf::Color e = material.emission;
    // glTF's emission has no alpha, so ours is multiplied in as a strength: red 0.8 with alpha 0.5
    // gives 0.4.
    m.emissiveFactor = {Unit(e.r * e.a), Unit(e.g * e.a), Unit(e.b * e.a)};
    // Without this the mode stays glTF's default, opaque, which ignores alpha.
    if (c.a < 0.999f) m.alphaMode = "BLEND";
    m.doubleSided = twoSided;
    if (material.unlit) {
      unlitUsed_ = "KHR_materials_unlit";
      // The extension has no settings of its own; an empty object on the material is what marks it
      // as unlit.
      m.extensions[unlitUsed_] = tinygltf::Value(tinygltf::Value::Object());
    }
    if (material.mainTexture) m.pbrMetallicRoughness.baseColorTexture.index = TextureFor(*material.mainTexture);
    model_.materials.push_back(std::move(m));
    ++counts_.materials;
    return materials_[key] = static_cast<int>(model_.materials.size() - 1);
  }

  // A texture is drawn and encoded once and then found by its address, so materials that share it
  // share one image in the file.
  int TextureFor(const pf::Texture& texture) {
    if (auto it = textures_.find(&texture); it != textures_.end()) return it->second;
    const int size = arena::kTextureSize;
    const std::vector<uint8_t> pixels = PatternPixels(texture, size);
    std::vector<uint8_t> png;
    // stb may hand over the PNG in several pieces, so each call appends to `png`.
    stbi_write_png_to_func(
        [](void* out, void* data, int bytes) {
          auto* p = static_cast<uint8_t*>(data);
          static_cast<std::vector<uint8_t>*>(out)->insert(static_cast<std::vector<uint8_t>*>(out)->end(), p, p + bytes);
        },
        &png, size, size, 4, pixels.data(), size * 4);
    tinygltf::Image image;
    image.name = texture.name;
    image.mimeType = "image/png";
    // Target 0, as these bytes are an image and not vertex or index data.
    image.bufferView = AddView(png.data(), png.size(), 0);
    model_.images.push_back(std::move(image));
    tinygltf::Texture t;
    t.name = texture.name;
    t.sampler = 0;
    t.source = static_cast<int>(model_.images.size() - 1);
    model_.textures.push_back(std::move(t));
    ++counts_.textures;
    return textures_[&texture] = static_cast<int>(model_.textures.size() - 1);
  }

  // Copies the data, so the caller's arrays may go afterwards. The padding lies between views and
  // counts in neither length: after 10 bytes, two zeros follow and the next view starts at 12.
  int AddView(const void* data, size_t bytes, int target) {
    // Every view starts on four bytes, where its floats and indices may be read.
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = bytes_.size();
    v.byteLength = bytes;
    v.target = target;
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + bytes);
    model_.bufferViews.push_back(v);
    return static_cast<int>(model_.bufferViews.size() - 1);
  }

  // Gives each accessor a view of its own, tightly packed, so neither an offset nor a stride has
  // to be set.
  int AddAccessor(const void* data, size_t bytes, size_t count, int componentType, int type, int target) {
    tinygltf::Accessor a;
    a.bufferView = AddView(data, bytes, target);
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    model_.accessors.push_back(std::move(a));
    return static_cast<int>(model_.accessors.size() - 1);
  }

  // Each node goes straight under the scene, which is why callers pass world matrices. A mirrored
  // identity holds some negative zeros, but these compare equal to zero and it is still left out.
  void AddNode(tinygltf::Node node) {
    // The identity is glTF's default, left out.
    if (node.matrix == std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}) node.matrix.clear();
    model_.nodes.push_back(std::move(node));
    model_.scenes[0].nodes.push_back(static_cast<int>(model_.nodes.size() - 1));
  }

  // The caller's counts, filled in as parts are added; they must outlive the writer.
  GltfCounts& counts_;
  tinygltf::Model model_;
  std::vector<uint8_t> bytes_;
  // Keyed by address, which holds as long as the world is not changed during the export.
  std::map<std::pair<const pf::Material*, bool>, int> materials_;
  std::map<const pf::Texture*, int> textures_;
  std::string unlitUsed_;
};

}  // namespace

// The counts are reset first and filled before the file is written, so after a failed write they
// still tell what was gathered.
bool ExportGltf(const pf::World& world, const std::string& path, GltfCounts& counts, std::string& error) {
  counts = {};
  Writer writer(counts);
  writer.Walk(world);
  writer.AddCamera(world);
  return writer.Write(path, error);
}

}  // namespace render
