// Objects, the lifecycle hooks, finding, cloning, destroying and scene loads.
#include <gtest/gtest.h>

#include "harness.h"
#include "platform/render.h"

using pftest::AddProbe;
using pftest::Journal;
using pftest::Probe;
using pftest::Step;

namespace {

// Two scenes: "First" with A, B (child of A) and C; "Second" with D and E.
void AddTwoScenes(pf::World& w, Journal& j) {
  // The builders hold the journal by reference and run at each load, not here, so the journal must
  // outlive the world; the tests declare it first for that reason. The order of the two calls
  // gives the indices: "First" is 0, "Second" is 1.
  w.AddScene({"First", [&j](pf::World& world) {
                Probe& a = AddProbe(world, j, "A");
                AddProbe(world, j, "B", &a.object());
                AddProbe(world, j, "C");
              }});
  w.AddScene({"Second", [&j](pf::World& world) {
                AddProbe(world, j, "D");
                AddProbe(world, j, "E");
              }});
}

}  // namespace

// --- lifecycle ---

TEST(Lifecycle, EveryCreationHookOfANewSceneRunsBeforeAnyFirstFrameHook) {
  // The two expected lists differ in how they are ordered. Creation goes object by object, with
  // create and enable as a pair; a frame goes phase by phase, with all first-frame hooks before
  // the first frame hook and all frame hooks before the first after-frame hook.
  Journal j;
  pf::World w;
  AddTwoScenes(w, j);
  w.LoadSceneNow(0);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"A.create", "A.enable", "B.create", "B.enable", "C.create", "C.enable"}));
  j.Clear();
  w.Frame(0.1);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"A.first", "B.first", "C.first", "A.frame", "B.frame", "C.frame",
                                               "A.after", "B.after", "C.after"}));
}

TEST(Lifecycle, ObjectsOfTheSceneExistWhenTheFirstCreationHookRuns) {
  Journal j;
  pf::World w;
  bool sawLater = false;
  w.AddScene({"S", [&](pf::World& world) {
                Probe& first = AddProbe(world, j, "First");
                // Setting the callback after AddProbe works only because creation hooks wait until
                // the builder has returned. Outside a build the hook would already have run inside
                // AddComponent, and this callback would come too late.
                first.onCreate = [&](Probe& p) { sawLater = p.world().Find("Later") != nullptr; };
                AddProbe(world, j, "Later");
              }});
  w.LoadSceneNow(0);
  EXPECT_TRUE(sawLater);
}

TEST(Lifecycle, SceneLoadedDuringAFrameStartsItsObjectsOnTheNextFrame) {
  Journal j;
  pf::World w;
  AddTwoScenes(w, j);
  w.LoadSceneNow(0);
  w.Frame(0.1);
  j.Clear();
  auto* c = w.Find("C")->GetComponent<Probe>();
  // The load is asked for in the middle of the frame loop, by the last object in it. The old
  // objects must still get their after-frame hooks before the swap, which the C.after checks below
  // confirm.
  c->onFrame = [](Probe& p) { p.world().LoadScene("Second"); };
  w.Frame(0.1);
  // The old scene goes at the end of the frame; then every creation hook of the new one.
  int lastOld = std::max(j.LastIndexOf("A.destroy"), std::max(j.LastIndexOf("B.destroy"), j.LastIndexOf("C.destroy")));
  // A missing line has index -1 and would pass a "less than" check unnoticed. With lastOld known
  // to be at least 0, the comparison with D.create also proves that D.create was written.
  ASSERT_GE(lastOld, 0);
  EXPECT_GT(j.IndexOf("C.after"), -1);
  EXPECT_LT(j.IndexOf("C.after"), j.IndexOf("A.disable"));
  EXPECT_LT(lastOld, j.IndexOf("D.create"));
  EXPECT_LT(j.IndexOf("D.create"), j.IndexOf("E.create"));
  EXPECT_EQ(j.IndexOf("D.first"), -1) << "no first-frame hook in the frame that loaded the scene";
  EXPECT_EQ(w.ActiveSceneName(), "Second");
  EXPECT_EQ(w.ActiveSceneIndex(), 1);
  j.Clear();
  w.Frame(0.1);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"D.first", "E.first", "D.frame", "E.frame", "D.after", "E.after"}));
}

