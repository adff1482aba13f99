// Sequences, timed calls, delayed callbacks and the time scale.
#include <gtest/gtest.h>

#include <memory>

#include "harness.h"
#include "platform/tween.h"

using pftest::AddProbe;
using pftest::Journal;
using pftest::Probe;
using pftest::Step;

namespace {

// Counts coroutine frames alive: a stopped sequence must free its frame.
struct Alive {
  // Points at a counter owned by the test, which must outlive each coroutine frame that holds a
  // guard.
  int* count;
  explicit Alive(int* c) : count(c) { ++*count; }
  ~Alive() { --*count; }
  // An implicit copy would skip the increment but still run the decrement, so the count would drop
  // below the number of live frames.
  Alive(const Alive&) = delete;
};

// Notes "tag@frame" each time it runs a step, then waits as asked.
pf::Sequence Ticker(Probe* owner, std::string tag, double wait, int* alive) {
  // The guard lives in the coroutine frame. It counts up when the body first runs, and its
  // destructor runs when the frame is destroyed, even while suspended at a wait.
  Alive guard(alive);
  pf::World& w = owner->world();
  // The loop has no exit, so a ticker ends only when its frame is destroyed during a wait. That
  // lets the tests read the effect of a stop from `alive`.
  for (;;) {
    owner->Note(tag + "@" + std::to_string(w.time().frameCount));
    co_await pf::Wait(wait);
  }
}

// One note on each side of a single wait. After "woke" the body runs off its end, so the sequence
// counts as finished.
pf::Sequence Waits(Probe* owner, double seconds) {
  pf::World& w = owner->world();
  owner->Note("start@" + std::to_string(w.time().frameCount));
  co_await pf::Wait(seconds);
  owner->Note("woke@" + std::to_string(w.time().frameCount));
}

pf::Sequence NextFrames(Probe* owner) {
  pf::World& w = owner->world();
  owner->Note("a@" + std::to_string(w.time().frameCount));
  co_await pf::NextFrame();
  owner->Note("b@" + std::to_string(w.time().frameCount));
  co_await pf::Wait(0);  // 0 seconds: the next frame
  owner->Note("c@" + std::to_string(w.time().frameCount));
}

// Each pass must wait for a new frame's end. If a second wait could be met within the same
// end-of-frame pass, both notes would carry the same frame number.
pf::Sequence EndOfFrames(Probe* owner, int times) {
  pf::World& w = owner->world();
  for (int i = 0; i < times; ++i) {
    co_await pf::EndOfFrame();
    owner->Note("eof@" + std::to_string(w.time().frameCount));
  }
}

pf::Sequence StopsItself(Probe* owner, int* alive) {
  Alive guard(alive);
  owner->Note("before");
  co_await pf::NextFrame();
  // Must match the name the test starts this sequence under. The body is still executing on its
  // frame here, so the frame can be freed only after the next suspension.
  owner->StopSequence("self");
  owner->Note("after stop");  // the current step still finishes
  co_await pf::NextFrame();
  owner->Note("never");
}

pf::Sequence DestroysItsObject(Probe* owner, int* alive) {
  Alive guard(alive);
  co_await pf::NextFrame();
  // The owner is used again on the next line, which works only because destruction is deferred:
  // the object is marked now and freed later.
  owner->world().Destroy(owner->object());
  owner->Note("destroyed");
  co_await pf::NextFrame();
  owner->Note("never");
}

struct SequenceTest : ::testing::Test {
  // Declared before the world: its teardown runs hooks and frees coroutine frames.
  int alive = 0;
  // Members are destroyed in reverse order, so the world goes first while the journal and the
  // counter still exist for the notes made in its teardown.
  Journal j;
  pf::World w;
  void SetUp() override { pftest::LoadEmptyScene(w); }
};

}  // namespace

// StartSequence runs the body up to its first wait before it returns. No frame has run yet, hence
// "start@0", and the suspended sequence is counted as running.
TEST_F(SequenceTest, FirstStepRunsAtOnce) {
  Probe& p = AddProbe(w, j, "P");
  p.StartSequence("s", Waits(&p, 1));
  EXPECT_EQ(j.lines, (std::vector<std::string>{"P.create", "P.enable", "P.start@0"}));
  EXPECT_TRUE(p.IsSequenceRunning("s"));
  EXPECT_EQ(w.sequenceCount(), 1u);
}

