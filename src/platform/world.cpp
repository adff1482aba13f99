/*
 * Runs the game world: it owns the objects and scenes and drives each frame through fixed phases,
 * from input to cleanup. Hooks, timers, sequences and delayed calls run inside those phases and
 * may create, destroy or schedule more, so the loops go by index over lists that can grow, and
 * ended entries are marked first and erased later. An immediate Destroy only marks and queues;
 * FreeDestroyed does the freeing, in the cleanup phase or outside a frame. A load asked for
 * through LoadScene waits for that same phase, where the old scene is unloaded before the new one
 * is built.
 */
#include "platform/world.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/tween.h"

namespace pf {

// One started coroutine and what it waits for. The handle is destroyed by whichever ends it:
// ResumeSequence, StopSequences or the world's destructor. Entries are held by pointer, so a
// reference to one stays good while its step starts more sequences.
struct World::SequenceEntry {
  Component* owner = nullptr;
  std::string name;
  Sequence::Handle handle;
  WaitRequest::Kind waiting = WaitRequest::Kind::None;
  double wakeTime = 0;
  // Frame and phase of the last suspension; RunSequences compares them so that a wait is not over
  // in the very pass that began it.
  int64_t suspendFrame = 0;
  Phase suspendPhase = Phase::Outside;
  // True while the coroutine is on the call stack, when its frame must not be destroyed.
  bool running = false;
  bool dead = false;
};

// A call by name on a component, due at a scaled game time. An interval of 0 or less makes it fire
// once.
struct World::TimerEntry {
  Component* owner = nullptr;
  std::string name;
  double due = 0;
  float interval = 0;
  bool dead = false;
  // The handler, looked up once for the owner's table (tables do not change once made).
  const HandlerTable* table = nullptr;
  const Handler* handler = nullptr;
};

// The owner is a Ref and not a pointer, so RunDelayed can tell when it has been freed in the
// meantime.
struct World::DelayedEntry {
  Ref<Object> owner;
  double due = 0;
  std::function<void()> fn;
  bool dead = false;
};

World::World(uint64_t seed)
    : random_(seed), tweens_(std::make_unique<Tweener>(*this)), physics_(std::make_unique<PhysicsWorld>(*this)) {
  services_.ads = MakeLocalAds(*this);
  services_.analytics = MakeLocalAnalytics(*this);
  services_.rating = MakeLocalRating(*this);
  services_.reachability = MakeLocalReachability(*this);
  services_.web = MakeLocalWeb(*this);
}

World::~World() {
  assert(phase_ == Phase::Outside && "a world freed from inside its own frame");
  // Hooks of a world being torn down must not trace into a sink that may be gone.
  trace_.SetSink(nullptr);
  trace_.SetObserver(nullptr);
  // Kept objects must go too, so the flag that spares them in UnloadScene is cleared first.
  for (Object* r : std::vector<Object*>(roots_)) r->keepAcrossLoads_ = false;
  UnloadScene();
  // Freeing an owner already ended its sequences; a handle still left here would leak its
  // coroutine frame.
  for (auto& s : sequences_)
    if (s->handle) s->handle.destroy();
}

// --- objects ---

Object& World::CreateObject(std::string name, Object* parent) {
  auto obj = std::make_unique<Object>(*this, std::move(name));
  Object& o = *obj;
  o.id_ = nextId_++;
  objects_.push_back(std::move(obj));
  if (parent) {
    // A child takes over its parent's template mark and activity, so whatever is built under a
    // template is passed over by Awaken.
    o.isTemplate_ = parent->isTemplate_;
    o.parent_ = parent;
    parent->children_.push_back(&o);
    o.activeInHierarchy_ = parent->activeInHierarchy_;
  } else {
    roots_.push_back(&o);
  }
  // BuildScene awakens these together, once the whole build function has run.
  if (loadingScene_) builtThisLoad_.push_back(&o);
  return o;
}

// A template goes into templates_ and not into roots_, so searches by name or tag, which walk
// roots_, do not meet it, and UnloadScene has to queue it separately.
Object& World::CreateTemplate(std::string name) {
  auto obj = std::make_unique<Object>(*this, std::move(name));
  Object& o = *obj;
  o.id_ = nextId_++;
  o.isTemplate_ = true;
  objects_.push_back(std::move(obj));
  templates_.push_back(&o);
  return o;
}

// Copies one object and its subtree, recording each pair of original and copy in `map` and each
// new object in `made`, parents before children. CloneAt runs the hooks only after this recursion
// has finished, when the map is complete.
Object& World::CloneInto(const Object& original, Object* parent, CloneMap& map, std::vector<Object*>& made) {
  Object& copy = CreateObject(original.name_, parent);
  made.push_back(&copy);
  copy.tag_ = original.tag_;
  copy.activeSelf_ = original.activeSelf_;
  // CreateObject took over the parent's activity alone; the copy's own flag, copied just above,
  // counts as well.
  copy.activeInHierarchy_ = copy.activeSelf_ && (!parent || parent->activeInHierarchy_);
  copy.transform_.localPosition_ = original.transform_.localPosition_;
  copy.transform_.localRotation_ = original.transform_.localRotation_;
  copy.transform_.localScale_ = original.transform_.localScale_;
  map.objects[&original] = &copy;
  for (auto& c : original.components_) {
    std::unique_ptr<Component> cc = c->CloneComponent();
    if (!cc) {
      log_.Warning(std::string(c->TypeName()) + " on \"" + original.name_ + "\" cannot be cloned; the copy goes without it");
      continue;
    }
    // Recorded before the move below, which leaves cc empty.
    map.components[c.get()] = cc.get();
    copy.Attach(std::move(cc));
  }
  for (Object* child : original.children_)
    if (!child->destroyed_) CloneInto(*child, &copy, map, made);
  return copy;
}

Object& World::Clone(const Object& original, Vec3 position, Quat rotation, Object* parent) {
  return CloneAt(original, parent, &position, &rotation);
}

Object& World::Clone(const Object& original, Object* parent) { return CloneAt(original, parent, nullptr, nullptr); }

// Serves both Clone overloads; with null position and rotation the copy keeps the original's local
// transform. The order matters: build the whole tree, place it, pass every component the full map
// through OnCloned, and only then awaken.
Object& World::CloneAt(const Object& original, Object* parent, const Vec3* position, const Quat* rotation) {
  CloneMap map;
  std::vector<Object*> made;
  // A counter and not a flag, so a clone made during a scene build does not end that build when it
  // is done.
  ++building_;
  Object& copy = CloneInto(original, parent, map, made);
  --building_;
  // Placed before any hook runs: a clone's creation hook sees where it was put.
  if (position) copy.transform().SetPosition(*position);
  if (rotation) copy.transform().SetRotation(*rotation);
  for (Object* o : made)
    for (auto& c : o->components_) c->OnCloned(map);
  // Clones made during a scene build wait for BuildScene, which finds them in builtThisLoad_.
  // Otherwise they awaken now, and a copy that an earlier copy's hook destroyed is left out.
  if (!building())
    for (Object* o : made)
      if (!o->destroyed_) Awaken(*o);
  return copy;
}

// Marks the object and its whole subtree at once, so searches skip them from here on, but queues
// only the top one; FreeDestroyed walks down from it later. Destroying something already marked,
// also as part of a parent, does nothing.
void World::Destroy(Object& object, float delay) {
  if (object.destroyed_) return;
  // The delay counts scaled game time, so it does not run down while the time scale is 0. Nothing
  // is marked until it is over.
  if (delay > 0) {
    Ref<Object> ref(object);
    DelayedCall(object, delay, [this, ref] {
      if (Object* o = ref.Get()) Destroy(*o);
    });
    return;
  }
  std::vector<Object*> stack{&object};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->destroyed_ = true;
    for (Object* c : o->children_) stack.push_back(c);
  }
  destroyQueue_.push_back(&object);
}

