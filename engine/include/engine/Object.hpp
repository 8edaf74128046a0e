// Base of everything that lives in the scene, and weak handles to it.
#pragma once

#include <memory>
#include <type_traits>

namespace engine {

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  // True once the object's destruction has been carried out (end of frame).
  bool IsDestroyed() const { return destroyed_; }
  // True from the moment destruction was asked for.
  bool IsDestroyPending() const { return destroyPending_ || destroyed_; }

 protected:
  friend class Scene;
  friend class Node;
  friend void Destroy(class Component*);
  bool destroyed_ = false;
  bool destroyPending_ = false;
};

// A handle that knows when its target is gone. It reads as none once the target
// has been destroyed or freed; it never keeps the target alive.
template <class T>
class Weak {
 public:
  using element_type = T;
  Weak() = default;
  Weak(std::nullptr_t) {}
  Weak(T* target) { Reset(target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Weak(const Weak<U>& other) : ref_(other.ref_), ptr_(other.ptr_), object_(other.object_) {}

  void Reset(T* target = nullptr) {
    ptr_ = target;
    object_ = target ? static_cast<const Object*>(target) : nullptr;
    ref_.reset();
    if (target) ref_ = object_->weak_from_this();
  }
  T* Get() const {
    // Objects live on the game's one thread: while the count of owners is above
    // zero the target is alive, so there is no need to take a share of it.
    if (!ptr_ || ref_.expired()) return nullptr;
    return object_->IsDestroyed() ? nullptr : ptr_;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Weak& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  // Identity of the referenced object even after it is gone (for equality of listeners).
  const void* Address() const { return ptr_; }

 private:
  template <class U>
  friend class Weak;
  std::weak_ptr<const Object> ref_;
  T* ptr_ = nullptr;
  const Object* object_ = nullptr;  // the same target, seen as an Object
};

}  // namespace engine