// Ten frames of 0.1 s make up the wait. Adding 0.1 ten times in double precision lands just under
// 1.0, so a bare comparison against such a sum would wake one frame late.
TEST_F(SequenceTest, WaitIsInGameTime) {
  Probe& p = AddProbe(w, j, "P");
  p.StartSequence("s", Waits(&p, 1.0));
  Step(w, 9);  // 0.9 s
  EXPECT_EQ(j.IndexOf("P.woke@9"), -1);
  w.Frame(0.1);  // 1.0 s
  EXPECT_NE(j.IndexOf("P.woke@10"), -1);
  EXPECT_FALSE(p.IsSequenceRunning("s"));
  EXPECT_EQ(w.sequenceCount(), 0u);
}

// At scale 0.5 a 0.1 s frame adds 0.05 s of game time, so a 1.0 s wait takes 20 frames while the
// unscaled clock reaches 2.0 s.
TEST_F(SequenceTest, WaitStretchesWithTheTimeScale) {
  Probe& p = AddProbe(w, j, "P");
  w.time().timeScale = 0.5f;
  p.StartSequence("s", Waits(&p, 1.0));
  Step(w, 19);
  EXPECT_EQ(j.FirstWithSuffix("@20"), -1);
  w.Frame(0.1);
  EXPECT_NE(j.IndexOf("P.woke@20"), -1);
  EXPECT_NEAR(w.time().time, 1.0, 1e-6);
  EXPECT_NEAR(w.time().unscaledTime, 2.0, 1e-6);
  EXPECT_FLOAT_EQ(w.time().deltaTime, 0.05f);
  EXPECT_FLOAT_EQ(w.time().unscaledDeltaTime, 0.1f);
}

TEST_F(SequenceTest, NextFrameAndWaitZeroResumeOnTheFollowingFrame) {
  Probe& p = AddProbe(w, j, "P");
  // The sequence starts inside frame 1, so its first note is a@1. Each of the two waits then costs
  // exactly one frame, giving b@2 and c@3.
  p.onFirstFrame = [](Probe& self) { self.StartSequence("n", NextFrames(&self)); };
  Step(w, 4);
  EXPECT_NE(j.IndexOf("P.a@1"), -1);
  EXPECT_NE(j.IndexOf("P.b@2"), -1);
  EXPECT_NE(j.IndexOf("P.c@3"), -1);
}

TEST_F(SequenceTest, SequencesResumeAfterOnFrameAndBeforeOnAfterFrame) {
  Probe& p = AddProbe(w, j, "P");
  p.StartSequence("t", Ticker(&p, "tick", 0, &alive));
  // Drops the create and enable notes and the first step's tick@0, so the journal holds the order
  // of a single frame.
  j.Clear();
  w.Frame(0.1);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"P.first", "P.frame", "P.tick@1", "P.after"}));
}

TEST_F(SequenceTest, EndOfFrameResumesAfterEveryOnAfterFrame) {
  Probe& a = AddProbe(w, j, "A");
  AddProbe(w, j, "B");
  AddProbe(w, j, "C");
  a.onFrame = [](Probe& self) {
    // The hook runs each frame, so the check on the frame number keeps it from starting a second
    // sequence in frame 2.
    if (self.world().time().frameCount == 1) self.StartSequence("e", EndOfFrames(&self, 2));
  };
  w.Frame(0.1);
  int eof = j.IndexOf("A.eof@1");
  ASSERT_NE(eof, -1);
  EXPECT_GT(eof, j.LastWithSuffix(".after"));
  // C was added last and its after-frame hook runs last, so being later than C.after means being
  // later than all three hooks.
  EXPECT_EQ(j.LastWithSuffix(".after"), j.IndexOf("C.after"));
  w.Frame(0.1);
  EXPECT_NE(j.IndexOf("A.eof@2"), -1) << "a second end-of-frame wait is the next frame's end";
  EXPECT_GT(j.IndexOf("A.eof@2"), j.LastIndexOf("C.after"));
}