// The mark goes on the root, because UnloadScene and LeavingWithScene look only there: keeping a
// child keeps its whole tree.
void World::KeepAcrossLoads(Object& object) {
  Object* root = &object;
  while (root->parent_) root = root->parent_;
  root->keepAcrossLoads_ = true;
}

Object* World::Find(std::string_view name) const { return FindByName(name, false); }

namespace {
// Depth first, a parent before its children and siblings in list order; the first match wins. A
// destroyed object, or an inactive one when those are excluded, is passed over together with
// everything below it.
template <class Pred>
Object* FindInTree(const std::vector<Object*>& level, bool includeInactive, const Pred& pred) {
  for (Object* o : level) {
    if (o->destroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
    if (pred(*o)) return o;
    if (Object* d = FindInTree(o->children(), includeInactive, pred)) return d;
  }
  return nullptr;
}
}  // namespace

Object* World::FindByName(std::string_view name, bool includeInactive) const {
  return FindInTree(roots_, includeInactive, [&](const Object& o) { return o.name() == name; });
}

Object* World::FindWithTag(std::string_view tag) const {
  return FindInTree(roots_, false, [&](const Object& o) { return o.tag() == tag; });
}

// An active match wins over an inactive one registered earlier; the first inactive match is
// returned only when there is no active one.
Component* World::FindComponentByType(std::string_view type) const {
  Component* fallback = nullptr;
  for (Component* c : components_) {
    if (!c || c->object_->destroyed_ || c->TypeName() != type) continue;
    if (c->object_->activeInHierarchy_) return c;
    if (!fallback) fallback = c;
  }
  return fallback;
}

bool World::Findable(const Component& c, bool includeInactive) const {
  return !c.object_->destroyed_ && (includeInactive || c.object_->activeInHierarchy_);
}

void World::RegisterComponent(Component* c) {
  assert(c && c->object_ && "a component registered before it was attached to an object");
  components_.push_back(c);
  // Raised here and in FreeDestroyed, so whoever keeps a result drawn from components_ can tell
  // that the list may have changed.
  ++componentsGeneration_;
}

void World::RunCreate(Component& c) {
  // A template's components are copied, never run.
  assert(!c.object_->isTemplate_ && "a template's component was brought to life");
  if (c.created_) return;
  // Set before the hook runs, so that OnCreate leading back here, through Awaken for example, does
  // not run it twice.
  c.created_ = true;
  // Frame starts only components from earlier frames: one created in frame 10 gets its first-frame
  // hook in frame 11 at the earliest.
  c.createdFrame_ = time_.frameCount;
  pendingStart_.push_back(&c);
  c.OnCreate();
}

void World::Awaken(Object& o) {
  if (!o.activeInHierarchy_ || o.destroyed_ || o.isTemplate_) return;
  // Index loop: hooks may add components to this very object.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    RunCreate(c);
    // Checked after RunCreate, whose hook may have disabled the component or deactivated the
    // object. enabledCalled_ pairs each OnEnable with a single OnDisable later.
    if (c.enabled_ && !c.enabledCalled_ && o.activeInHierarchy_) {
      c.enabledCalled_ = true;
      c.OnEnable();
    }
  }
}

