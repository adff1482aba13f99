// The World runs scenes: it owns the objects, the clock, the frame loop and the
// services the game reaches through the engine layer.
//
// Frame order (World::Frame), written once here:
//   1. input: keys, taps on buttons, script commands, callbacks posted by services
//   2. physics steps that are due, with trigger contacts
//   3. first-frame hooks of newly started components, then OnFrame
//   4. timed calls, sequences and delayed callbacks that are due; tweens; animators
//   5. OnAfterFrame
//   6. draw (the front-end's hook)
//   7. sequences waiting for the end of the frame
//   8. deferred destroys, then the pending scene load
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/events.h"
#include "platform/input.h"
#include "platform/language.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/trace.h"

namespace pf {

class Tweener;
class PhysicsWorld;
class Animator;
class AudioSource;

struct SceneDef {
  std::string name;
  std::function<void(World&)> build;
};

// The steps of World::Frame, numbered as in the frame order above; Outside is
// when no frame runs (building a scene, loading one at once, between frames).
enum class Phase : int {
  Outside = 0,
  Input = 1,
  Physics = 2,
  Frame = 3,
  Scheduled = 4,
  AfterFrame = 5,
  Draw = 6,
  EndOfFrame = 7,
  Cleanup = 8,
};

class World {
 public:
  explicit World(uint64_t seed = 1);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- services of the engine layer ---
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  Trace& trace() { return trace_; }
  // The game's typed signals to its watchers (events.h).
  Events& events() { return events_; }
  Log& log() { return log_; }
  Input& input() { return input_; }
  Store& store() { return store_; }
  Services& services() { return services_; }
  RenderSettings& render() { return render_; }
  AudioSettings& audio() { return audio_; }
  Tweener& tweens() { return *tweens_; }
  PhysicsWorld& physics() { return *physics_; }
  // The language texts are said in (language.h).
  Language& language() { return language_; }

  // --- objects ---
  Object& CreateObject(std::string name, Object* parent = nullptr);
  // Templates are never part of the running scene: no hooks, not found, not drawn.
  Object& CreateTemplate(std::string name);
  Object& Clone(const Object& original, Vec3 position, Quat rotation, Object* parent = nullptr);
  Object& Clone(const Object& original, Object* parent = nullptr);
  void Destroy(Object& object, float delay = 0);
  void KeepAcrossLoads(Object& object);