// B's hook is the last after-frame hook of the frame. A wait begun there must still join the
// end-of-frame pass that follows, not slip to frame 2.
TEST_F(SequenceTest, EndOfFrameStartedInTheAfterFrameStepStillResumesThisFrame) {
  AddProbe(w, j, "A");
  Probe& b = AddProbe(w, j, "B");
  b.onAfterFrame = [](Probe& self) {
    if (self.world().time().frameCount == 1) self.StartSequence("e", EndOfFrames(&self, 1));
  };
  w.Frame(0.1);
  EXPECT_NE(j.IndexOf("B.eof@1"), -1);
}

TEST_F(SequenceTest, StopByNameAndAll) {
  Probe& p = AddProbe(w, j, "P");
  p.StartSequence("one", Ticker(&p, "one", 0, &alive));
  p.StartSequence("two", Ticker(&p, "two", 0, &alive));
  p.StartSequence("two", Ticker(&p, "two'", 0, &alive));  // names need not be unique
  // All three first steps have run inside StartSequence, so the three guards already exist before
  // any frame.
  EXPECT_EQ(alive, 3);
  w.Frame(0.1);
  p.StopSequence("two");
  // Both sequences named "two" go at once, 3 to 1, and their frames are freed by the call itself
  // rather than in the next frame.
  EXPECT_EQ(alive, 1);
  EXPECT_TRUE(p.IsSequenceRunning("one"));
  EXPECT_FALSE(p.IsSequenceRunning("two"));
  p.StopSequence("");  // an empty name stops nothing
  EXPECT_TRUE(p.IsSequenceRunning("one"));
  j.Clear();
  w.Frame(0.1);
  EXPECT_EQ(j.Count("P.one@2"), 1);
  EXPECT_EQ(j.Count("P.two@2"), 0);
  p.StopAllSequences();
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(p.IsSequenceRunning("one"));
  j.Clear();
  w.Frame(0.1);
  EXPECT_EQ(j.FirstWithSuffix("@3"), -1);
  EXPECT_EQ(w.sequenceCount(), 0u);
}

// Names are looked up per component: the same name on A and B stands for two independent
// sequences, and stopping A's leaves B's frame alive.
TEST_F(SequenceTest, StoppingOneComponentsSequencesLeavesOthersAlone) {
  Probe& a = AddProbe(w, j, "A");
  Probe& b = AddProbe(w, j, "B");
  a.StartSequence("s", Ticker(&a, "s", 0, &alive));
  b.StartSequence("s", Ticker(&b, "s", 0, &alive));
  a.StopAllSequences();
  EXPECT_FALSE(a.IsSequenceRunning("s"));
  EXPECT_TRUE(b.IsSequenceRunning("s"));
  EXPECT_EQ(alive, 1);
}

TEST_F(SequenceTest, DeactivationStopsTheSequencesOfTheObjectAndItsChildren) {
  Probe& parent = AddProbe(w, j, "Parent");
  Probe& child = AddProbe(w, j, "Child", &parent.object());
  parent.StartSequence("s", Ticker(&parent, "tick", 0.1, &alive));
  child.StartSequence("s", Ticker(&child, "tick", 0.1, &alive));
  w.Frame(0.1);
  parent.object().SetActive(false);
  // The parent's deactivation reaches the child, and both frames are gone as soon as SetActive
  // returns, with no further frame needed.
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(child.IsSequenceRunning("s"));
  parent.object().SetActive(true);
  j.Clear();
  Step(w, 3);
  EXPECT_EQ(j.FirstWithSuffix("@2"), -1);
  EXPECT_EQ(j.FirstWithSuffix("@4"), -1) << "reactivation does not bring them back";
}

// Disabling differs from deactivating: the component's sequences go on being resumed as long as
// its object is active.
TEST_F(SequenceTest, DisablingTheComponentLetsItsSequencesRun) {
  Probe& p = AddProbe(w, j, "P");
  p.StartSequence("s", Ticker(&p, "tick", 0, &alive));
  p.SetEnabled(false);
  w.Frame(0.1);
  EXPECT_NE(j.IndexOf("P.tick@1"), -1);
}

