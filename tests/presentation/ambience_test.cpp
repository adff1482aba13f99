// The arena's audience: random reactions and their schedule, death on a
// ragdoll's touch, prisoners facing the player, the spectators' pace, the
// skull's bob, spinning props and objects with a lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fighters/ragdoll_manager.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/world.h"
#include "presentation/ambience.h"
#include "support/game_harness.h"

using Korvane::Crowd;

namespace {

// Length of a frame in game seconds, at 60 a second. The time tolerances of 0.02 below are a
// little more than one such frame (0.0167), as an event can only be noticed on a frame.
constexpr double kStep = 1.0 / 60;

// A world with an empty scene; every animation trigger set is counted by name.
struct Arena : ::testing::Test {
  pf::World w;
  std::vector<std::pair<std::string, std::string>> triggers;  // object, parameter

  void SetUp() override {
    w.AddScene({"Empty", [](pf::World&) {}});
    w.LoadSceneNow(0);
    // The observer sees every trace record from here on and keeps only animation triggers; tests
    // that look at one phase clear the list first.
    w.trace().SetObserver([this](const pf::Trace::Fields& e) {
      if (e["kind"] == "anim" && e["type"] == "trigger") triggers.emplace_back(e["object"], e["param"]);
    });
  }
  // Rounds to whole frames, since the division may land just under a whole number and plain
  // truncation would then lose a frame: 0.1 s is 6 frames. A negative time runs none.
  void Run(double seconds) {
    for (long i = 0, n = std::lround(seconds / kStep); i < n; ++i) w.Frame(kStep);
  }
  int Count(const std::string& param) const {
    int n = 0;
    for (auto& t : triggers) n += t.second == param;
    return n;
  }
  // Makes an object with an Animator and a component of type T. The place and the Animator come
  // first, so that T finds both when it is added.
  template <class T>
  T& Member(const char* name, pf::Vec3 at = {}) {
    pf::Object& o = w.CreateObject(name);
    o.transform().SetPosition(at);
    o.AddComponent<pf::Animator>();
    return o.AddComponent<T>();
  }
};

}  // namespace

// There are six outcomes, five triggers and nothing at all, so 6000 calls should give about 1000
// of each. The standard deviation is about 29, so the margin of 120 is some four times that. No
// frame runs here, so the members' own schedules add nothing to the counts.
TEST_F(Arena, ReactionsAndTheEmptyOutcomeComeUpAboutEquallyOften) {
  Crowd& crowd = Member<Crowd>("Member");
  Prisoners& prisoner = Member<Prisoners>("Prisoner");
  const int calls = 6000;
  for (pf::Component* c : {static_cast<pf::Component*>(&crowd), static_cast<pf::Component*>(&prisoner)}) {
    triggers.clear();
    for (int i = 0; i < calls; ++i) ASSERT_TRUE(c->CallHandler("Act"));
    std::map<std::string, int> seen;
    for (auto& t : triggers) ++seen[t.second];
    // A call sets at most one trigger, so the calls that left no record are the empty outcomes.
    int empty = calls - static_cast<int>(triggers.size());
    // The size must be checked before the lookups below, because operator[] adds a missing name to
    // the map.
    EXPECT_EQ(seen.size(), 5u) << c->TypeName();
    for (const char* name : {"first", "second", "third", "fourth", "fifth"})
      EXPECT_NEAR(seen[name], calls / 6, 120) << c->TypeName() << " " << name;
    EXPECT_NEAR(empty, calls / 6, 120) << c->TypeName() << " empty";
  }
  crowd.IsDeath = true;
  triggers.clear();
  for (int i = 0; i < 100; ++i) crowd.CallHandler("Act");
  EXPECT_TRUE(triggers.empty()) << "a dead member does not react";
}