  Object* Find(std::string_view name) const;  // active objects only
  Object* FindByName(std::string_view name, bool includeInactive) const;
  Object* FindWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& [c, t] : ComponentsOfType<T>())
      if (Findable(*c, includeInactive)) return static_cast<T*>(t);
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const auto& [c, t] : ComponentsOfType<T>())
      if (Findable(*c, includeInactive)) out.push_back(static_cast<T*>(t));
    return out;
  }
  // First live component whose TypeName is `type`, preferring active ones.
  Component* FindComponentByType(std::string_view type) const;
  const std::vector<Object*>& roots() const { return roots_; }
  const std::vector<Component*>& components() const { return components_; }
  // Calls OnPhysicsStep on the started components that have one (the physics step runs this first).
  void RunPhysicsHooks();

  // --- scenes ---
  void AddScene(SceneDef scene);  // build index = order of adding
  // Carried out at the end of the frame. The first request of a frame wins: the
  // scene that asked is on its way out, and later requests are dropped with a log line.
  void LoadScene(int buildIndex);
  void LoadScene(std::string_view name);
  bool SceneLoadPending() const { return pendingLoad_.has_value(); }
  // True for an object of the scene being left: a load is pending and the object
  // is not kept across it.
  bool LeavingWithScene(const Object& object) const;
  // Loads at once, outside a frame: how a run starts.
  void LoadSceneNow(int buildIndex);
  const std::string& ActiveSceneName() const { return activeSceneName_; }
  int ActiveSceneIndex() const { return activeSceneIndex_; }
  int SceneCount() const { return static_cast<int>(scenes_.size()); }
  std::optional<int> SceneIndex(std::string_view name) const;

  // --- the frame ---
  void Frame(double realDelta);
  void SetInputPhase(std::function<void(World&)> f) { inputPhase_ = std::move(f); }
  void SetDrawHook(std::function<void(World&)> f) { drawHook_ = std::move(f); }
  // Runs `fn` in the input phase of a later frame (services deliver callbacks so).
  void Post(std::function<void()> fn, int framesLater = 1);

  // --- scheduling, used by Component and Tweener ---
  void StartSequence(Component& owner, std::string name, Sequence seq);
  void StopSequences(Component& owner, std::string_view name);  // empty name: all
  bool IsSequenceRunning(const Component& owner, std::string_view name) const;
  void ScheduleInvoke(Component& owner, std::string name, float delay, float interval);
  void CancelInvokes(Component& owner, std::string_view name);  // empty name: all
  bool IsInvoking(const Component& owner, std::string_view name) const;
  // A callback that belongs to `owner`: skipped once the owner is gone.
  void DelayedCall(Object& owner, float seconds, std::function<void()> fn);

  // Registration of engine components that the world steps.
  void RegisterAnimator(Animator* a, bool add);
  void RegisterAudioSource(AudioSource* s, bool add);
  const std::vector<AudioSource*>& audioSources() const { return audioSources_; }
  const std::vector<Animator*>& animators() const { return animators_; }

  bool building() const { return building_ > 0; }

  // Values the game keeps for the whole running world (its content, say), one of each type:
  // several worlds side by side each keep their own. Null until set.
  template <class T>
  const T* WorldValue() const {
    auto it = worldValues_.find(std::type_index(typeid(T)));
    return it == worldValues_.end() ? nullptr : static_cast<const T*>(it->second.get());
  }
  template <class T>
  void SetWorldValue(std::shared_ptr<const T> value) {
    worldValues_[std::type_index(typeid(T))] = std::move(value);
  }
  size_t sequenceCount() const { return sequences_.size(); }

 private:
  friend class Object;
  friend class Component;
  struct SequenceEntry;
  struct TimerEntry;
  struct DelayedEntry;

  bool Findable(const Component& c, bool includeInactive) const;
  // The live components that are a T, in creation order, each with its T* (as
  // void*, so one cache serves every type). Looking through every component with
  // dynamic_cast is what a search costs; the game searches every few frames, and
  // the set of components changes far less often, so the answer is kept per
  // type until a component comes or goes.
  using TypedComponents = std::vector<std::pair<Component*, void*>>;
  template <class T>
  const TypedComponents& ComponentsOfType() const {
    TypeCache& cache = typeCache_[std::type_index(typeid(T))];
    if (cache.generation != componentsGeneration_) {
      cache.generation = componentsGeneration_;
      cache.matches.clear();
      for (Component* c : components_)
        if (c)
          if (T* t = dynamic_cast<T*>(c)) cache.matches.emplace_back(c, t);
    }
    return cache.matches;
  }
  void RegisterComponent(Component* c);
  void Awaken(Object& root);
  void RunCreate(Component& c);
  void OnHierarchyActiveChanged(Object& o);
  void ResumeSequence(SequenceEntry& e);
  void RunTimers();
  void RunSequences(bool endOfFrame);
  void RunDelayed();
  void FreeDestroyed();
  void RunHookList(std::vector<Component*>& list, bool Component::*skip, void (Component::*hook)());
  void FreeObject(Object* o);
  void UnloadScene();
  void BuildScene(int index);
  void RequestLoad(int index);
  Object& CloneInto(const Object& original, Object* parent, CloneMap& map, std::vector<Object*>& made);
  Object& CloneAt(const Object& original, Object* parent, const Vec3* position, const Quat* rotation);

  Time time_;
  Random random_;
  Trace trace_;
  Events events_;
  Log log_{trace_};
  Input input_;
  Store store_{trace_, log_};
  Services services_;
  RenderSettings render_;
  AudioSettings audio_;
  Language language_;
  std::unique_ptr<Tweener> tweens_;
  std::unique_ptr<PhysicsWorld> physics_;

  uint64_t nextId_ = 1;
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Object*> roots_;
  std::vector<Object*> templates_;
  std::vector<Component*> components_;  // creation order; null where freed
  // Bumped whenever components_ changes: the type caches below are then stale.
  uint64_t componentsGeneration_ = 1;
  struct TypeCache {
    uint64_t generation = 0;
    TypedComponents matches;
  };
  mutable std::unordered_map<std::type_index, TypeCache> typeCache_;
  std::unordered_map<std::type_index, std::shared_ptr<const void>> worldValues_;
  // Per-hook lists, so a frame visits only what needs it. Started components
  // join the lists in start order; those whose hook turns out to be the empty
  // default leave them.
  std::vector<Component*> pendingStart_;
  std::vector<Component*> frameList_;
  std::vector<Component*> afterList_;
  std::vector<Component*> physicsList_;
  std::vector<Object*> destroyQueue_;
  std::vector<Animator*> animators_;
  std::vector<AudioSource*> audioSources_;

  std::vector<SceneDef> scenes_;
  std::string activeSceneName_;
  int activeSceneIndex_ = -1;
  std::optional<int> pendingLoad_;
  int building_ = 0;
  bool loadingScene_ = false;
  std::vector<Object*> builtThisLoad_;

  std::vector<std::unique_ptr<SequenceEntry>> sequences_;
  std::vector<TimerEntry> timers_;
  std::vector<DelayedEntry> delayed_;
  std::vector<std::pair<int64_t, std::function<void()>>> posted_;
  uint64_t nextSequenceId_ = 1;
  // Work the frame can skip: dead entries to sweep, sequences waiting for the end of the frame.
  bool timersDirty_ = false;
  bool sequencesDirty_ = false;
  bool endOfFrameWaiting_ = false;
  Phase phase_ = Phase::Outside;  // the frame step being run

  std::function<void(World&)> inputPhase_;
  std::function<void(World&)> drawHook_;
};

}  // namespace pf
