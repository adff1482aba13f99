// Transforms: parenting, world and local placement, Euler angles, LookAt.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

// Compares each axis with an absolute tolerance. Angles get no wrap-around, so 359.999 against 0
// fails although the rotations nearly match. A failure is reported at the lines in here, not at
// the caller's.
void ExpectNear(pf::Vec3 a, pf::Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol) << "x";
  EXPECT_NEAR(a.y, b.y, tol) << "y";
  EXPECT_NEAR(a.z, b.z, tol) << "z";
}

// GoogleTest builds a new fixture for each test, so every test starts with its own world and an
// empty scene, and root counts are not affected by other tests.
struct TransformTest : ::testing::Test {
  pf::World w;
  void SetUp() override { pftest::LoadEmptyScene(w); }
};

}  // namespace

TEST_F(TransformTest, ChildFollowsParentPositionRotationAndScale) {
  pf::Object& parent = w.CreateObject("Parent");
  parent.transform().SetPosition({1, 2, 3});
  parent.transform().SetEulerAngles({0, 90, 0});
  parent.transform().SetLocalScale({2, 2, 2});
  pf::Object& child = w.CreateObject("Child", &parent);
  child.transform().SetLocalPosition({1, 0, 0});
  // Yaw 90 turns +x to -z; the parent's scale doubles the offset.
  ExpectNear(child.transform().position(), {1, 2, 1});
  ExpectNear(parent.transform().TransformPoint({1, 0, 0}), {1, 2, 1});
  ExpectNear(parent.transform().InverseTransformPoint({1, 2, 1}), {1, 0, 0});
  child.transform().SetPosition({1, 2, 3});
  ExpectNear(child.transform().localPosition(), {0, 0, 0});
  // The world offset from the parent is (2, 0, 0). Yaw 90 turns local +z to world +x, and the
  // scale of 2 halves the distance, which gives (0, 0, 1).
  child.transform().SetPosition({3, 2, 3});
  ExpectNear(child.transform().localPosition(), {0, 0, 1});
}

TEST_F(TransformTest, GrandparentScaleReachesGrandchildren) {
  pf::Object& gp = w.CreateObject("Grandparent");
  gp.transform().SetLocalScale({2, 2, 2});
  pf::Object& p = w.CreateObject("Parent", &gp);
  p.transform().SetLocalPosition({1, 0, 0});
  pf::Object& c = w.CreateObject("Child", &p);
  c.transform().SetLocalPosition({1, 0, 0});
  ExpectNear(p.transform().position(), {2, 0, 0});
  // The parent sits at 1 * 2 = 2, and the child adds its own offset of 1, also doubled by the
  // grandparent's scale: 2 + 2 = 4.
  ExpectNear(c.transform().position(), {4, 0, 0});
  c.transform().SetPosition({6, 0, 0});
  // Setting a world position divides the inherited scale out again: (6 - 2) / 2 = 2.
  ExpectNear(c.transform().localPosition(), {2, 0, 0});
  ExpectNear(c.transform().InverseTransformPoint({6, 2, 0}), {0, 1, 0});
}

TEST_F(TransformTest, WorldRotationComposesAndSetsBack) {
  pf::Object& parent = w.CreateObject("Parent");
  parent.transform().SetEulerAngles({0, 90, 0});
  pf::Object& child = w.CreateObject("Child", &parent);
  child.transform().SetLocalEulerAngles({0, 45, 0});
  ExpectNear(child.transform().eulerAngles(), {0, 135, 0}, 1e-3f);
  child.transform().SetEulerAngles({0, 0, 0});
  // Cancelling the parent's yaw of 90 takes a local yaw of -90, which is read back as 270.
  ExpectNear(child.transform().localEulerAngles(), {0, 270, 0}, 1e-3f);
  ExpectNear(child.transform().forward(), {0, 0, 1});
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPlacementOrTheLocalOne) {
  pf::Object& a = w.CreateObject("A");
  a.transform().SetPosition({10, 0, 0});
  pf::Object& b = w.CreateObject("B");
  b.transform().SetPosition({0, 5, 0});
  // By default the world placement is kept, so the local position is recomputed: (0, 5, 0) - (10,
  // 0, 0) = (-10, 5, 0). The object also leaves the list of roots.
  b.SetParent(&a);
  EXPECT_EQ(b.parent(), &a);
  ExpectNear(b.transform().position(), {0, 5, 0});
  ExpectNear(b.transform().localPosition(), {-10, 5, 0});
  EXPECT_EQ(w.roots().size(), 1u);
  pf::Object& c = w.CreateObject("C");
  c.transform().SetLocalPosition({1, 1, 1});
  // With false the local position stays as it is and the object moves in the world instead, to
  // (10, 0, 0) + (1, 1, 1).
  c.transform().SetParent(&a.transform(), false);
  ExpectNear(c.transform().localPosition(), {1, 1, 1});
  ExpectNear(c.transform().position(), {11, 1, 1});
  EXPECT_EQ(c.transform().parent(), &a.transform());
  c.SetParent(nullptr);
  EXPECT_EQ(c.parent(), nullptr);
  ExpectNear(c.transform().position(), {11, 1, 1});
  EXPECT_EQ(a.children().size(), 1u);
  // A and C are roots now; B is still under A.
  EXPECT_EQ(w.roots().size(), 2u);
}