TEST_F(SequenceTest, DestructionStopsTheSequencesAndFreesTheirFrames) {
  Probe& p = AddProbe(w, j, "P");
  p.StartSequence("s", Ticker(&p, "tick", 0, &alive));
  w.Frame(0.1);
  // Destroy only marks the object. The ticker is due in the next frame, where it must be skipped,
  // and both its frame and the object are gone by that frame's end.
  w.Destroy(p.object());
  j.Clear();
  w.Frame(0.1);
  EXPECT_EQ(j.IndexOf("P.tick@2"), -1) << "no step on a marked owner";
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(w.sequenceCount(), 0u);
  Step(w, 3);
}

TEST_F(SequenceTest, ASequenceThatStopsItselfFinishesItsStepAndNeverResumes) {
  Probe& p = AddProbe(w, j, "P");
  p.StartSequence("self", StopsItself(&p, &alive));
  // Frame 1 resumes the body, which stops itself, writes "after stop" and suspends again. The
  // remaining frames give a wrong resume the chance to write "never".
  Step(w, 4);
  EXPECT_NE(j.IndexOf("P.after stop"), -1);
  EXPECT_EQ(j.IndexOf("P.never"), -1);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(w.sequenceCount(), 0u);
}

// Same pattern as stopping itself, but the stop comes from the owner's destruction while the
// sequence's own step is on the stack.
TEST_F(SequenceTest, ASequenceThatDestroysItsObjectNeverResumes) {
  Probe& p = AddProbe(w, j, "P");
  p.StartSequence("s", DestroysItsObject(&p, &alive));
  Step(w, 4);
  EXPECT_NE(j.IndexOf("P.destroyed"), -1);
  EXPECT_EQ(j.IndexOf("P.never"), -1);
  EXPECT_EQ(alive, 0);
}

TEST_F(SequenceTest, NotStartedOnAnInactiveObject) {
  pftest::TraceLog log(w);
  Probe& p = AddProbe(w, j, "P");
  p.object().SetActive(false);
  // The coroutine object is created by the call, but its body must not start: no first note, no
  // guard left alive, and one log entry instead.
  p.StartSequence("s", Ticker(&p, "tick", 0, &alive));
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(p.IsSequenceRunning("s"));
  EXPECT_EQ(log.LogCount("not started"), 1);
}

TEST_F(SequenceTest, SequenceStartedByASequenceRunsItsFirstStepAtOnce) {
  Probe& p = AddProbe(w, j, "P");
  struct Local {
    // Parameters of a static function are copied into the coroutine frame. Captures of a lambda
    // coroutine would stay in the lambda object and dangle once that is gone.
    static pf::Sequence Outer(Probe* self, int* alive) {
      co_await pf::NextFrame();
      self->StartSequence("inner", Ticker(self, "inner", 0, alive));
      self->Note("outer done");
    }
  };
  p.StartSequence("outer", Local::Outer(&p, &alive));
  w.Frame(0.1);
  EXPECT_LT(j.IndexOf("P.inner@1"), j.IndexOf("P.outer done"));
  j.Clear();
  w.Frame(0.1);
  // Exactly one note: a sequence added while others are being resumed must be neither lost nor
  // resumed twice in the next frame.
  EXPECT_EQ(j.Count("P.inner@2"), 1);
}

// --- timed calls ---

TEST_F(SequenceTest, InvokeCallsTheNamedHandlerOnceAfterTheDelay) {
  // A delay of 0.5 s falls due in the fifth 0.1 s frame. The ten extra frames show that the call
  // is dropped after it is made.
  Probe& p = AddProbe(w, j, "P");
  p.Invoke("Ping", 0.5f);
  EXPECT_TRUE(p.IsInvoking("Ping"));
  Step(w, 4);
  EXPECT_EQ(p.pings, 0);
  w.Frame(0.1);
  EXPECT_EQ(p.pings, 1);
  EXPECT_FALSE(p.IsInvoking("Ping"));
  Step(w, 10);
  EXPECT_EQ(p.pings, 1);
}