TEST(Lifecycle, ObjectCreatedMidFrameIsCreatedAtOnceAndStartsOnTheNextFrame) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  Probe& spawner = AddProbe(w, j, "Spawner");
  Probe* made = nullptr;
  spawner.onFrame = [&](Probe& p) {
    // The hook runs in each frame; without this guard the second frame would make another object
    // and spoil the second expected list.
    if (made) return;
    made = &AddProbe(p.world(), j, "Made");
  };
  // Drops Spawner.create and Spawner.enable, which ran inside AddProbe because no scene is being
  // built. The first list then shows Made created in the middle of the frame loop but left out of
  // that frame's after-frame hooks.
  j.Clear();
  w.Frame(0.1);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"Spawner.first", "Spawner.frame", "Made.create", "Made.enable",
                                               "Spawner.after"}));
  j.Clear();
  w.Frame(0.1);
  // Made.first comes ahead of Spawner.frame although Spawner is older: pending first-frame hooks
  // are run for all objects before the frame loop begins.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"Made.first", "Spawner.frame",
                                               "Made.frame", "Spawner.after", "Made.after"}));
}

TEST(Lifecycle, AnInactiveObjectIsCreatedWhenFirstActivated) {
  Journal j;
  pf::World w;
  w.AddScene({"S", [&](pf::World& world) {
                Probe& p = AddProbe(world, j, "Sleeper");
                // Switched off while the scene is still being built, so the object has not been
                // active at the time creation hooks run. They are put off, not lost.
                p.object().SetActive(false);
              }});
  w.LoadSceneNow(0);
  Step(w, 3);
  EXPECT_TRUE(j.lines.empty());
  pf::Object* o = w.FindByName("Sleeper", true);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(w.Find("Sleeper"), nullptr) << "Find sees active objects only";
  o->SetActive(true);
  // No frame has run since the activation, so both hooks were called from within SetActive; only
  // the first-frame hook waits for the next frame.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"Sleeper.create", "Sleeper.enable"}));
  w.Frame(0.1);
  EXPECT_EQ(j.Count("Sleeper.first"), 1);
}

TEST(Lifecycle, DeactivationDisablesAndReactivationEnablesWithoutASecondStart) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  Probe& parent = AddProbe(w, j, "Parent");
  Probe& child = AddProbe(w, j, "Child", &parent.object());
  w.Frame(0.1);
  j.Clear();
  parent.object().SetActive(false);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"Parent.disable", "Child.disable"}));
  // The child's own flag stays true while the hierarchy makes it inactive. That is why switching
  // the parent back on is enough to enable the child too, with no call on the child itself.
  EXPECT_FALSE(child.object().activeInHierarchy());
  EXPECT_TRUE(child.object().activeSelf());
  j.Clear();
  w.Frame(0.1);
  EXPECT_TRUE(j.lines.empty()) << "no hooks on inactive objects";
  parent.object().SetActive(true);
  w.Frame(0.1);
  // Neither object has a create or first line here: those hooks belong to the first activation and
  // are not repeated.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"Parent.enable", "Child.enable", "Parent.frame", "Child.frame",
                                               "Parent.after", "Child.after"}));
}

TEST(Lifecycle, DisabledComponentGetsNoFrameHooks) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  Probe& p = AddProbe(w, j, "P");
  w.Frame(0.1);
  j.Clear();
  // This switches one component, not its object. The disable hook runs once, and enabling again
  // brings back the frame hooks without a second first-frame hook.
  p.SetEnabled(false);
  w.Frame(0.1);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"P.disable"}));
  j.Clear();
  p.SetEnabled(true);
  w.Frame(0.1);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"P.enable", "P.frame", "P.after"}));
}

TEST(Lifecycle, DestroyDisablesThenDestroysAtTheEndOfTheFrame) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  Probe& a = AddProbe(w, j, "A");
  Probe& b = AddProbe(w, j, "B");
  AddProbe(w, j, "Kid", &b.object());
  w.Frame(0.1);
  j.Clear();
  // A comes before B in the loop, so B is marked before its own turn and has no B.frame line in
  // this frame. Kid is not marked by name but drops out with its parent.
  a.onFrame = [](Probe& self) { self.world().Destroy(*self.world().Find("B")); };
  w.Frame(0.1);
  // B is skipped by the loops once marked; it and its child go at the end of the frame.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"A.frame", "A.after", "B.disable", "B.destroy", "Kid.disable",
                                               "Kid.destroy"}));
  EXPECT_EQ(w.Find("B"), nullptr);
  EXPECT_EQ(w.FindByName("Kid", true), nullptr);
}

