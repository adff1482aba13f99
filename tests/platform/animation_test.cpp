// The animator: parameters, triggers, transitions, clip events, poses, root motion.
#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"
#include "platform/animation.h"

using pftest::Journal;
using pftest::Probe;
using pftest::Step;

namespace {

using Op = pf::Condition::Op;

// Each call builds a separate controller, so tests cannot affect one another through it.
// Transitions name states by their index in `states` and parameters by hashed name, so reordering
// the states means changing the transitions too.
std::shared_ptr<pf::AnimatorController> MakeController() {
  auto c = std::make_shared<pf::AnimatorController>();
  c->name = "Fighter";
  c->parameters = {{"Speed", pf::ParamType::Float},
                   {"Attack", pf::ParamType::Trigger},
                   {"Grounded", pf::ParamType::Bool},
                   {"Combo", pf::ParamType::Int}};
  auto idle = std::make_shared<pf::AnimationClip>();
  idle->name = "idle";
  idle->length = 1;
  idle->loop = true;
  pf::BoneTrack arm;
  arm.bone = "Arm";
  // The arm turns evenly from 0 to 90 degrees in one second, so the pose tests can expect 45
  // degrees after 0.5 s.
  arm.keys = {{0, {0, 0, 0}, {}}, {1, {0, 90, 0}, {}}};
  idle->tracks.push_back(arm);
  auto punch = std::make_shared<pf::AnimationClip>();
  punch->name = "punch";
  punch->length = 0.5f;
  // Event times are in clip seconds. Punch plays at speed 2, so the event at 0.25 comes 0.125 s of
  // game time after entry.
  punch->events = {{0, "Ping", {}}, {0.25f, "Add", {pf::Value(7)}}};
  auto run = std::make_shared<pf::AnimationClip>();
  run->name = "run";
  run->length = 1;
  run->loop = true;
  run->rootMotion = {0, 0, 2};
  // The last value is the playback speed. The order gives Idle index 0, Punch 1 and Run 2; index 0
  // is also the state the animator starts in.
  c->states = {{"Idle", idle, 1}, {"Punch", punch, 2}, {"Run", run, 1}};
  int speed = pf::Animator::StringToHash("Speed");
  int attack = pf::Animator::StringToHash("Attack");
  // A source of -1 means any state, and an exit time of -1 means none: the trigger alone opens
  // this transition.
  pf::Transition anyToPunch{-1, 1, {{attack, Op::If, 0}}, -1, 0.3f, false};
  // Has no condition, so it is taken once the clip has played through: 0.5 s at speed 2 is 0.25 s
  // of game time.
  pf::Transition punchToIdle{1, 0, {}, 1.0f, 0.1f, false};
  // Greater here and Less on the way back are both strict, so at exactly 0.5 neither fires and the
  // state does not flicker.
  pf::Transition idleToRun{0, 2, {{speed, Op::Greater, 0.5f}}, -1, 0.2f, false};
  pf::Transition runToIdle{2, 0, {{speed, Op::Less, 0.5f}}, -1, 0.2f, false};
  c->transitions = {anyToPunch, punchToIdle, idleToRun, runToIdle};
  return c;
}

struct AnimatorTest : ::testing::Test {
  // Declared before the world and therefore destroyed after it, because the Probe in the world
  // holds a pointer to the journal.
  Journal j;
  pf::World w;
  pf::Animator* anim = nullptr;
  Probe* probe = nullptr;
  pf::Object* arm = nullptr;
  void SetUp() override {
    // The builder fills in the fixture's pointers while the scene loads, so they are null before
    // LoadSceneNow and valid only as long as that scene's objects exist.
    w.AddScene({"S", [this](pf::World& world) {
                  pf::Object& hero = world.CreateObject("Hero");
                  arm = &world.CreateObject("Arm", &world.CreateObject("Body", &hero));
                  anim = &hero.AddComponent<pf::Animator>();
                  anim->controller = MakeController();
                  probe = &hero.AddComponent<Probe>();
                  probe->journal = &j;
                }});
    w.LoadSceneNow(0);
  }
};

}  // namespace

