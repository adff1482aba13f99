/*
 * Keeps the scene tree consistent: where objects stand, whether they are active, and what their
 * components are called on to do. World placement is not stored but worked out from local values
 * up the parent chain, so moving a parent moves its whole subtree at no extra cost. Activity is
 * the opposite: each object caches it, and SetActive and SetParent push changes down the tree.
 * Components join through Attach, which starts their lifecycle, and they hand sequences and timed
 * calls to the World with themselves as owner.
 */
#include "platform/scene.h"

#include <algorithm>
#include <cassert>

#include "platform/world.h"

namespace pf {

// --- Transform ---

Transform* Transform::parent() const {
  Object* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

// Points go through every ancestor's scale, rotation and position in turn, so a
// scaled grandparent scales its grandchildren's offsets too.
Vec3 Transform::TransformPoint(Vec3 local) const {
  // Scale first, then rotation, then offset: with scale 2, no rotation and position (5,0,0), the
  // local point (1,0,0) becomes (7,0,0) in the parent's space.
  Vec3 inParent = localPosition_ + localRotation_ * Scale(localScale_, local);
  Transform* p = parent();
  return p ? p->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint from the outermost ancestor inwards: the recursion brings the point into
// the parent's space before this transform's offset, rotation and scale are taken off in that
// order.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Transform* p = parent();
  Vec3 inParent = p ? p->InverseTransformPoint(world) : world;
  Vec3 d = localRotation_.Inverse() * (inParent - localPosition_);
  // An axis scaled to nearly zero is divided by 1 instead, which avoids infinities but cannot
  // recover the flattened coordinate.
  auto safe = [](float s) { return std::fabs(s) > 1e-6f ? s : 1.0f; };
  return {d.x / safe(localScale_.x), d.y / safe(localScale_.y), d.z / safe(localScale_.z)};
}

Vec3 Transform::position() const {
  Transform* p = parent();
  return p ? p->TransformPoint(localPosition_) : localPosition_;
}

// The object's own scale and rotation play no part, since its position lives in the parent's
// space. Under an unrotated parent at (10,0,0) with scale 2, world (14,0,0) is stored as (2,0,0).
void Transform::SetPosition(Vec3 world) {
  Transform* p = parent();
  localPosition_ = p ? p->InverseTransformPoint(world) : world;
}

Quat Transform::rotation() const {
  Transform* p = parent();
  return p ? p->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quat world) {
  Transform* p = parent();
  localRotation_ = p ? p->rotation().Inverse() * world : world;
}

void Transform::LookAt(Vec3 worldTarget, Vec3 up) {
  Vec3 dir = worldTarget - position();
  // A target at the object's own position gives no direction, so the rotation stays as it is.
  if (Length(dir) < 1e-6f) return;
  SetRotation(Quat::LookRotation(dir, up));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  owner_->SetParent(parent ? &parent->object() : nullptr, worldPositionStays);
}

// --- Component ---

Transform& Component::transform() const {
  assert(object_ && "a component used before it was attached to an object");
  return object_->transform();
}
World& Component::world() const {
  assert(object_ && "a component used before it was attached to an object");
  return object_->world();
}

void Component::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // The new flag is kept even when no hook may run yet; Attach reads it after creation.
  if (!object_ || !created_ || !object_->activeInHierarchy() || object_->isTemplate()) return;
  if (enabled && !enabledCalled_) {
    // Marked before the hook runs, so an OnEnable that disables its own component still gets the
    // matching OnDisable.
    enabledCalled_ = true;
    OnEnable();
  } else if (!enabled && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

void Component::StartSequence(std::string name, Sequence sequence) {
  world().StartSequence(*this, std::move(name), std::move(sequence));
}
void Component::StopSequence(std::string_view name) {
  // An empty name means every sequence to the World, as StopAllSequences uses it, so it must not
  // get through here by accident.
  if (!name.empty()) world().StopSequences(*this, name);
}
void Component::StopAllSequences() { world().StopSequences(*this, {}); }
bool Component::IsSequenceRunning(std::string_view name) const { return world().IsSequenceRunning(*this, name); }

void Component::Invoke(std::string name, float delay) { world().ScheduleInvoke(*this, std::move(name), delay, 0); }
void Component::InvokeRepeating(std::string name, float delay, float interval) {
  world().ScheduleInvoke(*this, std::move(name), delay, interval);
}
void Component::CancelInvoke(std::string_view name) {
  if (!name.empty()) world().CancelInvokes(*this, name);
}
void Component::CancelInvoke() { world().CancelInvokes(*this, {}); }
bool Component::IsInvoking(std::string_view name) const { return world().IsInvoking(*this, name); }

bool Component::CallHandler(std::string_view name, std::span<const Value> args) {
  const HandlerTable* table = Handlers();
  const Handler* h = table ? table->Find(name) : nullptr;
  if (!h) return false;
  return h->call(*this, args);
}

// --- Object ---

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)) {}
Object::~Object() = default;

void Object::SetActive(bool active) {
  if (active == activeSelf_) return;
  activeSelf_ = active;
  if (!isTemplate_ && world_->trace().wanted())
    world_->trace().Emit("active", {{"object", name_}, {"value", active}});
  RefreshActiveInHierarchy();
}

void Object::RefreshActiveInHierarchy() {
  bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  // Children depend on this object only through this cached value, so when it is unchanged the
  // whole subtree can be skipped.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (!isTemplate_ && !destroyed_) world_->OnHierarchyActiveChanged(*this);
  // Children may be re-parented by the hooks above; walk a copy.
  std::vector<Object*> kids = children_;
  // A child that a hook moved elsewhere was already refreshed by its own SetParent, hence the
  // parent check.
  for (Object* c : kids)
    if (c->parent_ == this) c->RefreshActiveInHierarchy();
}

// "a/b" takes the first live child named "a", then looks for "b" under it alone; a second "a" is
// not tried. Inactive children count, and an empty path gives null.
Object* Object::FindChild(std::string_view path) const {
  const Object* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (Object* c : at->children_)
      if (c->name_ == part && !c->destroyed_) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Object*>(at == this ? nullptr : at);
}

Object* Object::FindDescendant(std::string_view name) const {
  for (Object* c : children_) {
    if (c->destroyed_) continue;
    if (c->name_ == name) return c;
    if (Object* d = c->FindDescendant(name)) return d;
  }
  return nullptr;
}

void Object::SetParent(Object* parent, bool worldPositionStays) {
  assert((!parent || parent->world_ == world_) && "an object put under one of another world");
  if (parent == parent_ || parent == this) return;
  // Under one of its own descendants the object would hang from itself.
  for (Object* p = parent; p; p = p->parent_)
    if (p == this) {
      world_->log().Warning("\"" + name_ + "\" cannot be put under its own descendant \"" + parent->name_ + "\"");
      return;
    }
  // Read before the links change, because both values are computed through the current parent.
  Vec3 pos = transform_.position();
  Quat rot = transform_.rotation();
  auto& siblings = parent_ ? parent_->children_ : world_->roots_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
  } else if (!isTemplate_) {
    world_->roots_.push_back(this);
  }
  // Only position and rotation are restored; local scale is untouched, so the world size can
  // change under a scaled parent.
  if (worldPositionStays) {
    transform_.SetPosition(pos);
    transform_.SetRotation(rot);
  }
  // Comes last, so hooks set off by a change of activity see the new parent and the final
  // placement.
  RefreshActiveInHierarchy();
}

void Object::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  assert(raw && !raw->object_ && "a component attached twice");
  // The owner must be set before anything below, since the component reaches its world and
  // transform through it. Templates stop after being given ownership: no registration and no
  // hooks.
  raw->object_ = this;
  components_.push_back(std::move(c));
  if (isTemplate_) return;
  world_->RegisterComponent(raw);
  raw->OnAttached();
  if (activeInHierarchy_ && !world_->building()) {
    world_->RunCreate(*raw);
    // Checked after creation because code run there may have disabled the component or already had
    // it enabled.
    if (raw->enabled_ && !raw->enabledCalled_) {
      raw->enabledCalled_ = true;
      raw->OnEnable();
    }
  }
}

bool Object::SendMessage(std::string_view handler, std::span<const Value> args) {
  bool any = false;
  // Indexed, with the size read anew each time, because a handler may add components and so move
  // the vector's storage. The call stands left of the "or" so that an earlier success does not
  // skip later components.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    const HandlerTable* t = c->Handlers();
    if (t && t->Find(handler)) any = c->CallHandler(handler, args) || any;
  }
  return any;
}

}  // namespace pf