TEST(Lifecycle, MarkedObjectIsNotFoundButStaysValidUntilTheEndOfTheFrame) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  Probe& a = AddProbe(w, j, "A");
  pf::Ref<Probe> ref(a);
  // Called between frames, so the state in between can be looked at: the object is marked and
  // hidden from searches, yet its memory and the reference stay valid until the next Frame ends.
  w.Destroy(a.object());
  EXPECT_TRUE(a.object().destroyed());
  EXPECT_EQ(w.Find("A"), nullptr);
  EXPECT_EQ(w.FindObjectOfType<Probe>(), nullptr);
  EXPECT_TRUE(ref) << "freed only at the end of the frame";
  w.Frame(0.1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.Get(), nullptr);
}

TEST(Lifecycle, ObjectNeverActiveGetsNoDestroyHook) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  pf::Object& o = w.CreateObject("Off");
  o.SetActive(false);
  // The object is already off, so adding the probe runs no creation hook and the journal can be
  // set afterwards. Destroy hooks pair with creation hooks: a component that was not created has
  // nothing to undo.
  Probe& p = o.AddComponent<Probe>();
  p.journal = &j;
  w.Destroy(o);
  w.Frame(0.1);
  EXPECT_TRUE(j.lines.empty());
}

TEST(Lifecycle, DestroyFromADestroyHookIsCarriedOutInTheSameFrame) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  Probe& a = AddProbe(w, j, "A");
  AddProbe(w, j, "B");
  // B is marked while the end-of-frame destruction is already under way. The world has to pick up
  // marks made during that pass; otherwise B would live on until the next frame.
  a.onDestroy = [](Probe& self) { self.world().Destroy(*self.world().Find("B")); };
  w.Destroy(a.object());
  w.Frame(0.1);
  EXPECT_EQ(j.Count("B.destroy"), 1);
  EXPECT_EQ(w.FindByName("B", true), nullptr);
}

// --- Ref ---

TEST(Ref, ResolvesToNullOnceTheObjectIsFreedAndComparesByTarget) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  Probe& p = AddProbe(w, j, "P");
  pf::Ref<Probe> rp(p);
  pf::Ref<pf::Object> ro(p.object());
  pf::Ref<pf::Component> rc = rp;  // converts to a base
  EXPECT_EQ(rp.Get(), &p);
  EXPECT_EQ(rc.Get(), &p);
  EXPECT_TRUE(rp == &p);
  EXPECT_EQ(rp->Label(), "P");
  pf::Ref<Probe> empty;
  EXPECT_FALSE(empty);
  EXPECT_FALSE(pf::Ref<Probe>(nullptr));
  w.Destroy(p.object());
  w.Frame(0.1);
  EXPECT_EQ(rp.Get(), nullptr);
  EXPECT_EQ(ro.Get(), nullptr);
  EXPECT_EQ(rc.Get(), nullptr);
  // Equality goes by what a reference resolves to now, so one whose target was freed equals one
  // that was not set at all.
  EXPECT_TRUE(rp == empty);
}

// --- finding ---

TEST(Find, ByNameTagTypeAndChild) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  Probe& root = AddProbe(w, j, "Root");
  Probe& arm = AddProbe(w, j, "Arm", &root.object());
  Probe& hand = AddProbe(w, j, "Hand", &arm.object());
  // Hidden is made after Arm and so is the root's child number 1. It has no probe, which leaves
  // Root, Arm and Hand as the three that the search by type counts.
  pf::Object& hidden = w.CreateObject("Hidden", &root.object());
  hidden.SetActive(false);
  hidden.SetTag("Secret");
  pf::Object& cam = w.CreateObject("Cam");
  cam.SetTag("MainCamera");
  cam.AddComponent<pf::Camera>();

  EXPECT_EQ(w.Find("Hand"), &hand.object());
  EXPECT_EQ(w.Find("Hidden"), nullptr);
  EXPECT_EQ(w.FindByName("Hidden", true), &hidden);
  EXPECT_EQ(w.FindWithTag("MainCamera"), &cam);
  EXPECT_EQ(w.FindWithTag("Secret"), nullptr) << "inactive objects have no tag to find";
  EXPECT_EQ(w.FindWithTag("Nothing"), nullptr);
  EXPECT_EQ(root.object().tag(), "Untagged");

  EXPECT_EQ(root.object().FindChild("Arm"), &arm.object());
  EXPECT_EQ(root.object().FindChild("Arm/Hand"), &hand.object());
  // FindChild follows a path one level per part, so "Arm/Hand" works and "Hand" alone does not;
  // FindDescendant looks through all levels.
  EXPECT_EQ(root.object().FindChild("Hand"), nullptr) << "a child, not a descendant";
  EXPECT_EQ(root.object().FindChild("Arm/Nope"), nullptr);
  EXPECT_EQ(root.object().FindChild("Hidden"), &hidden) << "children are found whatever their active flag";
  EXPECT_EQ(root.object().FindDescendant("Hand"), &hand.object());
  EXPECT_EQ(root.object().Child(0), &arm.object());
  EXPECT_EQ(root.object().Child(1), &hidden);
  EXPECT_EQ(root.object().Child(2), nullptr);
  EXPECT_EQ(hand.object().parent(), &arm.object());

  EXPECT_EQ(w.FindObjectOfType<pf::Camera>(), cam.GetComponent<pf::Camera>());
  EXPECT_EQ(w.FindObjectsOfType<Probe>().size(), 3u);
  // The search starts with the object itself: Root and Arm each get their own probe, not one from
  // further down.
  EXPECT_EQ(root.object().GetComponentInChildren<Probe>(), &root);
  EXPECT_EQ(arm.object().GetComponentInChildren<Probe>(), &arm);
  EXPECT_EQ(w.FindComponentByType("Camera"), cam.GetComponent<pf::Camera>());
  EXPECT_EQ(w.FindComponentByType("Nothing"), nullptr);
}