// Switching on goes through Awaken, which also creates components that were never active before.
// Switching off ends the sequences for good, they do not resume on reactivation, while timed calls
// stay scheduled and still fire on an inactive owner.
void World::OnHierarchyActiveChanged(Object& o) {
  // While a tree is being built or cloned the hooks are held back; the Awaken that follows the
  // build looks at the final state.
  if (building()) return;
  if (o.activeInHierarchy_) {
    Awaken(o);
    return;
  }
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.enabledCalled_) {
      c.enabledCalled_ = false;
      c.OnDisable();
    }
    StopSequences(c, {});
  }
}

// --- scenes ---

void World::AddScene(SceneDef scene) { scenes_.push_back(std::move(scene)); }

std::optional<int> World::SceneIndex(std::string_view name) const {
  // When two scenes share a name, the one added first is found.
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return static_cast<int>(i);
  return std::nullopt;
}

// Only asks for the load: it happens in the cleanup phase of the running frame, or of the next one
// when called between frames.
void World::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCount()) {
    log_.Warning("no scene at build index " + std::to_string(buildIndex));
    return;
  }
  RequestLoad(buildIndex);
}

void World::LoadScene(std::string_view name) {
  if (auto i = SceneIndex(name)) {
    RequestLoad(*i);
  } else {
    log_.Warning("no scene named \"" + std::string(name) + "\"");
  }
}

// The first request wins. A later one is logged and dropped until Frame has taken pendingLoad_.
void World::RequestLoad(int index) {
  assert(index >= 0 && index < SceneCount());
  if (pendingLoad_) {
    log_.Info("load of \"" + scenes_[static_cast<size_t>(index)].name + "\" dropped: \"" +
              scenes_[static_cast<size_t>(*pendingLoad_)].name + "\" loads at the end of this frame");
    return;
  }
  pendingLoad_ = index;
}

