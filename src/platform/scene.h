// Scene objects, their transforms and the components that give them behaviour.
//
// An Object has a name, a tag, its own active flag, a parent and ordered
// children, a Transform and owned components. Components override the
// lifecycle hooks below; the World (world.h) calls them in its frame order.
// Objects are destroyed late: Destroy marks them, the end of the frame frees
// them, and Ref<T> (ref.h) resolves to nothing from then on.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/handlers.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/sequence.h"

namespace pf {

class World;
class Object;
class Component;
class Collider;

class Transform {
 public:
  explicit Transform(Object& owner) : owner_(&owner) {}

  Vec3 position() const;
  void SetPosition(Vec3 world);
  Quat rotation() const;
  void SetRotation(Quat world);
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }

  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  Quat localRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q) { localRotation_ = q; }
  Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 degrees) { localRotation_ = Quat::Euler(degrees); }
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }

  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }
  void Rotate(Vec3 eulerDegrees) { localRotation_ = localRotation_ * Quat::Euler(eulerDegrees); }
  void LookAt(Vec3 worldTarget, Vec3 up = Vec3::Up());

  // Re-parents the owning object; with worldPositionStays the world placement is kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* parent() const;
  Object& object() const { return *owner_; }

 private:
  friend class Object;
  friend class World;
  Object* owner_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_ = Vec3::One();
};

class Component {
 public:
  Component() = default;
  Component(const Component& o) : enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // The class name without its namespace, as scripts and traces name it.
  virtual std::string_view TypeName() const = 0;
  // Named handlers of this behaviour; none by default.
  virtual const HandlerTable* Handlers() const { return nullptr; }
  // Copy for Object cloning; behaviours that can sit on templates override it
  // (PF_CLONABLE below), and OnCloned maps their references into the copy.
  virtual std::unique_ptr<Component> CloneComponent() const { return nullptr; }
  virtual void OnCloned(const struct CloneMap&) {}

  // Lifecycle hooks, in the order the world calls them. The per-frame ones note
  // when they were not overridden, so the world stops calling them: most
  // components (texts, images, colliders) never need a frame. An override must
  // not call pf::Component's own version.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnFirstFrame() {}
  virtual void OnFrame() { noFrame_ = true; }
  virtual void OnAfterFrame() { noAfterFrame_ = true; }
  virtual void OnPhysicsStep() { noPhysicsStep_ = true; }
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  Object& object() const { return *object_; }
  Transform& transform() const;
  World& world() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and not destroyed.
  bool isActiveAndEnabled() const;
  bool wantsPhysicsStep() const { return !noPhysicsStep_; }

  // Sequences (sequence.h). The first step runs before StartSequence returns.
  void StartSequence(std::string name, Sequence sequence);
  void StopSequence(std::string_view name);
  void StopAllSequences();
  bool IsSequenceRunning(std::string_view name) const;

  // Timed calls of this behaviour's own named handlers. An interval of 0 calls once.
  void Invoke(std::string name, float delay);
  void InvokeRepeating(std::string name, float delay, float interval);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

  // Calls one of this behaviour's named handlers; false when it has none of that name
  // or the arguments do not fit.
  bool CallHandler(std::string_view name, std::span<const Value> args = {});

 protected:
  // Engine-internal components (colliders, bodies) hear of attachment to register themselves.
  virtual void OnAttached() {}
  virtual void OnDetached() {}

 private:
  friend class Object;
  friend class World;
  Object* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool noFrame_ = false;
  bool noAfterFrame_ = false;
  bool noPhysicsStep_ = false;
  bool detached_ = false;  // its object is being freed
  int64_t createdFrame_ = 0;
};

#define PF_COMPONENT(TYPE)                                       \
 public:                                                         \
  static constexpr std::string_view kTypeName = #TYPE;           \
  std::string_view TypeName() const override { return kTypeName; }

#define PF_CLONABLE(TYPE)                                                \
  std::unique_ptr<::pf::Component> CloneComponent() const override {     \
    return std::make_unique<TYPE>(*this);                                \
  }

// Old-to-new pointers of one Clone; components remap their references through it.
struct CloneMap {
  std::unordered_map<const Object*, Object*> objects;
  std::unordered_map<const Component*, Component*> components;
  template <class T>
  Ref<T> Map(const Ref<T>& r) const;
};

class Object {
 public:
  Object(World& world, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Object* parent() const { return parent_; }
  const std::vector<Object*>& children() const { return children_; }
  Object* Child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  // Direct child by name; "a/b" walks down.
  Object* FindChild(std::string_view path) const;
  // First descendant by name, depth first.
  Object* FindDescendant(std::string_view name) const;
  void SetParent(Object* parent, bool worldPositionStays = true);

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (T* t = GetComponent<T>()) return t;
    for (Object* child : children_) {
      if (!includeInactive && !child->activeSelf()) continue;
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  World& world() const { return *world_; }
  bool destroyed() const { return destroyed_; }
  bool isTemplate() const { return isTemplate_; }
  uint64_t id() const { return id_; }
  const std::shared_ptr<LifeToken>& life() const { return life_; }

  // Calls the named handler on every component of this object that has one
  // (animation clip events and content bindings work this way).
  bool SendMessage(std::string_view handler, std::span<const Value> args = {});

 private:
  friend class World;
  friend class Component;
  void Attach(std::unique_ptr<Component> c);
  void RefreshActiveInHierarchy();

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool isTemplate_ = false;
  bool keepAcrossLoads_ = false;
  uint64_t id_ = 0;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
};

inline bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy() && !object_->destroyed();
}

template <class T>
std::weak_ptr<LifeToken> Ref<T>::LifeOf(T* p) {
  if constexpr (std::is_base_of_v<Object, T>) {
    return p->life();
  } else {
    return p->object().life();
  }
}

template <class T>
Ref<T> CloneMap::Map(const Ref<T>& r) const {
  T* p = r.Get();
  if (!p) return {};
  if constexpr (std::is_base_of_v<Object, T>) {
    auto it = objects.find(p);
    return it == objects.end() ? r : Ref<T>(static_cast<T*>(it->second));
  } else {
    auto it = components.find(p);
    return it == components.end() ? r : Ref<T>(static_cast<T*>(it->second));
  }
}

}  // namespace pf