TEST(Find, ByTypeSkipsInactiveUnlessAskedAndPrefersActive) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  Probe& off = AddProbe(w, j, "Off");
  off.object().SetActive(false);
  EXPECT_EQ(w.FindObjectOfType<Probe>(), nullptr);
  EXPECT_EQ(w.FindObjectOfType<Probe>(true), &off);
  // The search by type name falls back to an inactive component without being asked, unlike
  // FindObjectOfType, which needs the true argument. Once an active probe exists, both return that
  // one.
  EXPECT_EQ(w.FindComponentByType("Probe"), &off) << "an inactive one when there is nothing else";
  Probe& on = AddProbe(w, j, "On");
  EXPECT_EQ(w.FindObjectOfType<Probe>(), &on);
  EXPECT_EQ(w.FindComponentByType("Probe"), &on);
  EXPECT_EQ(w.FindObjectsOfType<Probe>(true).size(), 2u);
}

// Searches by type are remembered until a component comes or goes: each search
// must still see what came, miss what went and follow the active flags.
TEST(Find, ByTypeSeesWhatCameAndWentAndWhatWasSwitchedSinceTheLastSearch) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  Probe& a = AddProbe(w, j, "A");
  Probe& b = AddProbe(w, j, "B");
  EXPECT_EQ(w.FindObjectsOfType<Probe>(), (std::vector<Probe*>{&a, &b}));
  b.object().SetActive(false);
  EXPECT_EQ(w.FindObjectsOfType<Probe>(), (std::vector<Probe*>{&a}));
  EXPECT_EQ(w.FindObjectsOfType<Probe>(true), (std::vector<Probe*>{&a, &b}));
  Probe& c = AddProbe(w, j, "C");
  // A second probe on the oldest object, but created after C's. It comes last in the result, so
  // the order is that of the components, not of the objects that carry them.
  auto& late = a.object().AddComponent<Probe>(&j);
  EXPECT_EQ(w.FindObjectsOfType<Probe>(), (std::vector<Probe*>{&a, &c, &late})) << "in creation order";
  w.Destroy(a.object());
  EXPECT_EQ(w.FindObjectsOfType<Probe>(), (std::vector<Probe*>{&c})) << "marked for destruction: gone at once";
  w.Frame(0.1);  // frees A and both its probes
  // B is still switched off, so it shows up only because inactive ones are asked for; the plain
  // search in the next line passes over it and returns C.
  EXPECT_EQ(w.FindObjectsOfType<Probe>(true), (std::vector<Probe*>{&b, &c}));
  EXPECT_EQ(w.FindObjectOfType<Probe>(), &c);
  EXPECT_EQ(w.FindObjectOfType<pf::Camera>(), nullptr);
}

TEST(Find, TemplatesAreNeverFoundNorCalled) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  pf::Object& t = w.CreateTemplate("Template");
  t.AddComponent<Probe>().journal = &j;
  // The child is made with CreateObject, yet being under a template makes it part of the template:
  // it gets no hooks, and even a search that includes inactive objects misses it.
  w.CreateObject("TChild", &t).AddComponent<Probe>().journal = &j;
  Step(w, 2);
  EXPECT_TRUE(j.lines.empty());
  EXPECT_EQ(w.Find("Template"), nullptr);
  EXPECT_EQ(w.FindByName("TChild", true), nullptr);
  EXPECT_EQ(w.FindObjectOfType<Probe>(true), nullptr);
  EXPECT_TRUE(t.isTemplate());
}