// Button::Click asks this before it runs its listeners. Objects under a kept root outlive the
// load, so for them the answer stays false.
bool World::LeavingWithScene(const Object& object) const {
  if (!pendingLoad_) return false;
  const Object* root = &object;
  while (root->parent_) root = root->parent_;
  return !root->keepAcrossLoads_;
}

void World::LoadSceneNow(int buildIndex) {
  assert(buildIndex >= 0 && buildIndex < SceneCount());
  // Inside a frame the hooks being run would be freed under the loop: load at its end instead.
  assert(phase_ == Phase::Outside && "LoadSceneNow runs outside a frame; use LoadScene");
  // With asserts compiled out, a call from inside a frame still ends as a deferred load.
  if (phase_ != Phase::Outside) {
    LoadScene(buildIndex);
    return;
  }
  UnloadScene();
  BuildScene(buildIndex);
}

void World::UnloadScene() {
  // Freeing the scene's objects inside a frame would free the hooks being run.
  assert((phase_ == Phase::Outside || phase_ == Phase::Cleanup) && "a scene unloaded in the middle of a frame");
  // Sent before anything is marked, so listeners find the scene's objects still in place.
  events_.Emit(SceneLeaving{activeSceneIndex_});
  for (Object* r : std::vector<Object*>(roots_))
    if (!r->keepAcrossLoads_) Destroy(*r);
  // Templates are not in roots_, so the loop above misses them. Their trees are marked here as
  // Destroy would, and a keep mark does not spare them.
  for (Object* t : templates_) {
    std::vector<Object*> stack{t};
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      o->destroyed_ = true;
      for (Object* c : o->children_) stack.push_back(c);
    }
    destroyQueue_.push_back(t);
  }
  templates_.clear();
  FreeDestroyed();
}

// Runs the scene's build function with creation hooks held back and the trace muted, then emits a
// single "scene" event, then awakens the new objects in the order they were created. Muting and
// counting must be undone before the hooks run, or their events would be lost.
void World::BuildScene(int index) {
  assert(index >= 0 && index < SceneCount());
  assert(building_ == 0 && !loadingScene_ && "a scene built while another is being built");
  activeSceneIndex_ = index;
  activeSceneName_ = scenes_[static_cast<size_t>(index)].name;
  builtThisLoad_.clear();
  ++building_;
  loadingScene_ = true;
  trace_.Mute();
  scenes_[static_cast<size_t>(index)].build(*this);
  trace_.Unmute();
  loadingScene_ = false;
  --building_;
  if (trace_.wanted()) trace_.Emit("scene", {{"name", activeSceneName_}, {"index", index}});
  // Every creation hook of the new scene runs before any first-frame hook.
  std::vector<Object*> built = std::move(builtThisLoad_);
  builtThisLoad_.clear();
  // A hook that destroys a later object only marks it, so the pointer stays good and Awaken passes
  // it over.
  for (Object* o : built) Awaken(*o);
}

// --- scheduling ---

void World::StartSequence(Component& owner, std::string name, Sequence seq) {
  // Release hands the coroutine over: from here it is either destroyed on refusal or belongs to
  // the entry. An empty sequence is ignored without a warning.
  Sequence::Handle h = seq.Release();
  if (!h) return;
  if (!owner.object_->activeInHierarchy_ || owner.object_->destroyed_) {
    log_.Warning("sequence \"" + name + "\" not started: \"" + owner.object_->name_ + "\" is inactive");
    h.destroy();
    return;
  }
  auto e = std::make_unique<SequenceEntry>();
  e->owner = &owner;
  e->name = std::move(name);
  e->handle = h;
  SequenceEntry& ref = *e;
  sequences_.push_back(std::move(e));
  // The first step runs right here, inside the caller, up to the first wait.
  ResumeSequence(ref);
}

