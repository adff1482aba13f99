// The UI model: buttons, texts, fills, input fields and canvas rectangles.
#include <gtest/gtest.h>

#include "harness.h"
#include "platform/ui.h"

using pftest::Journal;
using pftest::Probe;

namespace {

// Members are destroyed in reverse order, so the journal handed to the probes outlives the world
// that holds them. A tap is simulated by calling Click, whose result says whether the button took
// it, apart from whether a listener did anything.
struct UiTest : ::testing::Test {
  Journal j;
  pf::World w;
  void SetUp() override { pftest::LoadEmptyScene(w); }
};

}  // namespace

// Each condition is put back before the next one is broken, so every refusal has a single cause.
// The two taps that count are the first one and the one after everything is restored.
TEST_F(UiTest, ButtonClicksOnlyWhenActiveInTheHierarchyAndInteractable) {
  pf::Object& panel = w.CreateObject("Panel");
  pf::Object& o = w.CreateObject("Play", &panel);
  auto& b = o.AddComponent<pf::Button>();
  int clicks = 0;
  b.AddListener([&] { ++clicks; });
  EXPECT_TRUE(b.Click());
  EXPECT_EQ(clicks, 1);
  // The parent is switched off, not the button's own object: activity is judged over the whole
  // chain of ancestors.
  panel.SetActive(false);
  EXPECT_FALSE(b.Click());
  panel.SetActive(true);
  b.SetInteractable(false);
  EXPECT_FALSE(b.Click());
  b.SetInteractable(true);
  b.SetEnabled(false);
  EXPECT_FALSE(b.Click());
  b.SetEnabled(true);
  EXPECT_TRUE(b.Click());
  EXPECT_EQ(clicks, 2);
  // No frame runs between this and the tap, so the object is only marked and the reference b can
  // still be called.
  w.Destroy(o);
  EXPECT_FALSE(b.Click()) << "a button marked for destruction takes no taps";
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, BoundHandlerIsCalledOnTheTargetWhileItLives) {
  Probe& target = pftest::AddProbe(w, j, "Target");
  auto& b = w.CreateObject("Button").AddComponent<pf::Button>();
  b.Bind(pf::Ref<pf::Component>(target), "Ping");
  b.Bind(pf::Ref<pf::Component>(target), "Nope");
  // The log starts after both Bind calls, so the one line counted for "Nope" is the tap's own
  // warning and not the one given at binding. The broken binding does not keep "Ping" from being
  // called.
  pftest::TraceLog log(w);
  EXPECT_TRUE(b.Click());
  EXPECT_EQ(target.pings, 1);
  EXPECT_EQ(log.LogCount("\"Nope\""), 1);
  EXPECT_EQ(b.listenerCount(), 2u);
  w.Destroy(target.object());
  // The frame carries the destruction out, so the next tap finds the target really gone and not
  // merely marked.
  w.Frame(0.1);
  EXPECT_TRUE(b.Click()) << "the click happens; the gone target is skipped";
  b.RemoveAllListeners();
  EXPECT_EQ(b.listenerCount(), 0u);
}

// A tap runs the listeners that were there when it began. If it walked the growing list, added
// would be 1 after the first tap already. The second tap runs the one added by the first and adds
// another, which waits in turn, so added is 1 and not 2.
TEST_F(UiTest, ListenerAddedDuringAClickRunsFromTheNextClick) {
  auto& b = w.CreateObject("Button").AddComponent<pf::Button>();
  int first = 0, added = 0;
  b.AddListener([&] {
    ++first;
    b.AddListener([&] { ++added; });
  });
  b.Click();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(added, 0);
  b.Click();
  EXPECT_EQ(added, 1);
}

// The target lies outside the template, so the copy's binding must still point to that same probe.
// Only the copy is tapped.
TEST_F(UiTest, ClonedButtonCarriesItsBindings) {
  Probe& target = pftest::AddProbe(w, j, "Target");
  pf::Object& t = w.CreateTemplate("Entry");
  t.AddComponent<pf::Button>().Bind(pf::Ref<pf::Component>(target), "Ping");
  pf::Object& copy = w.Clone(t);
  copy.GetComponent<pf::Button>()->Click();
  EXPECT_EQ(target.pings, 1);
}

