// The ragdoll swap: the pose copied by name onto the ragdoll, the objects
// swapped, every part thrown, and the match camera following the ragdoll.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fighters/ai.h"
#include "fighters/ragdoll_manager.h"
#include "platform/physics.h"
#include "platform/world.h"
#include "presentation/camera_controller.h"
#include "support/game_harness.h"

using Korvane::RagdollManager;

namespace {

// The comparison is strict, so a distance of exactly eps fails. The default suits values copied or
// set directly; the arena test passes a looser 1e-3 because its positions have gone through a
// stretch of simulated physics.
bool Near(pf::Vec3 a, pf::Vec3 b, float eps = 1e-4f) { return pf::Distance(a, b) < eps; }
// Expects unit quaternions. q and -q describe the same rotation, so the absolute value of the dot
// product is tested. The dot is the cosine of half the angle between them, so the limit of 1 -
// 1e-6 lets through about 0.16 degrees.
bool Near(pf::Quat a, pf::Quat b) {
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  return std::fabs(dot) > 1 - 1e-6f;
}

// A world with an empty scene to build small hierarchies in.
struct SmallScene : ::testing::Test {
  pf::World w;
  // LoadSceneNow takes effect at once, so a test body can create its objects without running a
  // frame first.
  void SetUp() override {
    w.AddScene({"Empty", [](pf::World&) {}});
    w.LoadSceneNow(0);
  }
  // The position and angles are applied after parenting and are local, so the same numbers give a
  // different world pose under a different parent.
  pf::Object& Make(const char* name, pf::Object* parent, pf::Vec3 at = {}, pf::Vec3 euler = {}) {
    pf::Object& o = w.CreateObject(name, parent);
    o.transform().SetLocalPosition(at);
    o.transform().SetLocalEulerAngles(euler);
    return o;
  }
};

}  // namespace

// The two roots are passed in directly and have different names, so matching starts with their
// children. Each copied bone has a non-zero position and rotation while its part starts at zero,
// so a pose that was not copied cannot pass by accident.
TEST_F(SmallScene, PoseIsCopiedByNameAndDepthSkippingWhatHasNoCounterpart) {
  pf::Object& body = Make("Body", nullptr);
  pf::Object& hips = Make("Hips", &body, {0, 1, 0}, {10, 0, 0});
  pf::Object& spine = Make("Spine", &hips, {0, 0.2f, 0}, {0, 20, 0});
  pf::Object& head = Make("Head", &spine, {0, 0.5f, 0.1f}, {0, 0, 30});
  pf::Object& leg = Make("Leg", &hips, {0.2f, -0.4f, 0}, {-45, 0, 0});
  leg.SetActive(false);
  // A whole branch without a counterpart: neither Tail nor its child may appear under the ragdoll.
  pf::Object& tail = Make("Tail", &body, {0, 0, -1});
  Make("TailTip", &tail, {0, 0, -0.5f});
  spine.transform().SetLocalScale({2, 2, 2});

  pf::Object& rag = Make("Ragdoll", nullptr);
  pf::Object& rHips = Make("Hips", &rag);
  pf::Object& rSpine = Make("Spine", &rHips);
  // The twin starts with a pose of its own, so a copy that also reached the second Spine would
  // show.
  pf::Object& rSpineTwin = Make("Spine", &rHips, {5, 5, 5}, {0, 90, 0});
  pf::Object& rHead = Make("Head", &rSpine);
  pf::Object& rLeg = Make("Leg", &rHips);
  pf::Object& rExtra = Make("Extra", &rag, {7, 7, 7});
  pf::Object& rDeep = Make("Head", &rag, {3, 3, 3});  // a Head one level too high is not Spine's Head

  RagdollManager::MatchChildrenTransform(body.transform(), rag.transform());

  struct Case {
    const char* what;
    pf::Object* part;
    pf::Object* bone;
  } copied[] = {{"Hips", &rHips, &hips}, {"Spine", &rSpine, &spine}, {"Head", &rHead, &head}, {"Leg", &rLeg, &leg}};
  // Local values are compared, so a wrong parent would not also fail its correctly copied
  // children.
  for (const Case& c : copied) {
    EXPECT_TRUE(Near(c.part->transform().localPosition(), c.bone->transform().localPosition())) << c.what;
    EXPECT_TRUE(Near(c.part->transform().localRotation(), c.bone->transform().localRotation())) << c.what;
  }
  EXPECT_EQ(rSpine.transform().localScale(), pf::Vec3::One()) << "scale is not copied";
  EXPECT_FALSE(rLeg.activeSelf()) << "an inactive bone leaves its part inactive";
  EXPECT_TRUE(rHips.activeSelf() && rSpine.activeSelf() && rHead.activeSelf());

  // Only the first of two same-named siblings takes the pose; parts without a bone keep theirs.
  EXPECT_TRUE(Near(rSpineTwin.transform().localPosition(), {5, 5, 5}));
  EXPECT_TRUE(Near(rSpineTwin.transform().localRotation(), pf::Quat::Euler(0, 90, 0)));
  EXPECT_TRUE(Near(rExtra.transform().localPosition(), {7, 7, 7}));
  EXPECT_TRUE(Near(rDeep.transform().localPosition(), {3, 3, 3}));
  // The three are Hips, Extra and the misplaced Head; a Tail made during the copy would be a
  // fourth.
  EXPECT_EQ(rag.children().size(), 3u) << "bones without a part are skipped, not made";
}