// No frame has run yet: the default state must be readable as soon as the scene is loaded.
TEST_F(AnimatorTest, StartsInTheDefaultStateWithItsLength) {
  EXPECT_EQ(anim->currentStateName(), "Idle");
  EXPECT_EQ(anim->currentState(), 0);
  EXPECT_FLOAT_EQ(anim->CurrentStateLength(), 1);
}

TEST_F(AnimatorTest, ParametersAreSetAndReadByNameOrId) {
  anim->SetFloat("Speed", 0.25f);
  anim->SetBool("Grounded", true);
  anim->SetInteger("Combo", 3);
  int speed = pf::Animator::StringToHash("Speed");
  EXPECT_FLOAT_EQ(anim->GetFloat(speed), 0.25f);
  EXPECT_TRUE(anim->GetBool("Grounded"));
  EXPECT_EQ(anim->GetInteger(pf::Animator::StringToHash("Combo")), 3);
  // An unknown parameter reads as 0 and raises no error, so a mistyped name goes unnoticed.
  EXPECT_FLOAT_EQ(anim->GetFloat(pf::Animator::StringToHash("Missing")), 0);
  EXPECT_EQ(pf::Animator::StringToHash("Speed"), speed) << "stable";
  EXPECT_EQ(pf::Animator::NameOfHash(speed), "Speed");
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionItFires) {
  anim->SetTrigger("Attack");
  EXPECT_TRUE(anim->GetBool("Attack"));
  w.Frame(0.1);
  EXPECT_EQ(anim->currentStateName(), "Punch");
  // The trigger must be cleared by the transition it opens. Left set, it would start another punch
  // from any state, since the transition has no fixed source.
  EXPECT_FALSE(anim->GetBool("Attack"));
  // The state's own speed of 2 halves its clip's length.
  EXPECT_FLOAT_EQ(anim->CurrentStateLength(), 0.25f);
  EXPECT_EQ(anim->previousState(), 0);
  // The 0.3 blend into Punch cannot be complete after a single 0.1 s frame.
  EXPECT_LT(anim->blend(), 1);
  Step(w, 5);
  EXPECT_EQ(anim->currentStateName(), "Idle") << "back after its exit time";
}

TEST_F(AnimatorTest, ResetTriggerCancelsIt) {
  anim->SetTrigger("Attack");
  // The reset has to come before a frame runs; after one, the transition would already have used
  // the trigger.
  anim->ResetTrigger(pf::Animator::StringToHash("Attack"));
  w.Frame(0.1);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, ClipEventsCallNamedHandlersOnTheObjectOnce) {
  anim->SetTrigger("Attack");
  w.Frame(0.1);  // enters Punch: the event at 0 fires on entry; 0.2 s of the clip pass
  EXPECT_EQ(probe->pings, 1);
  EXPECT_EQ(probe->sum, 0);
  w.Frame(0.1);  // 0.4 s: the event at 0.25 s
  EXPECT_EQ(probe->sum, 7);
  // Long enough to leave Punch and go round in Idle. The totals must stay at one ping and 7, so
  // neither event may fire again on the way out.
  Step(w, 10);
  EXPECT_EQ(probe->pings, 1);
  EXPECT_EQ(probe->sum, 7);
}