TEST_F(UiTest, BindingOnceNeverStacksAndUnbindTakesOnlyThatBinding) {
  Probe& target = pftest::AddProbe(w, j, "Target");
  Probe& other = pftest::AddProbe(w, j, "Other");
  auto& b = w.CreateObject("Button").AddComponent<pf::Button>();
  b.Bind(pf::Ref<pf::Component>(target), "Ping");
  b.AddListener([] {});
  EXPECT_TRUE(b.IsBound(target, "Ping"));
  EXPECT_FALSE(b.IsBound(target, "Say"));
  EXPECT_FALSE(b.IsBound(other, "Ping")) << "the same handler on another target is another binding";
  b.Bind(pf::Ref<pf::Component>(other), "Ping");
  // Three entries are in the list here: the binding to target, the plain listener and the binding
  // to other. A binding is matched by target and handler name together, so just the first goes and
  // two remain.
  b.Unbind(target, "Ping");
  EXPECT_FALSE(b.IsBound(target, "Ping"));
  EXPECT_EQ(b.listenerCount(), 2u) << "the plain listener and the other target's binding stay";
  b.Click();
  EXPECT_EQ(target.pings, 0);
  EXPECT_EQ(other.pings, 1);
}

// A binding's name is checked when the content makes it, not at the first tap: the
// warning names the button, the handler and the target, so a scene's test that
// looks for it points straight at the misspelt line.
TEST_F(UiTest, BindingChecksTheHandlerNameWhenItIsMade) {
  struct Case {
    const char* handler;
    bool toNothing;
    const char* warning;  // empty: a sound binding
  } cases[] = {
      {"Ping", false, ""},
      {"Pnig", false, "button \"Play\" is bound to \"Pnig\", which Probe does not have"},
      {"ping", false, "button \"Play\" is bound to \"ping\", which Probe does not have"},
      {"Add", false, "button \"Play\" is bound to \"Add\" on Probe, which takes 1 argument and a tap gives none"},
      {"Ping", true, "button \"Play\" is bound to \"Ping\" on nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.handler) + (c.toNothing ? " on nothing" : ""));
    Probe& target = pftest::AddProbe(w, j, "Target");
    auto& b = w.CreateObject("Play").AddComponent<pf::Button>();
    // The log starts before Bind here, because the warning is expected at that very call.
    pftest::TraceLog log(w);
    pf::Ref<pf::Component> to = c.toNothing ? pf::Ref<pf::Component>() : pf::Ref<pf::Component>(target);
    const bool sound = *c.warning == 0;
    EXPECT_EQ(b.Bind(to, c.handler), sound);
    // The loose text is counted before the exact one, so that a second warning with other wording
    // would show up too.
    EXPECT_EQ(log.LogCount("is bound to"), sound ? 0 : 1);
    if (!sound) {
      EXPECT_EQ(log.LogCount(c.warning), 1);
    }
    // The binding stays either way; a tap on a broken one warns and calls nothing.
    EXPECT_EQ(b.listenerCount(), 1u);
    EXPECT_TRUE(b.Click());
    EXPECT_EQ(target.pings, sound ? 1 : 0);
    // The sum stays 0 in the round that binds "Add", too: a handler that wants an argument is not
    // called with a made-up one.
    EXPECT_EQ(target.sum, 0);
    // Both objects go before the next round, which makes a new "Play" and a new "Target" under the
    // same names.
    w.Destroy(b.object());
    w.Destroy(target.object());
    w.Frame(0.1);
  }
}

// Taps in the frame a scene load was asked for, before it is carried out.
TEST_F(UiTest, ButtonsOfASceneBeingLeftTakeNoTapsButKeptOnesDo) {
  pftest::TraceLog log(w);
  auto& leave = w.CreateObject("Leave").AddComponent<pf::Button>();
  pf::Object& kept = w.CreateObject("Kept");
  // Only the parent is kept across the load; the button is its child, so this also checks that
  // keeping an object covers what is below it.
  auto& mute = w.CreateObject("Mute", &kept).AddComponent<pf::Button>();
  w.KeepAcrossLoads(kept);
  int leaves = 0, mutes = 0;
  leave.AddListener([&] {
    ++leaves;
    // The load is only asked for here and carried out in the next frame. Until then the button
    // still exists, and without the check a double tap would run its listener twice.
    w.LoadScene(0);
  });
  mute.AddListener([&] { ++mutes; });
  EXPECT_TRUE(leave.Click());
  EXPECT_TRUE(w.SceneLoadPending());
  EXPECT_FALSE(leave.Click());
  EXPECT_FALSE(leave.Click());
  EXPECT_TRUE(mute.Click()) << "a button kept across the load is not leaving";
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(mutes, 1);
  EXPECT_EQ(log.LogCount("tap on \"Leave\" dropped"), 2);
  // The old scene goes in this frame, so leave must not be used after it; mute lives on with its
  // listener.
  w.Frame(0.1);
  EXPECT_FALSE(w.SceneLoadPending());
  EXPECT_TRUE(mute.Click());
}

// The fill starts at 1. Setting 1 changes nothing, 0.5 is traced, the second 0.5 is not, 2 is cut
// to 1 and traced, and -1 is cut to 0 and traced: three records for five calls.
TEST_F(UiTest, FillIsTracedOnChangeOnlyAndClamped) {
  pftest::TraceLog log(w);
  auto& img = w.CreateObject("HealthBar").AddComponent<pf::Image>();
  EXPECT_FLOAT_EQ(img.fillAmount(), 1);
  img.SetFillAmount(1);
  img.SetFillAmount(0.5f);
  img.SetFillAmount(0.5f);
  img.SetFillAmount(2);
  img.SetFillAmount(-1);
  auto fills = log.OfKind("fill");
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0]["object"], "HealthBar");
  EXPECT_DOUBLE_EQ(fills[0]["value"].get<double>(), 0.5);
  EXPECT_DOUBLE_EQ(fills[1]["value"].get<double>(), 1);
  EXPECT_DOUBLE_EQ(fills[2]["value"].get<double>(), 0);
  EXPECT_FLOAT_EQ(img.fillAmount(), 0);
}

