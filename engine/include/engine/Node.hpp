// Scene nodes: name, parent, ordered children, layer, transform, activity, components.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"

namespace engine {

class Scene;

class Node final : public Object {
 public:
  explicit Node(std::string name = "Node");
  ~Node() override;

  // Creates a node as a child of `parent`, or at the top level of the current
  // scene when parent is null.
  static Node* Create(std::string name, Node* parent = nullptr);
  // Creates a node that belongs to no scene yet (templates build their trees this way).
  static std::shared_ptr<Node> CreateDetached(std::string name);

  const std::string& Name() const { return name_; }
  void Name(std::string name) { name_ = std::move(name); }
  int Layer() const { return layer_; }
  void Layer(int layer) { layer_ = layer; }
  // Free-form tag, used by game code to tell kinds of objects apart.
  const std::string& Tag() const { return tag_; }
  void Tag(std::string tag) { tag_ = std::move(tag); }

  // Hierarchy.
  Node* Parent() const { return parent_; }
  // Moves the node under `parent` (null: the top level of its scene). With
  // keepWorld the world position is kept, otherwise the local one.
  void SetParent(Node* parent, bool keepWorld = false);
  // Attaches a detached tree (from CreateDetached) under parent; parent null
  // means the top level of the current scene.
  static Node* Attach(std::shared_ptr<Node> detached, Node* parent);
  std::size_t ChildCount() const { return children_.size(); }
  Node* Child(std::size_t index) const;
  const std::vector<std::shared_ptr<Node>>& Children() const { return children_; }
  std::size_t SiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void SetAsLastSibling();
  // Direct path below this node: "A/B/C", each a direct child by name.
  Node* Find(std::string_view path) const;
  // First descendant with this name, breadth-first (includes inactive nodes
  // unless activeOnly).
  Node* FindDeep(std::string_view name, bool activeOnly = false) const;
  bool IsChildOf(const Node* ancestor) const;
  Node* Root();
  Scene* GetScene() const { return scene_; }
  // Depth-first walk of this node and its descendants.
  void Walk(const std::function<void(Node&)>& visit);

  // Activity.
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Transform (local values relative to the parent).
  Vec3 LocalPosition() const { return localPosition_; }
  void LocalPosition(Vec3 p) {
    if (SameBits(localPosition_, p)) return;
    localPosition_ = p;
    Moved();
  }
  Quat LocalRotation() const { return localRotation_; }
  void LocalRotation(Quat q) {
    if (SameBits(localRotation_, q)) return;
    localRotation_ = q;
    Moved();
  }
  Vec3 LocalEuler() const { return localRotation_.ToEuler(); }
  void LocalEuler(Vec3 degrees) { LocalRotation(Quat::FromEuler(degrees)); }
  Vec3 LocalScale() const { return localScale_; }
  void LocalScale(Vec3 s) {
    if (SameBits(localScale_, s)) return;
    localScale_ = s;
    Moved();
  }
  // World position; kept from the last time it was worked out until this node or one
  // above it moves, turns, scales or changes parent.
  Vec3 Position() const {
    if (!worldPositionKnown_) WorkOutPosition();
    return worldPosition_;
  }
  void Position(Vec3 world);
  Quat Rotation() const;  // world
  void Rotation(Quat world);
  Vec3 LossyScale() const;
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AddComponentShared(std::move(c));
    return raw;
  }
  void AddComponentShared(std::shared_ptr<Component> component);
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->IsDestroyPending())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->IsDestroyPending())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth-first search of this node and its descendants.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    T* found = nullptr;
    FindComponentDeep([&](Component& c) {
      if (auto* t = dynamic_cast<T*>(&c)) { found = t; return true; }
      return false;
    }, includeInactive);
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    FindComponentDeep([&](Component& c) {
      if (auto* t = dynamic_cast<T*>(&c)) out.push_back(t);
      return false;
    }, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

  // Queues destruction of this node and its subtree for the end of the frame.
  void Destroy();

 private:
  friend class Scene;
  friend class Component;
  void FindComponentDeep(const std::function<bool(Component&)>& match, bool includeInactive);
  void UpdateActivity(bool parentActive);
  void SetSceneRecursive(Scene* scene);
  Quat ParentRotation() const;
  template <class T>
  static bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
  // The local transform or the parent changed: positions below are no longer known.
  void Moved() {
    if (worldPositionKnown_) ForgetPositions();
  }
  void ForgetPositions();
  void WorkOutPosition() const;

  std::string name_;
  std::string tag_;
  int layer_ = 0;
  Node* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::shared_ptr<Node>> children_;
  std::vector<std::shared_ptr<Component>> components_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  // The world position, while known. A node's is only known when its parent's is, so
  // forgetting stops at the first node below that was not known.
  mutable Vec3 worldPosition_;
  mutable bool worldPositionKnown_ = false;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool isSceneRoot_ = false;
};

// Queues destruction of a component (end of frame).
void Destroy(Component* component);
// Queues destruction of a node (end of frame).
void Destroy(Node* node);

}  // namespace engine