TEST_F(TransformTest, ReparentingUnderAnInactiveParentDeactivates) {
  pf::Object& off = w.CreateObject("Off");
  off.SetActive(false);
  pf::Object& o = w.CreateObject("O");
  o.SetParent(&off);
  EXPECT_FALSE(o.activeInHierarchy());
  // Leaving the inactive parent is enough to be active again, with no SetActive call: the parent's
  // state is inherited and does not overwrite the object's own.
  o.SetParent(nullptr);
  EXPECT_TRUE(o.activeInHierarchy());
}

TEST_F(TransformTest, EulerAnglesFollowTheEngineConvention) {
  // Yaw about y, pitch about x (positive looks down), roll about z.
  ExpectNear(pf::Quat::Euler(0, 90, 0) * pf::Vec3::Forward(), {1, 0, 0});
  ExpectNear(pf::Quat::Euler(90, 0, 0) * pf::Vec3::Forward(), {0, -1, 0});
  ExpectNear(pf::Quat::Euler(0, 0, 90) * pf::Vec3::Right(), {0, 1, 0});
  const pf::Vec3 cases[] = {{30, 45, 60}, {10, 200, 350}, {80, 10, 20}, {0, 0, 0}, {300, 90, 0}, {45, 0, 170}};
  for (pf::Vec3 e : cases) {
    pf::Quat q = pf::Quat::Euler(e);
    pf::Vec3 back = q.EulerAngles();
    // Different angle triples can describe the same rotation, as with a pitch past 90 degrees, so
    // the rotations are compared and not the numbers.
    EXPECT_LT(pf::AngleBetween(pf::Quat::Euler(back), q), 0.05f) << e.x << " " << e.y << " " << e.z;
    EXPECT_GE(back.x, 0);
    EXPECT_LT(back.x, 360);
  }
  // With the pitch below 90 the same triple comes back; negative angles return wrapped, -10 as 350
  // and -20 as 340.
  ExpectNear(pf::Quat::Euler(30, 45, 60).EulerAngles(), {30, 45, 60}, 1e-2f);
  ExpectNear(pf::Quat::Euler(-10, -20, 0).EulerAngles(), {350, 340, 0}, 1e-2f);
}

TEST_F(TransformTest, LookAtTurnsForwardToTheTargetWithUpKeptUp) {
  pf::Object& o = w.CreateObject("Eye");
  o.transform().SetPosition({1, 1, 1});
  o.transform().LookAt({4, 1, 5});
  // The direction is (3, 0, 4) with length 5, hence (0.6, 0, 0.8).
  ExpectNear(o.transform().forward(), {0.6f, 0, 0.8f});
  ExpectNear(o.transform().up(), {0, 1, 0});
  // The direction is nearly parallel to the up axis, where a sideways axis is hard to derive;
  // forward must still come out right.
  o.transform().LookAt({1, 11, 1 + 1e-3f});  // almost straight up
  EXPECT_NEAR(o.transform().forward().y, 1, 1e-3);
  o.transform().LookAt({1, 1, 1});  // its own position: no change
  EXPECT_NEAR(o.transform().forward().y, 1, 1e-3);
  o.transform().LookAt({1, 1, -5});
  ExpectNear(o.transform().forward(), {0, 0, -1});
  // Facing -z with up kept up puts right at -x; a roll left over from the steep look would show
  // here.
  ExpectNear(o.transform().right(), {-1, 0, 0});
}

TEST_F(TransformTest, TranslateAndRotate) {
  pf::Object& o = w.CreateObject("O");
  o.transform().Translate({1, 2, 3});
  // Both moves come before any rotation, so the test does not tell local axes from world axes.
  o.transform().Translate({1, 0, 0});
  ExpectNear(o.transform().position(), {2, 2, 3});
  o.transform().Rotate({0, 45, 0});
  o.transform().Rotate({0, 45, 0});
  ExpectNear(o.transform().forward(), {1, 0, 0});
}

TEST_F(TransformTest, AnObjectCannotBePutUnderItsOwnDescendant) {
  pftest::TraceLog log(w);
  pf::Object& a = w.CreateObject("A");
  pf::Object& b = w.CreateObject("B", &a);
  pf::Object& c = w.CreateObject("C", &b);
  // This would close a loop A, B, C, A that no root leads to. The call is refused with one log
  // line, and the existing chain stays untouched.
  a.SetParent(&c);
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(c.parent(), &b);
  EXPECT_EQ(log.LogCount("own descendant"), 1);
  // An object counts as its own descendant here, so it cannot become its own parent either.
  a.SetParent(&a);
  EXPECT_EQ(a.parent(), nullptr);
}
