// Physics: trigger contacts, bounds, bodies with impulses and gravity, fixed steps.
#include <gtest/gtest.h>

#include "harness.h"
#include "platform/physics.h"

using pftest::Journal;
using pftest::Probe;
using pftest::Step;

namespace {

// Counts the step hooks it receives, so that FixedStepsFollowGameTime can hold them against the
// number of steps the physics says it ran.
class StepCounter : public pf::Component {
  PF_COMPONENT(StepCounter)
 public:
  int steps = 0;
  void OnPhysicsStep() override { ++steps; }
};

// Zone is a trigger box of size 2 at the origin, so it reaches from -1 to 1 on each axis; the
// distances in the tests build on that. The journal stands before the world because members are
// destroyed in reverse order, and the world's teardown runs destroy hooks that still write to it.
struct PhysicsTest : ::testing::Test {
  Journal j;
  pf::World w;
  Probe* zone = nullptr;
  void SetUp() override {
    pftest::LoadEmptyScene(w);
    zone = &pftest::AddProbe(w, j, "Zone");
    auto& box = zone->object().AddComponent<pf::BoxCollider>();
    box.size = {2, 2, 2};
    box.isTrigger = true;
  }
  // A body that flies along x at `speed`, starting at x.
  Probe& Ball(std::string name, float x, float speed) {
    Probe& p = pftest::AddProbe(w, j, std::move(name));
    p.transform().SetPosition({x, 0, 0});
    p.object().AddComponent<pf::SphereCollider>().radius = 0.5f;
    auto& rb = p.object().AddComponent<pf::Rigidbody>();
    rb.useGravity = false;
    rb.drag = 0;
    rb.velocity = {speed, 0, 0};
    return p;
  }
  // Half is added because the cast cuts off: a quotient that comes out just under 30 for 0.6 s
  // must still give 30 frames.
  void Run(double seconds) { Step(w, static_cast<int>(seconds / 0.02 + 0.5), 0.02); }
};

}  // namespace

// The sphere of radius 0.5 touches the zone at x = -1.5, after 0.7 s, and leaves it at 1.5, after
// 1.3 s. After 2 s it is near 5, well clear, so the way back makes a new entry.
TEST_F(PhysicsTest, TriggerEnterIsReportedOncePerEntryToBothSides) {
  Probe& ball = Ball("Ball", -5, 5);
  Run(2);
  EXPECT_GT(ball.transform().position().x, 4);
  EXPECT_EQ(zone->triggerEnters, 1);
  EXPECT_EQ(zone->triggerOthers, (std::vector<std::string>{"Ball"}));
  EXPECT_EQ(ball.triggerEnters, 1);
  EXPECT_EQ(ball.triggerOthers, (std::vector<std::string>{"Zone"}));
  ball.object().GetComponent<pf::Rigidbody>()->velocity = {-5, 0, 0};
  Run(2);
  EXPECT_EQ(zone->triggerEnters, 2) << "leaving and entering again is a new contact";
}

// Both colliders belong to one body yet count apart. The box's front starts at -6 + 2 + 0.25 =
// -3.75 and reaches the zone's face at -1 after 0.55 s; the sphere's front starts at -5.5 and
// needs 0.9 s.
TEST_F(PhysicsTest, EachEnteringColliderIsReported) {
  Probe& ball = Ball("Twin", -6, 5);
  auto& lead = ball.object().AddComponent<pf::BoxCollider>();
  lead.center = {2, 0, 0};
  lead.size = {0.5f, 0.5f, 0.5f};
  Run(0.6);  // the leading box is in, the sphere not yet
  EXPECT_EQ(zone->triggerEnters, 1);
  Run(0.4);  // now the sphere too
  EXPECT_EQ(zone->triggerEnters, 2);
  Run(1);
  EXPECT_EQ(zone->triggerEnters, 2);
}

TEST_F(PhysicsTest, NoContactWithoutABodyOrWhenInactive) {
  pf::Object& wall = w.CreateObject("Wall");
  wall.AddComponent<pf::BoxCollider>();  // static, no body, overlapping the zone
  Run(0.2);
  EXPECT_EQ(zone->triggerEnters, 0);
  w.Destroy(wall);
  // The ball rests at the zone's centre, so the contact can only come from switching it on, not
  // from movement.
  Probe& ball = Ball("Ball", 0, 0);
  ball.object().SetActive(false);
  Run(0.2);
  EXPECT_EQ(zone->triggerEnters, 0);
  ball.object().SetActive(true);
  Run(0.1);
  EXPECT_EQ(zone->triggerEnters, 1);
}

// With every body switched off the step looks at no collider at all; the
// contacts it had still end, so the body back in the zone is a new entry.
TEST_F(PhysicsTest, AContactEndsWhileTheOnlyBodyIsOffAndBeginsAgainWhenItIsBack) {
  Probe& ball = Ball("Ball", 0, 0);
  Run(0.1);
  EXPECT_EQ(zone->triggerEnters, 1);
  ball.object().SetActive(false);
  Run(0.1);
  ball.object().SetActive(true);
  Run(0.1);
  EXPECT_EQ(zone->triggerEnters, 2);
  EXPECT_EQ(ball.triggerEnters, 2);
}

TEST_F(PhysicsTest, TwoTriggersMeetingReportOncePerSide) {
  Probe& other = Ball("OtherZone", 0, 0);
  other.object().GetComponent<pf::SphereCollider>()->isTrigger = true;
  Run(0.5);
  EXPECT_EQ(zone->triggerEnters, 1);
  EXPECT_EQ(other.triggerEnters, 1);
}