// Unlike a fill, a text is traced even when it does not change, so the repeated "120" gives two
// records. The last value checks that accents, a four-byte character and quotes come back from the
// trace unharmed.
TEST_F(UiTest, TextIsTracedAtEverySetButNotAtInit) {
  pftest::TraceLog log(w);
  auto& t = w.CreateObject("Cash").AddComponent<pf::Text>();
  t.InitText("100");
  t.SetText("120");
  t.SetText("120");
  t.SetText("Ünïcødé 👊 \"quoted\"");
  auto texts = log.OfKind("text");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0]["object"], "Cash");
  EXPECT_EQ(texts[0]["value"], "120");
  EXPECT_EQ(texts[1]["value"], "120");
  EXPECT_EQ(texts[2]["value"], "Ünïcødé 👊 \"quoted\"");
  EXPECT_EQ(t.text(), "Ünïcødé 👊 \"quoted\"");
}

// The limit counts characters, not bytes: in UTF-8 "Zoë" is three characters in four bytes, so a
// cut after three bytes would split the last one. A limit of 0 means none. The callback runs once
// for each SetText, also when the text was cut.
TEST_F(UiTest, InputFieldCutsAtTheLimitOnACharacterBoundary) {
  auto& f = w.CreateObject("Name").AddComponent<pf::InputField>();
  std::vector<std::string> seen;
  f.onValueChanged = [&](const std::string& s) { seen.push_back(s); };
  f.characterLimit = 3;
  f.SetText("Zoë😀abc");
  EXPECT_EQ(f.text(), "Zoë");
  f.SetText("ab");
  EXPECT_EQ(f.text(), "ab");
  f.characterLimit = 0;
  f.SetText("a long name without limit");
  EXPECT_EQ(f.text(), "a long name without limit");
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(UiTest, CanvasRectanglesNestInTheirParents) {
  pf::Object& canvas = w.CreateObject("Canvas");
  canvas.AddComponent<pf::UIRect>().size = {pf::kCanvasWidth, pf::kCanvasHeight};
  auto& canvasRect = *canvas.GetComponent<pf::UIRect>();
  pf::UIRect::Rect full = canvasRect.CanvasRect();
  EXPECT_FLOAT_EQ(full.x, 0);
  EXPECT_FLOAT_EQ(full.y, 0);
  EXPECT_FLOAT_EQ(full.w, 720);
  EXPECT_FLOAT_EQ(full.h, 1280);
  pf::Object& panel = w.CreateObject("Panel", &canvas);
  auto& pr = panel.AddComponent<pf::UIRect>();
  pr.anchor = {1, 1};
  pr.offset = {-50, -50};
  // The anchor {1, 1} is the canvas corner (720, 1280); the offset moves the centre to (670,
  // 1230), and half the size of 100 puts the low corner at (620, 1180).
  pr.size = {100, 100};
  pf::UIRect::Rect r = pr.CanvasRect();
  EXPECT_FLOAT_EQ(r.x, 620);
  EXPECT_FLOAT_EQ(r.y, 1180);
  EXPECT_TRUE(r.Contains(670, 1230));
  EXPECT_FALSE(r.Contains(600, 1230));
  // "Plain" has no rectangle and is passed over. The anchor {0, 0} is then the panel's low corner
  // (620, 1180), and half of 10 by 20 off that gives (615, 1170).
  pf::Object& inner = w.CreateObject("Inner", &w.CreateObject("Plain", &panel));
  auto& ir = inner.AddComponent<pf::UIRect>();
  ir.anchor = {0, 0};
  ir.size = {10, 20};
  pf::UIRect::Rect i = ir.CanvasRect();
  EXPECT_FLOAT_EQ(i.x, 615) << "placed in the nearest ancestor with a rectangle";
  EXPECT_FLOAT_EQ(i.y, 1170);
}