TEST_F(SequenceTest, InvokeRepeatingCallsAtTheInterval) {
  Probe& p = AddProbe(w, j, "P");
  // The first argument is the delay to the first call, the second the gap between calls, so call k
  // is due at 0.2 + 0.3k seconds, counting from k = 0.
  p.InvokeRepeating("Ping", 0.2f, 0.3f);
  Step(w, 19);  // 1.9 s: calls at 0.2, 0.5, 0.8, 1.1, 1.4 and 1.7
  EXPECT_EQ(p.pings, 6);
  EXPECT_TRUE(p.IsInvoking("Ping"));
  Step(w, 3);  // 2.2 s: and 2.0
  EXPECT_EQ(p.pings, 7);
}

// With an interval of 0 a repeating call would stay due without end, so it is treated as a single
// call and removed.
TEST_F(SequenceTest, RepeatingWithIntervalZeroCallsOnce) {
  Probe& p = AddProbe(w, j, "P");
  p.InvokeRepeating("Ping", 0.1f, 0);
  Step(w, 10);
  EXPECT_EQ(p.pings, 1);
  EXPECT_FALSE(p.IsInvoking("Ping"));
}

TEST_F(SequenceTest, CancelByNameAndAll) {
  Probe& p = AddProbe(w, j, "P");
  p.InvokeRepeating("Ping", 0.1f, 0.1f);
  p.Invoke("Add", 0.1f);  // Add takes an argument: reported, not called
  Probe& other = AddProbe(w, j, "Other");
  other.InvokeRepeating("Ping", 0.1f, 0.1f);
  p.CancelInvoke("Ping");
  EXPECT_FALSE(p.IsInvoking("Ping"));
  EXPECT_TRUE(p.IsInvoking("Add"));
  EXPECT_TRUE(other.IsInvoking("Ping"));
  p.CancelInvoke();
  EXPECT_FALSE(p.IsInvoking("Add"));
  Step(w, 5);
  EXPECT_EQ(p.pings, 0);
  EXPECT_EQ(p.sum, 0);
  EXPECT_EQ(other.pings, 5);
}

// The cancel is issued from the frame hook, which polls the counter. Ping is due in each of the
// ten frames, yet the count must stop at 3.
TEST_F(SequenceTest, AHandlerCanCancelItsOwnRepeatingCall) {
  Probe& p = AddProbe(w, j, "P");
  p.InvokeRepeating("Ping", 0.1f, 0.1f);
  p.onFrame = [](Probe& self) {
    if (self.pings == 3) self.CancelInvoke("Ping");
  };
  Step(w, 10);
  EXPECT_EQ(p.pings, 3);
}

TEST_F(SequenceTest, TimedCallOfAMissingHandlerIsReported) {
  pftest::TraceLog log(w);
  Probe& p = AddProbe(w, j, "P");
  p.Invoke("Nope", 0);
  w.Frame(0.1);
  EXPECT_EQ(log.LogCount("\"Nope\""), 1);
}

// Unlike sequences, timed calls survive deactivation: three frames on the inactive object make
// three calls.
TEST_F(SequenceTest, TimedCallsKeepRunningOnAnInactiveObjectButNotOnADestroyedOne) {
  Probe& p = AddProbe(w, j, "P");
  p.InvokeRepeating("Ping", 0.1f, 0.1f);
  p.object().SetActive(false);
  Step(w, 3);
  EXPECT_EQ(p.pings, 3);
  // The handle reads false once the object is gone. The reference `p` dangles from then on, so
  // only `ref` is checked after the frame.
  pf::Ref<Probe> ref(p);
  w.Destroy(p.object());
  w.Frame(0.1);
  EXPECT_FALSE(ref);
  Step(w, 3);  // ASan would catch a call on the freed owner
}

TEST_F(SequenceTest, TimedCallsAreNotMadeOnAnOwnerMarkedForDestruction) {
  Probe& a = AddProbe(w, j, "A");
  Probe& b = AddProbe(w, j, "B");
  b.Invoke("Ping", 0.1f);
  // Frame hooks run before the timed calls of the same frame, so B is already marked when its call
  // falls due.
  a.onFrame = [](Probe& self) { self.world().Destroy(*self.world().Find("B")); };
  w.Frame(0.1);
  EXPECT_EQ(j.Count("B.Ping"), 0) << "B was destroyed before the call was due in this frame";
}

// --- delayed callbacks ---