// --- cloning ---

namespace {

// Holds references into its own object tree and outside it.
class Holder : public pf::Component {
  PF_COMPONENT(Holder)
 public:
  PF_CLONABLE(Holder)
  pf::Ref<pf::Object> hand;
  pf::Ref<Holder> self;
  pf::Ref<Probe> handProbe;
  pf::Ref<pf::Object> outside;
  // Taken in the creation hook, so tests can tell whether a clone was placed before its hooks ran
  // or only afterwards.
  pf::Vec3 positionAtCreate{};
  int created = 0;
  // A copy starts out with the references of its source. Map replaces a target inside the copied
  // tree with its counterpart in the copy and returns others unchanged. A reference left out here
  // would keep pointing into the source, so a new Ref field needs its own line.
  void OnCloned(const pf::CloneMap& map) override {
    hand = map.Map(hand);
    self = map.Map(self);
    handProbe = map.Map(handProbe);
    outside = map.Map(outside);
  }
  void OnCreate() override {
    ++created;
    positionAtCreate = transform().position();
  }
};

}  // namespace

TEST(Clone, CopiesTheTreeAndRemapsReferencesInsideIt) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  pf::Object& world = w.CreateObject("Outside");
  pf::Object& t = w.CreateTemplate("Fighter");
  t.SetTag("Enemy");
  t.transform().SetLocalScale({2, 2, 2});
  pf::Object& hand = w.CreateObject("Hand", &t);
  hand.transform().SetLocalPosition({1, 0, 0});
  Probe& hp = hand.AddComponent<Probe>();
  // Journal and label are carried over to the copy, whose hooks then write the "hand." lines. The
  // template itself writes none.
  hp.journal = &j;
  hp.label = "hand";
  Holder& h = t.AddComponent<Holder>();
  h.hand = hand;
  h.self = h;
  h.handProbe = hp;
  h.outside = world;
  EXPECT_EQ(h.created, 0) << "templates get no hooks";

  pf::Object& copy = w.Clone(t, {5, 0, 0}, pf::Quat::Identity());
  EXPECT_FALSE(copy.isTemplate());
  EXPECT_EQ(copy.name(), "Fighter");
  EXPECT_EQ(copy.tag(), "Enemy");
  EXPECT_EQ(copy.transform().localScale(), (pf::Vec3{2, 2, 2}));
  auto* ch = copy.GetComponent<Holder>();
  ASSERT_NE(ch, nullptr);
  ASSERT_NE(copy.FindChild("Hand"), nullptr);
  EXPECT_EQ(ch->hand.Get(), copy.FindChild("Hand"));
  EXPECT_EQ(ch->self.Get(), ch);
  EXPECT_EQ(ch->handProbe.Get(), copy.FindChild("Hand")->GetComponent<Probe>());
  EXPECT_EQ(ch->outside.Get(), &world) << "references outside the copied tree stay";
  EXPECT_EQ(h.hand.Get(), &hand) << "the template keeps its own";
  EXPECT_EQ(ch->created, 1);
  // Only the hand's probe writes to the journal; the Holder on the root keeps its own count in
  // `created`.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"hand.create", "hand.enable"}));
  EXPECT_EQ(w.Find("Fighter"), &copy);
  // The clone's creation hook already sees where it was placed.
  EXPECT_FLOAT_EQ(ch->positionAtCreate.x, 5);
  // The hand's local offset of 1 is doubled by the root's scale of 2 and added to the root's
  // place: 5 + 1 * 2 = 7.
  EXPECT_FLOAT_EQ(copy.FindChild("Hand")->transform().position().x, 7);
  j.Clear();
  w.Frame(0.1);
  EXPECT_EQ(j.Count("hand.first"), 1);
}