void World::ResumeSequence(SequenceEntry& e) {
  // A stopped or finished sequence's frame is gone, a running one is on the stack below, and
  // an owner marked for destruction never sees its sequences go on.
  assert(e.handle && !e.handle.done() && "a sequence resumed after it ended");
  assert(!e.dead && !e.running && "a sequence resumed after it was stopped, or from inside its own step");
  assert(e.owner && !e.owner->object_->destroyed_ && "a sequence resumed after its owner's death");
  e.running = true;
  // Cleared before the step, so a request left from the previous wait is not taken for a new one.
  e.handle.promise().request = {};
  e.handle.resume();
  e.running = false;
  // The step either finished or was stopped from within, in which case StopSequences left the
  // handle for this place to free. The entry itself stays until a sweep, as RunSequences may be
  // looping over the list.
  if (e.dead || e.handle.done()) {
    e.dead = true;
    sequencesDirty_ = true;
    e.handle.destroy();
    e.handle = {};
    return;
  }
  const WaitRequest& r = e.handle.promise().request;
  // A suspension that asked for nothing specific waits for the next frame.
  e.waiting = r.kind == WaitRequest::Kind::None ? WaitRequest::Kind::NextFrame : r.kind;
  if (e.waiting == WaitRequest::Kind::EndOfFrame) endOfFrameWaiting_ = true;
  // At game time 4.0 a wait of 1.5 seconds gives a wake time of 5.5; for the other kinds of wait
  // RunSequences does not look at it.
  e.wakeTime = time_.time + r.seconds;
  e.suspendFrame = time_.frameCount;
  e.suspendPhase = phase_;
}

// An empty name stops all of the owner's sequences. Entries are only marked, because the caller
// may itself be a sequence that RunSequences is stepping.
void World::StopSequences(Component& owner, std::string_view name) {
  for (auto& e : sequences_) {
    if (e->dead || e->owner != &owner || (!name.empty() && e->name != name)) continue;
    e->dead = true;
    sequencesDirty_ = true;
    // A sequence stopped from inside its own step is freed when that step returns.
    if (!e->running) {
      e->handle.destroy();
      e->handle = {};
    }
  }
}

bool World::IsSequenceRunning(const Component& owner, std::string_view name) const {
  for (auto& e : sequences_)
    if (!e->dead && e->owner == &owner && (name.empty() || e->name == name)) return true;
  return false;
}

void World::RunSequences(bool endOfFrame) {
  // The end-of-frame pass only looks at the sequences when one of them waits for it.
  if (endOfFrame && !endOfFrameWaiting_) return;
  if (endOfFrame) endOfFrameWaiting_ = false;
  // Fixed before the loop: a sequence started by one of these steps has already taken its own
  // first step and is not looked at again in this pass.
  size_t n = sequences_.size();
  for (size_t i = 0; i < n; ++i) {
    SequenceEntry& e = *sequences_[i];
    // An owner marked for destruction is gone for its sequences; freeing it stops them.
    if (e.dead || e.running || e.owner->object_->destroyed_) continue;
    bool due = false;
    switch (e.waiting) {
      case WaitRequest::Kind::EndOfFrame:
        // A wait begun in an earlier phase of this frame ends now. One begun during this pass has
        // the same frame and the phase EndOfFrame, so it waits for the next frame.
        due = endOfFrame && (e.suspendFrame < time_.frameCount || e.suspendPhase < Phase::EndOfFrame);
        // Still waiting (a marked owner's, or one suspended in this very pass): look again next time.
        if (!due) endOfFrameWaiting_ = true;
        break;
      case WaitRequest::Kind::NextFrame:
        // Suspended during the input phase of frame 7, a sequence is not resumed by the scheduled
        // pass of frame 7 but by that of frame 8.
        due = !endOfFrame && e.suspendFrame < time_.frameCount;
        break;
      case WaitRequest::Kind::Seconds:
        // Even a wait of 0 seconds lasts until the next frame. With the epsilon, a wake time of
        // 1.0 is met at 0.9999995.
        due = !endOfFrame && e.suspendFrame < time_.frameCount && time_.time + Time::kEpsilon >= e.wakeTime;
        break;
      case WaitRequest::Kind::None:
        break;
    }
    if (due) ResumeSequence(e);
  }
  if (sequencesDirty_) {
    sequencesDirty_ = false;
    sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(), [](const auto& e) { return e->dead; }),
                     sequences_.end());
  }
}