// The value stays set between frames, unlike a trigger, so going back to Idle takes an explicit
// change below 0.5.
TEST_F(AnimatorTest, FloatConditionsDriveTransitionsBothWays) {
  anim->SetFloat("Speed", 1);
  w.Frame(0.1);
  EXPECT_EQ(anim->currentStateName(), "Run");
  anim->SetFloat("Speed", 0);
  w.Frame(0.1);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

// Frames that take no transition let the next ones look at the timed
// transitions only: the exit time must still be taken, and so must any
// transition a parameter set after quiet frames opens.
TEST_F(AnimatorTest, AfterQuietFramesTheExitTimeAndANewParameterStillTakeTransitions) {
  anim->SetTrigger("Attack");
  w.Frame(0.1);
  ASSERT_EQ(anim->currentStateName(), "Punch");
  // The punch plays at twice its speed: its 0.5 s are over after 0.25 s.
  for (int i = 0; i < 2; ++i) w.Frame(0.1);
  // Three frames have now played 0.6 s of the 0.5 s clip, yet Punch is still current. Transitions
  // are tested before the clip advances, so an end passed in one frame is acted on in the next.
  EXPECT_EQ(anim->currentStateName(), "Punch");
  w.Frame(0.1);
  EXPECT_EQ(anim->currentStateName(), "Idle") << "the punch's exit time, reached in quiet frames";
  for (int i = 0; i < 5; ++i) w.Frame(0.1);
  // A change that opens no transition: 0.2 is not above 0.5. The animator must look at its
  // conditions again here and once more for the value of 1 set after it.
  anim->SetFloat("Speed", 0.2f);
  w.Frame(0.1);
  EXPECT_EQ(anim->currentStateName(), "Idle");
  anim->SetFloat("Speed", 1);
  w.Frame(0.1);
  EXPECT_EQ(anim->currentStateName(), "Run");
}

TEST_F(AnimatorTest, RootMotionMovesTheObjectAlongItsFacing) {
  anim->applyRootMotion = true;
  // A quarter turn about Y points forward along +X, so the motion must show up in x and leave z at
  // 0. Motion applied along world axes would do the reverse.
  w.FindByName("Hero", true)->transform().SetEulerAngles({0, 90, 0});
  anim->SetFloat("Speed", 1);
  Step(w, 5);  // into Run, then 0.5 s of a clip that moves 2 forward per play
  pf::Vec3 p = w.Find("Hero")->transform().position();
  EXPECT_NEAR(p.x, 1, 1e-3);
  EXPECT_NEAR(p.z, 0, 1e-3);
}

TEST_F(AnimatorTest, PoseDrivesTheNamedBone) {
  // Bones are written during frames only while this is on; with it off, the clip's time advances
  // but the arm stays as it was.
  w.render().posesDrawn = true;
  Step(w, 5);
  EXPECT_LT(pf::AngleBetween(arm->transform().localRotation(), pf::Quat::Euler(0, 45, 0)), 0.1f);
}

TEST_F(AnimatorTest, PosesAreLeftAloneUntilDrawnOrAskedFor) {
  Step(w, 5);
  // The clip has played for 0.5 s without touching the bone. EvaluatePose then applies the pose
  // for the current time, so nothing is lost by skipping it in the frames before.
  EXPECT_EQ(arm->transform().localRotation(), pf::Quat::Identity());
  w.FindObjectOfType<pf::Animator>()->EvaluatePose();
  EXPECT_LT(pf::AngleBetween(arm->transform().localRotation(), pf::Quat::Euler(0, 45, 0)), 0.1f);
}

TEST_F(AnimatorTest, SpeedZeroAndTimeScaleZeroFreezeTheClip) {
  Step(w, 2);
  float t = anim->stateTime();
  // The animator's own speed and the world's time scale are tested one at a time, since either
  // must be enough to stop the clip.
  anim->speed = 0;
  Step(w, 3);
  EXPECT_FLOAT_EQ(anim->stateTime(), t);
  anim->speed = 1;
  w.time().timeScale = 0;
  Step(w, 3);
  EXPECT_FLOAT_EQ(anim->stateTime(), t);
  w.time().timeScale = 1;
  w.Frame(0.1);
  // Exactly one frame's worth is added: time spent frozen is not made up afterwards.
  EXPECT_NEAR(anim->stateTime(), t + 0.1f, 1e-5);
}

TEST_F(AnimatorTest, ParameterChangesAreTraced) {
  // The log has to exist before the changes, and no frame runs, so the four events come from the
  // setters alone and in call order.
  pftest::TraceLog log(w);
  anim->SetFloat("Speed", 0.5f);
  anim->SetTrigger("Attack");
  anim->SetBool("Grounded", false);
  anim->SetInteger("Combo", 2);
  auto ev = log.OfKind("anim");
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0]["object"], "Hero");
  EXPECT_EQ(ev[0]["param"], "Speed");
  EXPECT_EQ(ev[0]["type"], "float");
  // 0.5 has an exact float value, so the exact comparison as a double holds; a value such as 0.1
  // would not pass.
  EXPECT_DOUBLE_EQ(ev[0]["value"].get<double>(), 0.5);
  EXPECT_EQ(ev[1]["param"], "Attack");
  EXPECT_EQ(ev[1]["type"], "trigger");
  // Setting a trigger has no value to record, so the field is left out instead of being written as
  // true.
  EXPECT_FALSE(ev[1].contains("value"));
  EXPECT_EQ(ev[2]["type"], "bool");
  EXPECT_EQ(ev[2]["value"], false);
  EXPECT_EQ(ev[3]["type"], "int");
  EXPECT_EQ(ev[3]["value"], 2);
}