TEST(Clone, AtARotationAndUnderAParent) {
  pf::World w;
  pftest::LoadEmptyScene(w);
  pf::Object& parent = w.CreateObject("Parent");
  parent.transform().SetPosition({0, 10, 0});
  pf::Object& t = w.CreateTemplate("Bullet");
  t.AddComponent<Holder>();
  pf::Quat r = pf::Quat::Euler(0, 90, 0);
  // Position and rotation are given in world space even with a parent. The parent stands at y =
  // 10, so a world y of 2 becomes a local y of 2 - 10 = -8.
  pf::Object& copy = w.Clone(t, {1, 2, 3}, r, &parent);
  EXPECT_EQ(copy.parent(), &parent);
  pf::Vec3 p = copy.transform().position();
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, 3, 1e-5);
  EXPECT_NEAR(copy.transform().localPosition().y, -8, 1e-5);
  EXPECT_LT(pf::AngleBetween(copy.transform().rotation(), r), 0.1f);
  // The creation hook must already see the final world position. Placing the copy before attaching
  // it, or running the hooks first, could show another value here.
  EXPECT_NEAR(copy.GetComponent<Holder>()->positionAtCreate.y, 2, 1e-5);
}

TEST(Clone, OfAnInactiveTemplateStaysInactiveAndSleeps) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  pf::Object& t = w.CreateTemplate("T");
  t.AddComponent<Probe>().journal = &j;
  // The copy takes over this flag, so its creation hooks wait for SetActive. The probe has no
  // label, so its lines carry the object's name, "T".
  t.SetActive(false);
  pf::Object& copy = w.Clone(t);
  EXPECT_FALSE(copy.activeSelf());
  EXPECT_TRUE(j.lines.empty());
  copy.SetActive(true);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"T.create", "T.enable"}));
}

TEST(Clone, ComponentThatCannotBeClonedIsLeftOutWithAWarning) {
  pf::World w;
  pftest::LoadEmptyScene(w);
  // The log gets only events that come after it is attached, so it has to exist before the clone
  // that causes the warning.
  pftest::TraceLog log(w);
  pf::Object& t = w.CreateTemplate("WithCamera");
  t.AddComponent<pf::Camera>();
  t.AddComponent<Holder>();
  pf::Object& copy = w.Clone(t);
  EXPECT_EQ(copy.GetComponent<pf::Camera>(), nullptr);
  EXPECT_NE(copy.GetComponent<Holder>(), nullptr);
  EXPECT_EQ(log.LogCount("cannot be cloned"), 1);
}

TEST(Clone, OfALiveObjectCopiesItsChildrenButNotDestroyedOnes) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  Probe& a = AddProbe(w, j, "A");
  AddProbe(w, j, "Keep", &a.object());
  Probe& gone = AddProbe(w, j, "Gone", &a.object());
  // No frame runs before the clone, so Gone is marked but not yet freed. The copy must leave it
  // out by its mark.
  w.Destroy(gone.object());
  pf::Object& copy = w.Clone(a.object());
  EXPECT_NE(copy.FindChild("Keep"), nullptr);
  EXPECT_EQ(copy.FindChild("Gone"), nullptr);
  EXPECT_EQ(copy.children().size(), 1u);
}

// --- destroy after a delay ---

TEST(Destroy, AfterADelayInGameTime) {
  Journal j;
  pf::World w;
  pftest::LoadEmptyScene(w);
  Probe& p = AddProbe(w, j, "Doomed");
  pf::Ref<pf::Object> ref(p.object());
  w.Destroy(p.object(), 0.5f);
  // The delay is 0.5 s of game time and these frames use up 0.4 s. The ten frames at time scale 0
  // add nothing, so the single 0.1 s frame after them completes it.
  Step(w, 4);  // 0.4 s
  EXPECT_TRUE(ref);
  EXPECT_FALSE(ref->destroyed());
  w.time().timeScale = 0;
  Step(w, 10);
  EXPECT_TRUE(ref) << "time scale 0 holds a delayed destroy";
  w.time().timeScale = 1;
  w.Frame(0.1);  // 0.5 s
  EXPECT_FALSE(ref);
  EXPECT_EQ(j.Count("Doomed.destroy"), 1);
}

TEST(Destroy, DelayedDestroyOfAnAlreadyFreedObjectIsHarmless) {
  pf::World w;
  pftest::LoadEmptyScene(w);
  pf::Object& o = w.CreateObject("X");
  w.Destroy(o, 0.2f);
  // Frees the object at the end of the first frame, while the delayed request falls due only at
  // 0.2 s. Five frames go past that point, so the late request meets an object that no longer
  // exists.
  w.Destroy(o);
  Step(w, 5);
  EXPECT_EQ(w.FindByName("X", true), nullptr);
}

// --- scene loads ---

