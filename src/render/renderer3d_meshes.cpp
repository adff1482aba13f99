// The arena renderer's meshes and textures on the GPU: made ahead (Prepare) or when first
// drawn, and let go of once what they were made from is gone.
#include <algorithm>
#include <cmath>

#include "platform/world.h"
#include "render/arena_mesh.h"
#include "render/renderer3d.h"

namespace render {

using arena::kTextureSize;
using arena::Winding;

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
  const pf::Vec3 n = arena::VertexNormal(mesh, i);
  const pf::Color c = arena::VertexColor(mesh, i);
  return {{p.x, p.y, p.z}, {n.x, n.y, n.z},
          {static_cast<uint8_t>(pf::Clamp01(c.r) * 255), static_cast<uint8_t>(pf::Clamp01(c.g) * 255),
           static_cast<uint8_t>(pf::Clamp01(c.b) * 255), static_cast<uint8_t>(pf::Clamp01(c.a) * 255)}};
}

Renderer3D::GpuMesh Renderer3D::BuildMesh(const std::shared_ptr<pf::Mesh>& mesh) {
  const size_t count = mesh->positions.size();
  // The mesh's own triangles, or a copy without those naming vertices it lacks.
  const bool valid = arena::OwnTrianglesValid(*mesh);
  std::vector<uint32_t> indices;
  if (!valid) indices = arena::RepairedTriangles(*mesh);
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