TEST_F(AnimatorTest, ACloneAnimatesItsOwnBonesNotTheOriginals) {
  w.render().posesDrawn = true;
  Step(w, 3);  // the original has found its bones
  pf::Object& hero = *w.Find("Hero");
  // Cloned after the original has looked up its bones. If the copy kept those pointers, it would
  // move the original's arm.
  pf::Object& copy = w.Clone(hero, {5, 0, 0}, pf::Quat::Identity());
  pf::Object* copyArm = copy.FindChild("Body/Arm");
  ASSERT_NE(copyArm, nullptr);
  ASSERT_NE(copyArm, arm);
  // Only the original is stopped, so movement of its arm from here on could only come from the
  // copy.
  anim->speed = 0;  // the original stands still
  pf::Quat before = arm->transform().localRotation();
  Step(w, 4);
  EXPECT_LT(pf::AngleBetween(arm->transform().localRotation(), before), 0.1f);
  // The original's arm stopped at 27 degrees after 0.3 s. After 0.4 s more the copy's is at 36
  // degrees if it started over or 63 if it carried on; both are more than 5 away.
  EXPECT_GT(pf::AngleBetween(copyArm->transform().localRotation(), before), 5.0f);
}

// Play switches at once, without a frame and without a transition. An unknown name leaves the
// current state running.
TEST_F(AnimatorTest, PlayJumpsToAStateAndUnknownStatesAreIgnored) {
  anim->Play("Run");
  EXPECT_EQ(anim->currentStateName(), "Run");
  anim->Play("Nowhere");
  EXPECT_EQ(anim->currentStateName(), "Run");
}

TEST(Animator, WithoutAControllerHasNoStateAndNaNLength) {
  pf::World w;
  pftest::LoadEmptyScene(w);
  auto& a = w.CreateObject("A").AddComponent<pf::Animator>();
  EXPECT_EQ(a.currentStateName(), "");
  // NaN is unequal even to itself, so callers must test for it with isnan; a comparison with a
  // waiting time would just be false.
  EXPECT_TRUE(std::isnan(a.CurrentStateLength()));
  // Nothing is checked afterwards: the frames only have to pass without a controller being needed.
  Step(w, 2);
}

TEST(Animator, ControllerSetAfterCreationStartsOnTheNextAdvance) {
  pf::World w;
  pftest::LoadEmptyScene(w);
  auto& a = w.CreateObject("A").AddComponent<pf::Animator>();
  // The component already exists without a state, so the default one has to be picked when the
  // animator next advances and not only at creation.
  a.controller = MakeController();
  w.Frame(0.1);
  EXPECT_EQ(a.currentStateName(), "Idle");
}

TEST(ClipPlayer, PlaysByNameInGameTime) {
  pf::World w;
  pftest::LoadEmptyScene(w);
  auto& p = w.CreateObject("Prop").AddComponent<pf::ClipPlayer>();
  p.Play("spin");
  Step(w, 3);
  EXPECT_EQ(p.playing(), "spin");
  // Three steps of 0.1 s each. The time follows the world's frames, not the wall clock.
  EXPECT_NEAR(p.time(), 0.3f, 1e-5);
  p.CrossFade("wave");
  // The new name is reported immediately and its time starts from 0, even though the previous clip
  // was still playing.
  EXPECT_EQ(p.playing(), "wave");
  EXPECT_FLOAT_EQ(p.time(), 0);
}