// After 0.1 s the sphere's front is at -2, still outside; it would touch the zone at 0.3 s. The
// one collider left at the end is the zone's own box.
TEST_F(PhysicsTest, DestroyedColliderStopsTakingPart) {
  Probe& ball = Ball("Ball", -3, 5);
  Run(0.1);
  w.Destroy(ball.object());
  Run(1);
  EXPECT_EQ(zone->triggerEnters, 0);
  EXPECT_EQ(w.physics().colliders().size(), 1u);
}

TEST_F(PhysicsTest, ClosestPointOnBoundsClampsIntoTheBox) {
  auto* box = zone->object().GetComponent<pf::BoxCollider>();
  pf::Vec3 p = box->ClosestPointOnBounds({5, 0.5f, -3});
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 0.5f);
  EXPECT_FLOAT_EQ(p.z, -1);
  pf::Vec3 inside = box->ClosestPointOnBounds({0.2f, 0.3f, 0.4f});
  EXPECT_FLOAT_EQ(inside.x, 0.2f);
  zone->transform().SetPosition({10, 0, 0});
  // Scale 2 on x gives half sizes 2, 1, 1; the quarter turn about y then swaps x and z, so the
  // world bounds reach 1 along x and 2 along z.
  zone->transform().SetLocalScale({2, 1, 1});
  zone->transform().SetEulerAngles({0, 90, 0});
  pf::Bounds b = box->bounds();
  EXPECT_NEAR(b.center.x, 10, 1e-5);
  EXPECT_NEAR(b.extents.x, 1, 1e-5);
  EXPECT_NEAR(b.extents.z, 2, 1e-5);
  auto& sphere = zone->object().AddComponent<pf::SphereCollider>();
  sphere.radius = 1;
  EXPECT_NEAR(sphere.bounds().extents.y, 2, 1e-5) << "a sphere grows with the largest scale";
}

TEST_F(PhysicsTest, ImpulseForceAndVelocityChange) {
  pf::Object& o = w.CreateObject("Body");
  auto& rb = o.AddComponent<pf::Rigidbody>();
  rb.useGravity = false;
  rb.drag = 0;
  rb.mass = 2;
  // Mass divides the impulse, 4 / 2 = 2, but not the velocity change. The force adds 10 / 2 * 0.02
  // = 0.1 in a single step.
  rb.AddForce({4, 0, 0}, pf::Rigidbody::ForceMode::Impulse);
  EXPECT_FLOAT_EQ(rb.velocity.x, 2);
  rb.AddForce({0, 3, 0}, pf::Rigidbody::ForceMode::VelocityChange);
  EXPECT_FLOAT_EQ(rb.velocity.y, 3);
  rb.AddForce({0, 0, 10});  // a force acts over the next step
  EXPECT_FLOAT_EQ(rb.velocity.z, 0);
  Run(0.02);
  EXPECT_NEAR(rb.velocity.z, 0.1f, 1e-5);
  EXPECT_NEAR(o.transform().position().x, 0.04f, 1e-5);
  Run(0.02);
  EXPECT_NEAR(rb.velocity.z, 0.1f, 1e-5) << "the force was used up";
}

TEST_F(PhysicsTest, GravityAcceleratesFreeBodiesAndAFloorStopsThem) {
  pf::Object& o = w.CreateObject("Faller");
  o.transform().SetPosition({0, 20, 5});
  auto& rb = o.AddComponent<pf::Rigidbody>();
  rb.drag = 0;
  Run(1);
  EXPECT_NEAR(rb.velocity.y, -9.81f, 1e-3);
  // The tolerance covers the stepwise sum: 50 steps that each add speed before moving fall 5.003,
  // not 4.905.
  EXPECT_NEAR(o.transform().position().y, 20 - 4.905f, 0.15f);

  pf::Object& floor = w.CreateObject("Floor");
  // The floor's top is at -1 + 0.5 = -0.5, so a sphere of radius 0.5 comes to rest with its centre
  // at 0.
  floor.transform().SetPosition({0, -1, 20});
  floor.AddComponent<pf::BoxCollider>().size = {10, 1, 10};
  pf::Object& ball = w.CreateObject("Ball");
  ball.transform().SetPosition({0, 2, 20});
  ball.AddComponent<pf::SphereCollider>().radius = 0.5f;
  auto& brb = ball.AddComponent<pf::Rigidbody>();
  Run(2);
  EXPECT_NEAR(ball.transform().position().y, 0, 0.05f);
  EXPECT_NEAR(brb.velocity.y, 0, 0.5f);
}

TEST_F(PhysicsTest, KinematicBodiesAreNotMovedByPhysics) {
  pf::Object& o = w.CreateObject("Kinematic");
  auto& rb = o.AddComponent<pf::Rigidbody>();
  // Gravity is left on, so without this flag the body would fall about 5 in the second.
  rb.isKinematic = true;
  Run(1);
  EXPECT_FLOAT_EQ(o.transform().position().y, 0);
}

TEST_F(PhysicsTest, FixedStepsFollowGameTime) {
  auto& counter = w.CreateObject("Counter").AddComponent<StepCounter>();
  w.Frame(0.04);  // starts the counter; two steps
  int start = counter.steps;
  int physicsStart = w.physics().stepsRun();
  EXPECT_EQ(physicsStart, 2);
  Step(w, 20, 0.05);  // 1 s of 0.02 s steps
  EXPECT_EQ(counter.steps - start, 50);
  EXPECT_EQ(w.physics().stepsRun() - physicsStart, 50);
  w.time().timeScale = 0;
  Step(w, 20, 0.05);
  EXPECT_EQ(counter.steps - start, 50);
  w.time().timeScale = 1;
  // Ten seconds would need 500 steps; the checks allow at most 8 for the one frame.
  w.Frame(10);  // a long frame runs a bounded number of steps
  EXPECT_LE(counter.steps - start, 50 + 8);
  EXPECT_GT(counter.steps - start, 50);
}