// The name is not checked here; a missing handler shows up as a warning when the call comes due.
void World::ScheduleInvoke(Component& owner, std::string name, float delay, float interval) {
  TimerEntry t;
  t.owner = &owner;
  t.name = std::move(name);
  // A negative delay counts as 0. With delay 1 and interval 0.5 the calls fall due 1, 1.5 and 2
  // seconds from now, and so on.
  t.due = time_.time + std::max(0.0f, delay);
  t.interval = interval;
  timers_.push_back(std::move(t));
}

// Marks without erasing, so a handler may cancel timers, its own included, while RunTimers is
// looping. An empty name cancels all of the owner's calls.
void World::CancelInvokes(Component& owner, std::string_view name) {
  for (auto& t : timers_)
    if (!t.dead && t.owner == &owner && (name.empty() || t.name == name)) {
      t.dead = true;
      timersDirty_ = true;
    }
}

bool World::IsInvoking(const Component& owner, std::string_view name) const {
  for (auto& t : timers_)
    if (!t.dead && t.owner == &owner && (name.empty() || t.name == name)) return true;
  return false;
}

void World::RunTimers() {
  // Timers added by a handler lie beyond n and wait for the next frame, even with a delay of 0.
  size_t n = timers_.size();
  for (size_t i = 0; i < n; ++i) {
    TimerEntry& t = timers_[i];
    if (t.dead || time_.time + Time::kEpsilon < t.due) continue;
    Component* owner = t.owner;
    if (owner->object_->destroyed_) continue;  // cancelled when the owner is freed
    // Settled before the handler runs, so a cancel from inside it holds. The next due time builds
    // on the old one and not on the clock, so late frames add no drift. There is one call per
    // frame: due 1.1 with interval 0.1 and the clock at 1.35 leaves 1.2, overdue again next frame.
    if (t.interval > 0) {
      t.due += t.interval;
    } else {
      t.dead = true;
      timersDirty_ = true;
    }
    const HandlerTable* table = owner->Handlers();
    // Looks the name up again only when the owner's table differs from the remembered one; a name
    // that was not found is remembered as null too.
    if (table != t.table) {
      t.table = table;
      t.handler = table ? table->Find(t.name) : nullptr;
    }
    const Handler* h = t.handler;
    // The handler may schedule or cancel timers: timers_ can grow under us, so `t` is not used after.
    if (!h) {
      log_.Warning("timed call \"" + timers_[i].name + "\" has no handler on " + std::string(owner->TypeName()));
    } else if (!h->call(*owner, {})) {
      log_.Warning("timed call \"" + timers_[i].name + "\" on " + std::string(owner->TypeName()) +
                   " needs arguments; a timed call passes none");
    }
  }
  if (timersDirty_) {
    timersDirty_ = false;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const TimerEntry& e) { return e.dead; }),
                  timers_.end());
  }
}

void World::DelayedCall(Object& owner, float seconds, std::function<void()> fn) {
  DelayedEntry d;
  d.owner = Ref<Object>(owner);
  d.due = time_.time + std::max(0.0f, seconds);
  d.fn = std::move(fn);
  delayed_.push_back(std::move(d));
}

void World::RunDelayed() {
  size_t n = delayed_.size();
  for (size_t i = 0; i < n; ++i) {
    if (delayed_[i].dead || time_.time + Time::kEpsilon < delayed_[i].due) continue;
    delayed_[i].dead = true;
    // Skipped once the owner is gone, or marked to go at the end of this frame.
    Object* owner = delayed_[i].owner.Get();
    if (!owner || owner->destroyed_) continue;
    // Moved into a local because the call may schedule another one, and a growing delayed_ would
    // move the function while it runs.
    std::function<void()> fn = std::move(delayed_[i].fn);
    fn();
  }
  // Entries whose owner has been freed are dropped as well, without waiting for their time.
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                [](const DelayedEntry& d) { return d.dead || !d.owner; }),
                 delayed_.end());
}

// Counts frames and not seconds, so it also runs while the time scale is 0. Less than 1 counts as
// 1: posted in frame 20 with 0, the call runs in the input phase of frame 21.
void World::Post(std::function<void()> fn, int framesLater) {
  posted_.emplace_back(time_.frameCount + std::max(1, framesLater), std::move(fn));
}

