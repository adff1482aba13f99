// Ref<T>: a reference to a scene object or one of its components that resolves
// to nothing once the object has been freed. Hold these, never raw pointers,
// across a sequence's wait, inside delayed callbacks and between objects.
#pragma once

#include <cassert>
#include <memory>
#include <type_traits>

namespace pf {

class Object;

// Every object owns one token; refs watch it. Freeing the object drops the token.
struct LifeToken {};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Reset(p); }
  Ref(T& p) { Reset(&p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : life_(o.life_), ptr_(o.ptr_) {}

  void Reset(T* p) {
    ptr_ = p;
    if (p) {
      life_ = LifeOf(p);
    } else {
      life_.reset();
    }
  }

  T* Get() const { return life_.expired() ? nullptr : ptr_; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const {
    T* p = Get();
    assert(p && "Ref used after its object was freed, or never set");
    return p;
  }
  T& operator*() const { return *operator->(); }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }

 private:
  template <class U>
  friend class Ref;
  static std::weak_ptr<LifeToken> LifeOf(T* p);

  std::weak_ptr<LifeToken> life_;
  T* ptr_ = nullptr;
};

}  // namespace pf