TEST_F(SequenceTest, DelayedCallbackRunsOnceAndIsSkippedWhenItsOwnerIsGone) {
  pf::Object& owner = w.CreateObject("Owner");
  pf::Object& doomed = w.CreateObject("Doomed");
  int ran = 0, ranDoomed = 0;
  // 0.3 s is the third frame. Both callbacks have the same delay, so the only difference between
  // them is that one owner is destroyed first.
  w.tweens().DelayedCall(owner, 0.3f, [&] { ++ran; });
  w.tweens().DelayedCall(doomed, 0.3f, [&] { ++ranDoomed; });
  w.Destroy(doomed);
  Step(w, 2);
  EXPECT_EQ(ran, 0);
  Step(w, 1);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(ranDoomed, 0);
  Step(w, 5);
  EXPECT_EQ(ran, 1);
}

TEST_F(SequenceTest, DelayedCallbackMayScheduleAnother) {
  pf::Object& owner = w.CreateObject("Owner");
  std::vector<int64_t> frames;
  w.tweens().DelayedCall(owner, 0.1f, [&] {
    frames.push_back(w.time().frameCount);
    // The delay counts from the frame that schedules it: first call in frame 1, 0.2 s later is
    // frame 3. The captures refer to the test's locals, not to the outer lambda, so they outlast
    // it.
    w.tweens().DelayedCall(owner, 0.2f, [&] { frames.push_back(w.time().frameCount); });
  });
  Step(w, 5);
  EXPECT_EQ(frames, (std::vector<int64_t>{1, 3}));
}

TEST_F(SequenceTest, PostedCallbacksRunInTheInputStepOfALaterFrame) {
  std::vector<int64_t> frames;
  w.Post([&] { frames.push_back(w.time().frameCount); });
  w.Post([&] { frames.push_back(w.time().frameCount); }, 3);
  w.time().timeScale = 0;  // posted callbacks count frames, not game time
  Step(w, 4);
  EXPECT_EQ(frames, (std::vector<int64_t>{1, 3}));
}

// --- time scale 0 ---

TEST_F(SequenceTest, TimeScaleZeroFreezesWaitsTimedCallsTweensAndDelayedCalls) {
  Probe& p = AddProbe(w, j, "P");
  // One frame at normal scale moves the clock to 0.1 s, so the frozen clock is checked against a
  // value other than its start.
  w.Frame(0.1);
  p.StartSequence("w", Waits(&p, 0.3));
  p.Invoke("Ping", 0.3f);
  p.InvokeRepeating("Add", 0.1f, 0.1f);
  int delayed = 0;
  w.tweens().DelayedCall(p.object(), 0.3f, [&] { ++delayed; });
  w.tweens().MoveBy(p.object(), {{"x", 10}, {"time", 1}, {"easeType", "linear"}});
  w.time().timeScale = 0;
  Step(w, 50);
  for (auto& l : j.lines) EXPECT_EQ(l.find("woke"), std::string::npos) << l;
  EXPECT_EQ(p.pings, 0);
  EXPECT_EQ(p.sum, 0);
  EXPECT_EQ(delayed, 0);
  EXPECT_FLOAT_EQ(p.transform().localPosition().x, 0);
  EXPECT_FLOAT_EQ(w.time().deltaTime, 0);
  EXPECT_NEAR(w.time().time, 0.1, 1e-9);
  // Frame hooks keep running, on a frozen clock.
  EXPECT_EQ(j.Count("P.frame"), 51);
  w.time().timeScale = 1;
  // Three frames give the missing 0.3 s, so the wait, the call and the callback all complete, and
  // the linear move of 10 units per second has covered 3.
  Step(w, 3);
  EXPECT_EQ(p.pings, 1);
  EXPECT_EQ(p.sum, 0) << "Add takes an argument; the timed call reports it and calls nothing";
  EXPECT_EQ(delayed, 1);
  bool woke = false;
  // Searched by prefix, because the frozen frames count too and the frame number of the wake is
  // not what matters here.
  for (auto& l : j.lines) woke = woke || l.find("woke@") != std::string::npos;
  EXPECT_TRUE(woke);
  EXPECT_NEAR(p.transform().localPosition().x, 3, 1e-3);
}