void World::RegisterAnimator(Animator* a, bool add) {
  // Attached and detached once each: a second entry would advance the animator twice a frame.
  assert((std::find(animators_.begin(), animators_.end(), a) == animators_.end()) == add &&
         "an animator registered twice, or unregistered without being registered");
  if (add) {
    animators_.push_back(a);
  } else {
    // Leaves a null in place of the animator, so the indexes of Frame's loop do not shift;
    // FreeDestroyed sweeps the nulls out.
    std::replace(animators_.begin(), animators_.end(), a, static_cast<Animator*>(nullptr));
  }
}

void World::RegisterAudioSource(AudioSource* s, bool add) {
  assert((std::find(audioSources_.begin(), audioSources_.end(), s) == audioSources_.end()) == add &&
         "a sound source registered twice, or unregistered without being registered");
  if (add) {
    audioSources_.push_back(s);
  } else {
    audioSources_.erase(std::remove(audioSources_.begin(), audioSources_.end(), s), audioSources_.end());
  }
}

// --- destruction ---

void World::FreeDestroyed() {
  if (destroyQueue_.empty()) return;
  assert((phase_ == Phase::Outside || phase_ == Phase::Cleanup) && "objects freed in the middle of a frame");
  // OnDisable and OnDestroy may destroy further objects; those land in the emptied queue and are
  // freed in another round.
  while (!destroyQueue_.empty()) {
    std::vector<Object*> batch = std::move(destroyQueue_);
    destroyQueue_.clear();
    // Pre-order, each object once (a child may have been queued before its parent).
    std::vector<Object*> dying;
    std::unordered_set<Object*> seen;
    for (Object* root : batch) {
      std::vector<Object*> stack{root};
      while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (!seen.insert(o).second) continue;
        dying.push_back(o);
        // Pushed in reverse, so the stack gives the children back in their listed order.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
      }
    }
    // All hooks of the batch run before anything in it is detached or freed, so the hook of one
    // dying object can still reach another.
    for (Object* o : dying) {
      for (size_t i = 0; i < o->components_.size(); ++i) {
        Component& c = *o->components_[i];
        if (c.enabledCalled_) {
          c.enabledCalled_ = false;
          c.OnDisable();
        }
        // A component whose object was never active had no OnCreate, and so gets no OnDestroy
        // either.
        if (c.created_ && !o->isTemplate_) c.OnDestroy();
        StopSequences(c, {});
        CancelInvokes(c, {});
      }
    }
    for (Object* o : dying) {
      for (auto& c : o->components_) {
        if (o->isTemplate_) continue;
        c->OnDetached();
        c->detached_ = true;
      }
      o->life_.reset();
    }
    auto detached = [](Component* c) { return c && c->detached_; };
    // These lists hold plain pointers, so the detached components must leave them before their
    // memory goes, or the next frame would call into freed objects.
    for (auto* list : {&components_, &pendingStart_, &frameList_, &afterList_, &physicsList_})
      list->erase(std::remove_if(list->begin(), list->end(), detached), list->end());
    ++componentsGeneration_;
    for (Object* root : batch) {
      auto& siblings = root->parent_ ? root->parent_->children_ : roots_;
      if (root->parent_ && root->parent_->destroyed_) continue;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), root), siblings.end());
      templates_.erase(std::remove(templates_.begin(), templates_.end(), root), templates_.end());
    }
    // The walk order is no longer needed; sorted by address, the list can be searched quickly for
    // each owned object. Erasing the owning pointer is what frees it.
    std::sort(dying.begin(), dying.end());
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [&](const std::unique_ptr<Object>& o) {
                                    return std::binary_search(dying.begin(), dying.end(), o.get());
                                  }),
                   objects_.end());
  }
  components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
  animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
  // Timers and sequences ended above still point at freed owners, so their entries are dropped
  // here.
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const TimerEntry& t) { return t.dead; }),
                timers_.end());
  sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(), [](const auto& e) { return e->dead; }),
                   sequences_.end());
}

// --- the frame ---

void World::RunHookList(std::vector<Component*>& list, bool Component::*skip, void (Component::*hook)()) {
  // `skip` names a flag on the component and `hook` the method to call. A component with the flag
  // set leaves the list for good, while an inactive one is merely passed over and keeps its place.
  // Removal waits until after the loop to keep the indexes steady.
  bool pruned = false;
  // Index loop: a hook may start components, which join the list for the next frame.
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (!c) continue;
    if (c->*skip) {
      list[i] = nullptr;
      pruned = true;
      continue;
    }
    if (c->isActiveAndEnabled()) (c->*hook)();
  }
  if (pruned) list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