// The fighter is moved and turned while the ragdoll stands at the origin, so copying local poses
// alone would leave the ragdoll in the wrong place.
TEST_F(SmallScene, SwapStandsTheRagdollInTheLastPoseAndThrowsEveryActivePart) {
  pf::Object& fighter = Make("Fighter", nullptr, {2, 0, 3}, {0, 90, 0});
  pf::Object& body = Make("Body", &fighter);
  pf::Object& hips = Make("Hips", &body, {0, 1, 0}, {0, 0, 15});
  Make("Arm", &hips, {0.4f, 0.3f, 0}, {0, 0, 60});
  Make("Leg", &hips, {0.2f, -0.5f, 0}).SetActive(false);

  pf::Object& rag = Make("Ragdoll", nullptr);
  auto& manager = rag.AddComponent<RagdollManager>();
  EXPECT_EQ(manager.hitForce, 100) << "content default";
  std::vector<pf::Rigidbody*> parts;
  pf::Object& rHips = Make("Hips", &rag);
  pf::Object& rArm = Make("Arm", &rHips);
  pf::Object& rLeg = Make("Leg", &rHips);
  // The order fixes the indices used below: 0 is Hips, 1 is Arm and 2 is Leg.
  for (pf::Object* p : {&rHips, &rArm, &rLeg}) {
    p->AddComponent<pf::BoxCollider>();
    parts.push_back(&p->AddComponent<pf::Rigidbody>());
  }
  parts[1]->mass = 4;  // an impulse, not a velocity: a heavier part moves slower
  rag.SetActive(false);
  w.Frame(1.0 / 60);

  // The velocities are read with no frame in between, so gravity and collisions cannot have
  // changed them yet.
  manager.SetRagdoll(fighter.transform(), {0, 0, 1});

  EXPECT_TRUE(rag.activeSelf());
  EXPECT_FALSE(fighter.activeSelf());
  EXPECT_TRUE(Near(rArm.transform().position(), body.FindChild("Hips/Arm")->transform().position()))
      << "the ragdoll stands where the body stood";
  EXPECT_TRUE(Near(rArm.transform().rotation(), body.FindChild("Hips/Arm")->transform().rotation()));
  EXPECT_TRUE(Near(parts[0]->velocity, {0, 0, 100}));
  // The impulse is hitForce times the direction, 100 along z, and the velocity is that divided by
  // mass: 100 / 4 = 25.
  EXPECT_TRUE(Near(parts[1]->velocity, {0, 0, 25}));
  // The Leg's part was active until the swap, so the pose copy has to switch it off before the
  // parts are thrown for it to keep zero velocity.
  EXPECT_FALSE(rLeg.activeSelf());
  EXPECT_TRUE(Near(parts[2]->velocity, {})) << "an inactive part is not thrown";
}

// The fighter has no children, so there is no Body to copy from. The swap must give up before it
// changes either object; otherwise the fighter could vanish with nothing in its place.
TEST_F(SmallScene, SwapWithoutABodyLeavesBothAsTheyAre) {
  pf::Object& fighter = Make("Fighter", nullptr);
  pf::Object& rag = Make("Ragdoll", nullptr);
  auto& manager = rag.AddComponent<RagdollManager>();
  rag.SetActive(false);
  manager.SetRagdoll(fighter.transform(), {0, 0, 1});
  EXPECT_TRUE(fighter.activeSelf());
  EXPECT_FALSE(rag.activeSelf());
}

// In the arena: the opponent's ragdoll takes over, the camera chases it, and its
// parts fly as one body until something stops them.
TEST(RagdollInArena, CameraFollowsAndPartsFlyTogether) {
  gametest::Game g("Main", gametest::Returning);
  g.Run(0.5);
  pf::Object* ragObject = g.Obj("AIRagdoll");
  ASSERT_NE(ragObject, nullptr);
  EXPECT_EQ(ragObject->parent(), nullptr) << "a ragdoll is a top-level object";
  EXPECT_FALSE(ragObject->activeSelf()) << "waits inactive until used";
  auto* manager = ragObject->GetComponent<RagdollManager>();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(manager->cameraFollow);
  ASSERT_NE(g.Obj("PlayerRagdoll"), nullptr);

  // Taken before the swap deactivates the fighter, and kept so that its active flag can be read at
  // the end.
  pf::Object& ai = g.world.FindObjectOfType<Korvane::AI>()->object();
  pf::Object* hips = ragObject->FindDescendant("Hips");
  pf::Object* head = ragObject->FindDescendant("Head");
  ASSERT_TRUE(hips && head && hips->GetComponent<pf::Rigidbody>() && head->GetComponent<pf::Rigidbody>());

  manager->SetRagdoll(ai.transform(), {1, 0.2f, 0});
  // Measured after the swap, because the swap moves the parts into the fighter's pose; values
  // taken earlier would describe the waiting ragdoll.
  pf::Vec3 gap = head->transform().position() - hips->transform().position();
  pf::Vec3 start = hips->transform().position();
  g.Run(0.3);

  auto* camera = g.world.FindObjectOfType<CameraController>();
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->IsFollow);
  EXPECT_EQ(camera->target.Get(), manager->cameraFollow.Get());
  EXPECT_GT(hips->transform().position().x, start.x + 4) << "thrown along the hit direction";
  // Parts with equal velocity keep their offset. If the parent's movement were added to the head's
  // own, the gap would grow by the distance the hips travel, which is more than 4 units here.
  EXPECT_TRUE(Near(head->transform().position() - hips->transform().position(), gap, 1e-3f))
      << "a limb moves by its own velocity, not its parent's as well";
  EXPECT_FALSE(ai.activeSelf());
}