namespace {

// Keeps its own counts instead of writing to a journal. They show that a kept object is neither
// created again nor destroyed by a load, and that its frame hook goes on.
class Music : public pf::Component {
  PF_COMPONENT(Music)
 public:
  int creates = 0, destroys = 0, frames = 0;
  void OnCreate() override { ++creates; }
  void OnFrame() override { ++frames; }
  void OnDestroy() override { ++destroys; }
};

}  // namespace

TEST(SceneLoad, DestroysTheOldObjectsAndKeepsTheKeptOnes) {
  Journal j;
  pf::World w;
  pf::Object* music = nullptr;
  w.AddScene({"Main", [&](pf::World& world) {
                AddProbe(world, j, "Old1");
                Probe& old2 = AddProbe(world, j, "Old2");
                AddProbe(world, j, "Old2Child", &old2.object());
                // The builder runs again when Main is loaded a second time. Without this check the
                // return to Main would add a second Music beside the kept one.
                if (!world.FindByName("Music", true)) {
                  music = &world.CreateObject("Music");
                  music->AddComponent<Music>();
                  world.CreateObject("Track", music);
                  world.KeepAcrossLoads(*music->FindChild("Track"));  // keeps its root
                }
              }});
  w.AddScene({"Multiplayer", [&](pf::World& world) { AddProbe(world, j, "New"); }});
  w.LoadSceneNow(0);
  Step(w, 2);
  // References taken before the load show afterwards which objects were freed. Looking them up by
  // name would not do: a new object may bear the same name.
  pf::Ref<pf::Object> old1(w.Find("Old1")), old2c(w.Find("Old2Child"));
  pf::Ref<pf::Object> kept(music);
  Music* m = music->GetComponent<Music>();
  ASSERT_TRUE(old1 && old2c && kept);

  w.LoadScene("Multiplayer");
  EXPECT_EQ(w.ActiveSceneName(), "Main") << "carried out at the end of the frame";
  w.Frame(0.1);
  EXPECT_EQ(w.ActiveSceneName(), "Multiplayer");
  EXPECT_FALSE(old1);
  EXPECT_FALSE(old2c);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.Get(), music);
  EXPECT_NE(music->FindChild("Track"), nullptr);
  EXPECT_EQ(m->creates, 1);
  EXPECT_EQ(m->destroys, 0);
  EXPECT_EQ(j.Count("Old1.destroy"), 1);
  EXPECT_EQ(j.Count("Old2Child.destroy"), 1);
  EXPECT_EQ(j.Count("New.create"), 1);
  EXPECT_NE(w.Find("New"), nullptr);
  // Compared as a difference, since the count already holds the frames run before and during the
  // load.
  int framesBefore = m->frames;
  w.Frame(0.1);
  EXPECT_EQ(m->frames, framesBefore + 1) << "a kept object keeps running";

  // Back to the main scene by index: fresh objects, and the kept one stays single.
  w.LoadScene(0);
  w.Frame(0.1);
  EXPECT_EQ(w.ActiveSceneIndex(), 0);
  EXPECT_NE(w.Find("Old1"), nullptr);
  EXPECT_EQ(w.FindObjectsOfType<Music>().size(), 1u);
  EXPECT_EQ(j.Count("New.destroy"), 1);
}

TEST(SceneLoad, ReloadingTheSameSceneBuildsFreshObjects) {
  Journal j;
  pf::World w;
  w.AddScene({"Main", [&](pf::World& world) { AddProbe(world, j, "Thing"); }});
  w.LoadSceneNow(0);
  w.Frame(0.1);
  // The new object has the same name as the old one, so only this reference tells them apart: it
  // must go empty while the search by name succeeds.
  pf::Ref<pf::Object> first(w.Find("Thing"));
  w.LoadScene(0);
  w.Frame(0.1);
  EXPECT_FALSE(first);
  EXPECT_NE(w.Find("Thing"), nullptr);
  EXPECT_EQ(j.Count("Thing.create"), 2);
  EXPECT_EQ(j.Count("Thing.destroy"), 1);
}

