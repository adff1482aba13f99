// The primitives the procedural art is built from: the renderer drops the faces
// turned away from the camera, so every triangle must turn the same way round
// its outward normal, and none may be a zero-area sliver that costs work for nothing.
#include "scenes/art_mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct Case {
  std::string name;
  std::function<void(art::MeshBuilder&)> build;
};

class Primitive : public testing::TestWithParam<Case> {};

TEST_P(Primitive, EveryTriangleHasAreaAndFacesOutward) {
  art::MeshBuilder m;
  GetParam().build(m);
  auto mesh = m.Build("shape");
  ASSERT_FALSE(mesh->indices.empty());
  ASSERT_EQ(mesh->indices.size() % 3, 0u);
  for (size_t i = 0; i < mesh->indices.size(); i += 3) {
    const pf::Vec3 a = mesh->positions[mesh->indices[i]], b = mesh->positions[mesh->indices[i + 1]],
                   c = mesh->positions[mesh->indices[i + 2]];
    const pf::Vec3 face = pf::Cross(b - a, c - a);
    ASSERT_GT(pf::Length(face), 1e-9f) << "triangle " << i / 3 << " has no area";
    const pf::Vec3 n = mesh->normals[mesh->indices[i]] + mesh->normals[mesh->indices[i + 1]] + mesh->normals[mesh->indices[i + 2]];
    // The triangle's own normal (by its corner order) points out, with the vertex normals.
    EXPECT_GT(pf::Dot(face, n), 0) << "triangle " << i / 3 << " turns the other way";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Primitive,
    testing::Values(Case{"Box", [](art::MeshBuilder& m) { m.Box({0, 1, 0}, {0.5f, 0.2f, 0.3f}, pf::Color::White(), pf::Quat::Euler(10, 30, 0)); }},
                    Case{"SmallSphere", [](art::MeshBuilder& m) { m.Sphere({0, 0, 0}, {0.02f, 0.02f, 0.02f}, pf::Color::White()); }},
                    Case{"Head", [](art::MeshBuilder& m) { m.Sphere({0, 0, 0}, {0.12f, 0.14f, 0.13f}, pf::Color::White()); }},
                    Case{"CoarseSphere", [](art::MeshBuilder& m) { m.Sphere({1, 2, 3}, {0.15f, 0.17f, 0.15f}, pf::Color::White(), {}, 6, 3); }},
                    Case{"UpArm", [](art::MeshBuilder& m) { m.Tube({0, 0, 0}, {0, 0.3f, 0}, 0.06f, 0.05f, pf::Color::White()); }},
                    Case{"DownLeg", [](art::MeshBuilder& m) { m.Tube({0, 0, 0}, {0, -0.4f, 0}, 0.1f, 0.08f, pf::Color::White()); }},
                    Case{"SlantedLimb", [](art::MeshBuilder& m) { m.Tube({0.1f, 0, 0}, {0.3f, -0.2f, 0.1f}, 0.05f, 0.04f, pf::Color::White()); }},
                    Case{"OpenTube", [](art::MeshBuilder& m) { m.Tube({0, 0, 0}, {0, 0, 0.2f}, 0.03f, 0.03f, pf::Color::White(), 6, false); }},
                    Case{"Grid", [](art::MeshBuilder& m) { m.Grid({0, -1, 0}, 0.5f, 4, pf::Color::White()); }},
                    Case{"Cone", [](art::MeshBuilder& m) { m.Cone({0, 0, 0}, {0, 0.2f, 0.1f}, 0.05f, pf::Color::White()); }}),
    [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

TEST(Sphere, SmallOnesTakeFewerTriangles) {
  art::MeshBuilder eye, head;
  eye.Sphere({0, 0, 0}, {0.02f, 0.02f, 0.02f}, pf::Color::White());
  head.Sphere({0, 0, 0}, {0.13f, 0.14f, 0.13f}, pf::Color::White());
  EXPECT_LT(eye.Build("eye")->indices.size() * 2, head.Build("head")->indices.size());
}

}  // namespace