// The first delay and the interval are drawn on enabling, in that order; with an
// interval of 0 the member acts exactly once, after the delay.
TEST(CrowdSchedule, AnIntervalOfZeroReactsOnceAfterTheFirstDelay) {
  // A generator with the same seed as the world foretells its draws, which lets the test pick a
  // seed with the wanted schedule. This holds only while the member's draws are the first the
  // world makes and come in this order: delay, interval, reaction.
  for (uint64_t seed = 1; seed < 400; ++seed) {
    pf::Random probe(seed);
    int delay = probe.Range(0, 5), interval = probe.Range(0, 5), reaction = probe.Range(0, 6);
    // Besides the interval of 0, the seed needs a reaction that leaves a record (0 is the empty
    // outcome) and a delay of at least 1 s, so that acting at once cannot pass for acting after
    // the delay.
    if (interval != 0 || reaction == 0 || delay < 1) continue;
    pf::World w(seed);
    w.AddScene({"Empty", [](pf::World&) {}});
    w.LoadSceneNow(0);
    std::vector<double> at;
    w.trace().SetObserver([&](const pf::Trace::Fields& e) {
      if (e["kind"] == "anim") at.push_back(w.time().time);
    });
    pf::Object& o = w.CreateObject("Member");
    o.AddComponent<pf::Animator>();
    auto& crowd = o.AddComponent<Crowd>();
    EXPECT_TRUE(crowd.IsInvoking("Act"));
    // Twenty seconds go well past the first delay, so a repeated reaction would show up as a
    // second record.
    for (int i = 0; i < 60 * 20; ++i) w.Frame(kStep);
    ASSERT_EQ(at.size(), 1u) << "seed " << seed;
    EXPECT_NEAR(at[0], delay, 0.02);
    EXPECT_FALSE(crowd.IsInvoking("Act"));
    // One fitting seed is enough; the failure below is reached only if none of them fits.
    return;
  }
  FAIL() << "no seed gave an interval of 0";
}