void World::RunPhysicsHooks() { RunHookList(physicsList_, &Component::noPhysicsStep_, &Component::OnPhysicsStep); }

void World::Frame(double realDelta) {
  // A hook that ran a frame would run every hook of this one again, under the loops that run them.
  assert(phase_ == Phase::Outside && "a frame started from inside a frame");
  time_.frameCount++;
  time_.unscaledDeltaTime = static_cast<float>(realDelta);
  time_.unscaledTime += realDelta;
  // The scale is applied here: 0.02 real seconds at scale 0.5 advance the game by 0.01. At scale 0
  // game time stands, while the frame count and unscaled time go on.
  time_.deltaTime = static_cast<float>(realDelta * time_.timeScale);
  time_.time += realDelta * time_.timeScale;
  // The trace gets unscaled time, so its clock moves on while the game stands still.
  trace_.SetClock(time_.unscaledTime, time_.frameCount);
  input_.BeginFrame();

  // 1. input
  phase_ = Phase::Input;
  // A choice stored since the last frame (the settings, a script's store set) is spoken from here on.
  language_.Follow(*this);
  if (!posted_.empty()) {
    // Due calls are moved out before any runs, since one of them may Post again and grow posted_.
    std::vector<std::function<void()>> due;
    for (auto& p : posted_)
      if (p.first <= time_.frameCount) due.push_back(std::move(p.second));
    posted_.erase(std::remove_if(posted_.begin(), posted_.end(), [&](auto& p) { return p.first <= time_.frameCount; }),
                  posted_.end());
    for (auto& fn : due) fn();
  }
  if (inputPhase_) inputPhase_(*this);

  // 2. physics
  phase_ = Phase::Physics;
  physics_->Advance(time_.deltaTime);

  // 3. first-frame hooks, then OnFrame. Components created this frame start next frame.
  phase_ = Phase::Frame;
  {
    size_t n = pendingStart_.size();
    bool startedAny = false;
    for (size_t i = 0; i < n; ++i) {
      Component* c = pendingStart_[i];
      // A component that is inactive or too new keeps its slot and is tried again next frame.
      if (!c || c->started_ || c->createdFrame_ >= time_.frameCount || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      pendingStart_[i] = nullptr;
      startedAny = true;
      // Joining the lists now means OnFrame and OnAfterFrame already run in this frame; the
      // physics phase has passed, so physics steps begin with the next one.
      frameList_.push_back(c);
      afterList_.push_back(c);
      physicsList_.push_back(c);
      c->OnFirstFrame();
    }
    if (startedAny) pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), nullptr), pendingStart_.end());
  }
  RunHookList(frameList_, &Component::noFrame_, &Component::OnFrame);

  // 4. timed calls, sequences, delayed callbacks, tweens, animators
  phase_ = Phase::Scheduled;
  // Timers and sequences come before delayed callbacks, so a delayed call of 0 seconds made by
  // either still runs in this frame.
  RunTimers();
  RunSequences(false);
  RunDelayed();
  tweens_->Step(time_.deltaTime);
  for (size_t i = 0; i < animators_.size(); ++i)
    if (Animator* a = animators_[i]; a && a->isActiveAndEnabled()) a->Advance(time_.deltaTime);

  // 5. after-frame
  phase_ = Phase::AfterFrame;
  RunHookList(afterList_, &Component::noAfterFrame_, &Component::OnAfterFrame);

  // 6. draw
  phase_ = Phase::Draw;
  if (drawHook_) drawHook_(*this);

  // 7. end of frame
  phase_ = Phase::EndOfFrame;
  RunSequences(true);

  // 8. deferred destroys, then the pending scene load
  phase_ = Phase::Cleanup;
  FreeDestroyed();
  if (pendingLoad_) {
    int index = *pendingLoad_;
    // Cleared before the load, so a LoadScene made by a hook of the leaving or the arriving scene
    // is kept for the next frame and not dropped as a second request.
    pendingLoad_.reset();
    UnloadScene();
    BuildScene(index);
  }
  phase_ = Phase::Outside;
}

}  // namespace pf