TEST(SceneLoad, TheFirstLoadAskedForInAFrameWinsAndLaterOnesAreDropped) {
  Journal j;
  pf::World w;
  pftest::TraceLog log(w);
  w.AddScene({"Main", [&](pf::World& world) { AddProbe(world, j, "Thing"); }});
  w.AddScene({"Multiplayer", [&](pf::World& world) { AddProbe(world, j, "New"); }});
  w.LoadSceneNow(0);
  w.Frame(0.1);
  // This request wins although it only reloads the running scene. The two after it name the same
  // other scene, once by name and once by index, which gives two warnings with the same text.
  w.LoadScene(0);
  w.LoadScene("Multiplayer");
  w.LoadScene(1);
  w.Frame(0.1);
  EXPECT_EQ(w.ActiveSceneName(), "Main");
  // One creation from the start and one from the reload.
  EXPECT_EQ(j.Count("Thing.create"), 2);
  EXPECT_EQ(j.Count("New.create"), 0);
  EXPECT_EQ(log.LogCount("load of \"Multiplayer\" dropped: \"Main\" loads at the end of this frame"), 2);
  EXPECT_EQ(log.OfKind("scene").size(), 2u) << "the start, then one load";
  // Once carried out, the next request stands again.
  w.LoadScene("Multiplayer");
  w.Frame(0.1);
  EXPECT_EQ(w.ActiveSceneName(), "Multiplayer");
}

TEST(SceneLoad, UnknownSceneIsReportedAndNothingHappens) {
  Journal j;
  pf::World w;
  pftest::TraceLog log(w);
  w.AddScene({"Main", [&](pf::World& world) { AddProbe(world, j, "Thing"); }});
  w.LoadSceneNow(0);
  // Three ways to miss: an unknown name, an index past the end and a negative one. Each must leave
  // a warning and no pending load, so Thing is still there after the frame.
  w.LoadScene("Nowhere");
  w.LoadScene(7);
  w.LoadScene(-1);
  w.Frame(0.1);
  EXPECT_EQ(log.LogCount("no scene"), 3);
  EXPECT_NE(w.Find("Thing"), nullptr);
  EXPECT_EQ(w.SceneIndex("Main"), 0);
  EXPECT_FALSE(w.SceneIndex("Nowhere").has_value());
  EXPECT_EQ(w.SceneCount(), 1);
}

TEST(SceneLoad, TracesTheSceneWithoutTheContentSetUp) {
  pf::World w;
  pftest::TraceLog log(w);
  w.AddScene({"Main", [](pf::World& world) {
                pf::Object& o = world.CreateObject("Panel");
                o.SetActive(false);  // content set-up: not traced
              }});
  w.LoadSceneNow(0);
  // The builder switched Panel off, yet the scene event is the only one. The same kind of change
  // made after the load is traced, as the "active" event below shows.
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0]["kind"], "scene");
  EXPECT_EQ(log.events[0]["name"], "Main");
  EXPECT_EQ(log.events[0]["index"], 0);
  w.FindByName("Panel", true)->SetActive(true);
  auto active = log.OfKind("active");
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0]["object"], "Panel");
  EXPECT_EQ(active[0]["value"], true);
}

TEST(SceneLoad, WorldTeardownRunsTheDestroyHooksOfKeptObjectsToo) {
  // The journal lives outside the inner block because the destroy hooks run in the world's
  // destructor, and the counts are read after that.
  Journal j;
  {
    pf::World w;
    pftest::LoadEmptyScene(w);
    Probe& p = AddProbe(w, j, "Kept");
    w.KeepAcrossLoads(p.object());
    AddProbe(w, j, "Plain");
    w.Frame(0.1);
  }
  EXPECT_EQ(j.Count("Kept.destroy"), 1);
  EXPECT_EQ(j.Count("Plain.destroy"), 1);
}

TEST(SceneLoad, ClonesMadeWhileBuildingStartWithTheScene) {
  Journal j;
  pf::World w;
  w.AddScene({"Main", [&](pf::World& world) {
                pf::Object& t = world.CreateTemplate("Coin");
                // The template is handed the journal but writes no lines of its own; the two pairs
                // of Coin lines come from the clones, which take the pointer over.
                t.AddComponent<Probe>(&j);
                AddProbe(world, j, "First");
                world.Clone(t, {1, 0, 0}, pf::Quat::Identity());
                world.Clone(t, {2, 0, 0}, pf::Quat::Identity());
              }});
  w.LoadSceneNow(0);
  // Clones wait like other objects of the build: their hooks follow First's, in the order they
  // were made, and not inside Clone as they would outside a build.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"First.create", "First.enable", "Coin.create", "Coin.enable",
                                               "Coin.create", "Coin.enable"}));
  j.Clear();
  w.Frame(0.1);
  EXPECT_EQ(j.Count("Coin.first"), 2);
  // First and the two clones; the template's own probe is not counted.
  EXPECT_EQ(w.FindObjectsOfType<Probe>().size(), 3u);
}