// A body flying through a member's volume: only a ragdoll kills, once per collider entering.
TEST_F(Arena, RagdollTouchSetsDeathOncePerEnteringCollider) {
  struct Case {
    const char* what;
    bool ragdollAtRoot, ragdollBelowRoot;
    int parts;
    bool dead;
    int deaths;
  } cases[] = {
      {"ragdoll with two parts", true, false, 2, false, 2},
      {"ragdoll with one part", true, false, 1, false, 1},
      {"plain body", false, false, 2, false, 0},
      {"ragdoll component not on the root", false, true, 2, false, 0},
      {"member already dead", true, false, 2, true, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string tag = std::to_string(++n);
    // Each round is set 100 units further along z, because bodies from earlier rounds keep flying
    // and must not touch a later member.
    Crowd& member = Member<Crowd>(("Member" + tag).c_str(), {0, 0, 100.0f * static_cast<float>(n)});
    member.IsDeath = c.dead;
    auto& volume = member.object().AddComponent<pf::BoxCollider>();
    volume.isTrigger = true;
    volume.size = {2, 2, 2};

    pf::Object& root = w.CreateObject("Thrown" + tag);
    root.transform().SetPosition({-6, 0, 100.0f * static_cast<float>(n)});
    pf::Object& holder = w.CreateObject("Holder", &root);
    if (c.ragdollAtRoot) root.AddComponent<Korvane::RagdollManager>();
    // The holder is nearer to the parts than the root is, yet a ragdoll component there does not
    // count: what matters is the root of the thing thrown.
    if (c.ragdollBelowRoot) holder.AddComponent<Korvane::RagdollManager>();
    for (int p = 0; p < c.parts; ++p) {
      pf::Object& part = w.CreateObject("Part", &holder);
      // The parts are 0.2 high and 0.3 apart, so they do not touch each other and both pass
      // through the volume.
      part.transform().SetLocalPosition({0, 0.3f * static_cast<float>(p), 0});
      part.AddComponent<pf::BoxCollider>().size = {0.2f, 0.2f, 0.2f};
      auto& body = part.AddComponent<pf::Rigidbody>();
      // Without gravity and drag the parts fly straight at 6 units a second. From x = -6 they
      // reach the volume's face at -1 after about 0.8 s, and the 2 s run takes them out at the far
      // side.
      body.useGravity = false;
      body.drag = 0;
      body.velocity = {6, 0, 0};
    }
    // Deaths of earlier rounds would otherwise be counted again. Random reactions may still come
    // in, but only "Death" is counted.
    triggers.clear();
    Run(2);
    EXPECT_EQ(Count("Death"), c.deaths) << c.what;
  }
}

TEST_F(Arena, PrisonerFacesThePlayerAndKeepsLookingForOne) {
  Prisoners& prisoner = Member<Prisoners>("Prisoner", {0, 0, 0});
  Run(0.5);
  EXPECT_FALSE(prisoner.player);
  EXPECT_TRUE(pf::Length(prisoner.transform().forward() - pf::Vec3::Forward()) < 1e-4f) << "no turning without one";

  pf::Object& player = w.CreateObject("Hero");
  // The player turns up after the prisoner has already run without one, so the prisoner has to go
  // on searching by tag and not look just once.
  player.SetTag("Player");
  player.transform().SetPosition({5, 0, 0});
  Run(0.1);
  ASSERT_EQ(prisoner.player.Get(), &player);
  EXPECT_LT(pf::Length(prisoner.transform().forward() - pf::Vec3{1, 0, 0}), 1e-3f);
  player.transform().SetPosition({0, 0, -5});
  // A single frame is enough for the half of the circle to the new direction: the prisoner turns
  // at once, without easing.
  Run(kStep);
  EXPECT_LT(pf::Length(prisoner.transform().forward() - pf::Vec3{0, 0, -1}), 1e-3f);
}

TEST_F(Arena, PrisonerMusicSwitchesItsOwnSource) {
  Prisoners& prisoner = Member<Prisoners>("Prisoner");
  auto& source = prisoner.object().AddComponent<pf::AudioSource>();
  // The argument becomes the source's enabled state, whatever the method's name suggests: false
  // switches the music off and true on.
  prisoner.OffMusic(false);
  EXPECT_FALSE(source.enabled());
  prisoner.OffMusic(true);
  EXPECT_TRUE(source.enabled());
  Prisoners& silent = Member<Prisoners>("Silent");
  silent.OffMusic(false);  // no source: nothing to do, nothing to break
}

// The pace is the 2 s of "Short", which is playing at the start, and it stays so even while the 5
// s "Long" plays. Changes fall on the first frame and then every 2 s, which makes five within 9 s;
// a pace that followed the current clip would give fewer whenever "Long" came up.
TEST_F(Arena, SpectatorKeepsThePaceChosenOnItsFirstFrame) {
  auto clip = [](const char* name, float length) {
    auto c = std::make_shared<pf::AnimationClip>();
    c->name = name;
    c->length = length;
    return c;
  };
  std::vector<std::shared_ptr<pf::AnimationClip>> clips = {clip("Short", 2), clip("Long", 5)};
  pf::Object& o = w.CreateObject("Skeleton");
  auto& player = o.AddComponent<pf::ClipPlayer>();
  player.clips = clips;
  player.Play("Short");
  o.AddComponent<Spectators>().Clips = clips;
  // A change restarts the clip; record the game time of every restart.
  std::vector<double> changes;
  for (long i = 0; i < std::lround(9.0 / kStep); ++i) {
    w.Frame(kStep);
    // A time of exactly 0 after a frame marks a restart, as a clip that simply plays on has moved
    // past it.
    if (player.time() == 0) changes.push_back(w.time().time);
  }
  ASSERT_EQ(changes.size(), 5u);
  for (size_t i = 0; i < changes.size(); ++i) EXPECT_NEAR(changes[i], kStep + 2.0 * static_cast<double>(i), 0.02);
  EXPECT_TRUE(player.playing() == "Short" || player.playing() == "Long");
}

TEST_F(Arena, SkullBobsEightUnitsOverThreeSecondsBackAndForth) {
  pf::Object& skull = w.CreateObject("Skull");
  skull.transform().SetPosition({1, 4, 2});
  skull.AddComponent<SkullMovement>();
  // The tween starts on the first frame and takes that frame's step: it runs on game time.
  auto y = [&] { return skull.transform().position().y; };
  // Runs up to an absolute game time, so that the rounding of one stretch to whole frames does not
  // add up over the next.
  auto runTo = [&](double t) { Run(t - w.time().time); };
  runTo(1.5);
  EXPECT_NEAR(y(), 4 + 8 * 0.25f, 0.15f) << "quadratic ease-in: a quarter of the way at half time";
  runTo(3);
  EXPECT_NEAR(y(), 12, 0.05f);
  runTo(6);
  EXPECT_NEAR(y(), 4, 0.05f);
  // A round trip takes 6 s, so 30 s is the end of the fifth one and 33 s the top of the sixth.
  runTo(30);
  EXPECT_NEAR(y(), 4, 0.05f) << "forever";
  runTo(33);
  EXPECT_NEAR(y(), 12, 0.05f);
  EXPECT_NEAR(skull.transform().position().x, 1, 1e-4f);
}

TEST_F(Arena, SpinnerTurnsAboutItsOwnAxesEveryPhysicsStep) {
  pf::Object& o = w.CreateObject("Spinner");
  o.transform().SetRotation(pf::Quat::Euler(0, 90, 0));
  o.AddComponent<RotateOverTime>().DegreesPerFrame = {3, 0, 0};
  int before = w.physics().stepsRun();
  Run(1);
  // The steps are counted, not assumed, since the turn goes by physics steps and not by frames.
  // The new turn is multiplied on the right, which makes it one about the object's own axes; the
  // other order would turn it about the world's.
  int steps = w.physics().stepsRun() - before;
  ASSERT_GT(steps, 40);
  pf::Quat expected = pf::Quat::Euler(0, 90, 0) * pf::Quat::Euler(3.0f * static_cast<float>(steps), 0, 0);
  pf::Quat q = o.transform().rotation();
  // A quaternion and its negative are the same rotation, hence the absolute value. The bound
  // allows about half a degree, so a single step of 3 degrees too many or too few fails.
  EXPECT_GT(std::fabs(q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w), 1 - 1e-5f);
}

TEST_F(Arena, LifetimesRemoveTheirObjects) {
  struct Case {
    const char* what;
    bool selfDestruct;
    float seconds;
    double goneBy;  // -1: never
  } cases[] = {
      {"SelfDestruct 0 never removes", true, 0, -1},
      {"SelfDestruct 1.5", true, 1.5f, 1.5},
      {"Destroy 0 removes at once", false, 0, 0},
      {"Destroy 1", false, 1, 1},
  };
  for (const Case& c : cases) {
    // Game time moves on before each object is made, so a lifetime measured from the world's start
    // and not from the object's would fail.
    Run(0.5);
    // Set up asleep, so that the creation hook sees the lifetime, then woken.
    pf::Object& o = w.CreateObject(c.what);
    o.SetActive(false);
    if (c.selfDestruct) {
      o.AddComponent<SelfDestruct>().selfdestruct_in = c.seconds;
    } else {
      o.AddComponent<Destroy>().lifetime = c.seconds;
    }
    o.SetActive(true);
    pf::Ref<pf::Object> ref(o);
    double born = w.time().time;
    w.Frame(kStep);
    if (c.goneBy == 0) {
      EXPECT_FALSE(ref) << c.what << ": gone at the end of the frame it was made in";
      continue;
    }
    if (c.goneBy < 0) {
      Run(60);
      EXPECT_TRUE(ref) << c.what;
      continue;
    }
    // Stops 0.1 s before the end, where the object must still be there; the next run goes just
    // over 0.1 s past it. For 1.5 s the checks fall at about 1.4 and 1.6 s after its birth.
    Run(born + c.goneBy - 0.1 - w.time().time);
    EXPECT_TRUE(ref) << c.what;
    Run(0.2 + kStep);
    EXPECT_FALSE(ref) << c.what;
  }
}

TEST_F(Arena, LifetimeDefaults) {
  EXPECT_EQ(SelfDestruct().selfdestruct_in, 4);
  EXPECT_EQ(Destroy().lifetime, 2);
}

// The main scene's audience, as the player sees it in the trace.
TEST(ArenaAudience, CrowdAndPrisonersReactWhileTheGameWaits) {
  gametest::Game g("Main", gametest::Returning);
  // The numbers are lower bounds, so the scene may gain members without breaking the test.
  EXPECT_GE(g.world.FindObjectsOfType<Crowd>().size(), 6u);
  EXPECT_GE(g.world.FindObjectsOfType<Prisoners>().size(), 2u);
  EXPECT_FALSE(g.world.FindObjectsOfType<Spectators>().empty());
  EXPECT_NE(g.world.FindObjectOfType<SkullMovement>(), nullptr);
  EXPECT_GE(g.world.FindObjectsOfType<RotateOverTime>().size(), 2u);
  EXPECT_NE(g.world.FindObjectOfType<SelfDestruct>(), nullptr);
  EXPECT_NE(g.world.FindObjectOfType<Destroy>(), nullptr);
  for (Crowd* c : g.world.FindObjectsOfType<Crowd>()) {
    auto* volume = c->object().GetComponent<pf::BoxCollider>();
    EXPECT_TRUE(volume && volume->isTrigger) << c->object().name();
  }
  g.Run(20);
  // Which reactions come up depends on the draws; the spread is checked above.
  std::map<std::string, int> reactions;
  std::set<std::string> reacting;
  for (const auto& e : g.Find("anim", "type", "trigger")) {
    std::string object = e["object"];
    // rfind with position 0 tests for a prefix; triggers of other animated objects, such as the
    // fighters, are left out.
    if (object.rfind("CrowdMember", 0) != 0 && object.rfind("Prisoner", 0) != 0) continue;
    ++reactions[e["param"]];
    reacting.insert(object);
  }
  EXPECT_GE(reactions.size(), 3u);
  EXPECT_GE(reacting.size(), 4u);
  // The lookup adds "Death" to the map if it is missing, so it has to come after the check of the
  // map's size.
  EXPECT_EQ(reactions["Death"], 0) << "nothing thrown, nobody dies";
}
