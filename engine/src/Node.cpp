/*
 * Keeps the tree of nodes and steers the life of their components. A parent owns its children, and
 * `parent_` is a bare pointer back. Attaching or moving a node links it first, then passes the
 * scene down, then calls UpdateActivity(), which wakes, enables or disables components and queues
 * their start. Those callbacks may change the tree, so that walk runs over copies of the lists and
 * checks each entry again. Destroying only marks and queues; the scene does the rest later.
 */
#include "engine/Node.hpp"

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <deque>
#include <typeinfo>

#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Scene.hpp"

namespace engine {

std::string DemangledTypeName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  // The demangler allocates with malloc, so the name is freed here; free accepts the null of a
  // failed call.
  std::free(name);
  return out;
}

Node::Node(std::string name) : name_(std::move(name)) {}
Node::~Node() = default;

Node* Node::Create(std::string name, Node* parent) {
  auto node = std::make_shared<Node>(std::move(name));
  return Attach(std::move(node), parent);
}

std::shared_ptr<Node> Node::CreateDetached(std::string name) {
  return std::make_shared<Node>(std::move(name));
}

Node* Node::Attach(std::shared_ptr<Node> detached, Node* parent) {
  if (!parent) parent = Application::Current().GetScene().Root();
  Node* raw = detached.get();
  ENGINE_ASSERT(raw->parent_ == nullptr, "Attach: node already has a parent");
  raw->parent_ = parent;
  raw->Moved();
  parent->children_.push_back(std::move(detached));
  Scene::NoteUpdateListChange();
  // Has to come before UpdateActivity(), which counts a node without a scene as inactive.
  raw->SetSceneRecursive(parent->scene_);
  raw->UpdateActivity(parent->activeInHierarchy_);
  return raw;
}

Node* Node::Child(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

std::size_t Node::SiblingIndex() const {
  if (!parent_) return 0;
  auto& list = parent_->children_;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return i;
  return 0;
}

// The index counts after the node has been taken out: in A, B, C, moving A to 1 gives B, A, C. An
// index past the end means last.
void Node::SetSiblingIndex(std::size_t index) {
  if (!parent_) return;
  auto& list = parent_->children_;
  std::size_t from = SiblingIndex();
  // This copy keeps the node alive while it is out of the list.
  auto self = list[from];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  index = std::min(index, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
  Scene::NoteUpdateListChange();
}

void Node::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(parent_->children_.size());
}

void Node::SetParent(Node* parent, bool keepWorld) {
  // Null does not detach the node; it goes under the root of its scene, or of the current
  // application's.
  if (!parent) {
    Scene* scene = scene_ ? scene_ : &Application::Current().GetScene();
    parent = scene->Root();
  }
  if (parent == parent_) return;
  // A cycle would keep the walks up and down the tree from ending.
  ENGINE_ASSERT(parent != this && !parent->IsChildOf(this), "SetParent: would make a cycle");
  // Read before the links change, while the old parent still counts.
  Vec3 worldPos = Position();
  Quat worldRot = Rotation();
  std::shared_ptr<Node> self;
  if (parent_) {
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == this; });
    self = *it;
    list.erase(it);
  } else {
    // Without a parent to take the pointer from, the node must already be held by a shared
    // pointer.
    self = std::static_pointer_cast<Node>(shared_from_this());
  }
  parent_ = parent;
  Moved();
  parent->children_.push_back(std::move(self));
  Scene::NoteUpdateListChange();
  // Position and rotation are kept, scale is not. This comes before UpdateActivity(), so callbacks
  // find the node in its final place.
  if (keepWorld) {
    Position(worldPos);
    Rotation(worldRot);
  }
  SetSceneRecursive(parent->scene_);
  UpdateActivity(parent->activeInHierarchy_);
}

// Walks one part at a time: "../Door" goes up to the parent and then to its first child named
// Door. Empty parts and "." are skipped, so "a//b" equals "a/b" and an empty path gives the node
// itself. Going above the top gives null.
Node* Node::Find(std::string_view path) const {
  const Node* current = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      current = current->parent_;
      if (!current) return nullptr;
      continue;
    }
    const Node* next = nullptr;
    for (auto& c : current->children_)
      if (c->name_ == part && !c->destroyed_) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Node*>(current);
}

// Searches level by level, so the match nearest to this node wins; the node itself is not tested.
// A skipped node hides everything below it.
Node* Node::FindDeep(std::string_view name, bool activeOnly) const {
  std::deque<const Node*> queue;
  for (auto& c : children_) queue.push_back(c.get());
  while (!queue.empty()) {
    const Node* n = queue.front();
    queue.pop_front();
    if (n->destroyed_ || (activeOnly && !n->activeInHierarchy_)) continue;
    if (n->name_ == name) return const_cast<Node*>(n);
    for (auto& c : n->children_) queue.push_back(c.get());
  }
  return nullptr;
}

bool Node::IsChildOf(const Node* ancestor) const {
  for (const Node* n = parent_; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

Node* Node::Root() {
  Node* n = this;
  while (n->parent_ && !n->parent_->isSceneRoot_) n = n->parent_;
  return n;
}

void Node::Walk(const std::function<void(Node&)>& visit) {
  visit(*this);
  // Copied after the visit, so children added by it are walked too, and later changes to the list
  // do no harm.
  auto children = children_;
  for (auto& c : children) c->Walk(visit);
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // A node without a parent stays inactive unless it is the scene's root.
  UpdateActivity(parent_ ? parent_->activeInHierarchy_ : isSceneRoot_);
}

// A node is active when it and its ancestors are switched on, it is in a scene and it is not
// destroyed. Components change before the children do, both on the way on and on the way off.
void Node::UpdateActivity(bool parentActive) {
  bool now = isSceneRoot_ || (activeSelf_ && parentActive && scene_ != nullptr && !destroyed_);
  if (now == activeInHierarchy_) {
    // Children may still differ (a node attached under an active parent).
    if (now) {
      auto children = children_;
      for (auto& c : children)
        if (c->parent_ == this) c->UpdateActivity(activeInHierarchy_);
    }
    return;
  }
  activeInHierarchy_ = now;
  Scene::NoteUpdateListChange();
  auto components = components_;
  if (now) {
    for (auto& c : components) {
      // An earlier callback may have destroyed this component or taken it off the node.
      if (c->destroyPending_ || c->node_ != this) continue;
      if (!activeInHierarchy_) break;  // a wake step switched us off again
      if (!c->woken_) {
        // Waking happens once in a component's life. The flags are set before the callbacks, so
        // that a nested call does not repeat them.
        c->woken_ = true;
        GuardedCall(c->typeName_, "wake", [&] { c->OnWake(); });
      }
      if (c->enabled_ && !c->running_ && activeInHierarchy_) {
        c->running_ = true;
        GuardedCall(c->typeName_, "enable", [&] { c->OnEnable(); });
        // The start waits for the scene's RunStarts() instead of running here.
        if (!c->started_ && scene_) scene_->QueueStart(c.get());
      }
    }
  } else {
    for (auto& c : components) {
      // Only components that were enabled get the disable call, which keeps the two paired.
      if (c->running_ && c->node_ == this) {
        c->running_ = false;
        GuardedCall(c->typeName_, "disable", [&] { c->OnDisable(); });
      }
    }
  }
  auto children = children_;
  for (auto& c : children)
    if (c->parent_ == this) c->UpdateActivity(activeInHierarchy_);
}

void Node::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& c : children_) c->SetSceneRecursive(scene);
}

Quat Node::ParentRotation() const { return parent_ ? parent_->Rotation() : Quat{}; }

// Scale, then rotation, then position: unrotated, with scale 2 and position 5, an x of 1 becomes
// 7. InverseTransformPoint() undoes this in reverse order: (7 - 5) / 2 = 1.
Vec3 Node::TransformPoint(Vec3 local) const {
  Vec3 p = localPosition_ + localRotation_.Rotate(local.Scaled(localScale_));
  return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 Node::InverseTransformPoint(Vec3 world) const {
  Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = localRotation_.Inverse().Rotate(p - localPosition_);
  // A scale of 0 cannot be undone; dividing by 1 instead keeps infinities out of the result.
  auto safe = [](float s) { return s == 0 ? 1.0f : s; };
  return {p.x / safe(localScale_.x), p.y / safe(localScale_.y), p.z / safe(localScale_.z)};
}

void Node::WorkOutPosition() const {
  if (parent_) {
    parent_->Position();  // known here only once known above
    worldPosition_ = parent_->TransformPoint(localPosition_);
  } else {
    worldPosition_ = localPosition_;
  }
  worldPositionKnown_ = true;
}

void Node::ForgetPositions() {
  worldPositionKnown_ = false;
  // A child whose position is not known has none known below it, because WorkOutPosition() fills
  // in the parent first. The walk can stop there.
  for (auto& c : children_)
    if (c->worldPositionKnown_) c->ForgetPositions();
}

void Node::Position(Vec3 world) {
  LocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

Quat Node::Rotation() const { return ParentRotation() * localRotation_; }

// Rotation() multiplies the parent's rotation back in front, which cancels the inverse and leaves
// `world`.
void Node::Rotation(Quat world) { LocalRotation(ParentRotation().Inverse() * world); }

// Multiplies the scales axis by axis and leaves rotations out, so under a turned parent with
// uneven scale it is only an approximation.
Vec3 Node::LossyScale() const {
  Vec3 s = localScale_;
  for (const Node* n = parent_; n; n = n->parent_) s = s.Scaled(n->localScale_);
  return s;
}

void Node::AddComponentShared(std::shared_ptr<Component> component) {
  Component* c = component.get();
  ENGINE_ASSERT(c->node_ == nullptr, "AddComponent: component already belongs to a node");
  c->node_ = this;
  if (c->typeName_.empty()) c->typeName_ = DemangledTypeName(typeid(*c));
  components_.push_back(std::move(component));
  Scene::NoteUpdateListChange();
  // On an inactive node nothing is called yet; UpdateActivity() wakes the component when the node
  // becomes active.
  if (activeInHierarchy_) {
    c->woken_ = true;
    GuardedCall(c->typeName_, "wake", [&] { c->OnWake(); });
    // Asked again because OnWake() may have switched off the node or the component, or destroyed
    // it.
    if (c->enabled_ && activeInHierarchy_ && !c->destroyPending_) {
      c->running_ = true;
      GuardedCall(c->typeName_, "enable", [&] { c->OnEnable(); });
      if (scene_) scene_->QueueStart(c);
    }
  }
}

void Node::FindComponentDeep(const std::function<bool(Component&)>& match, bool includeInactive) {
  if (!includeInactive && !activeInHierarchy_) return;
  for (auto& c : components_)
    if (!c->IsDestroyPending() && match(*c)) return;
  for (auto& child : children_) child->FindComponentDeep(match, includeInactive);
}

// The node stays in the tree until the scene applies the destruction; a second call does nothing.
void Node::Destroy() {
  if (destroyPending_ || destroyed_) return;
  destroyPending_ = true;
  if (scene_) scene_->QueueDestroy(this);
}

void Destroy(Node* node) {
  if (node) node->Destroy();
}

void Destroy(Component* component) {
  if (!component || component->IsDestroyPending()) return;
  component->destroyPending_ = true;
  Node* n = component->GetNode();
  // Outside a scene the component is only marked.
  if (n && n->GetScene()) n->GetScene()->QueueDestroy(component);
}

// ---- Component ----

void Component::Enabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // On an inactive node only the flag changes, and UpdateActivity() reads it later.
  if (!node_ || !node_->ActiveInHierarchy()) return;
  Scene::NoteUpdateListChange();
  if (value && !running_) {
    running_ = true;
    GuardedCall(typeName_, "enable", [&] { OnEnable(); });
    if (!started_ && node_->GetScene()) node_->GetScene()->QueueStart(this);
  } else if (!value && running_) {
    running_ = false;
    GuardedCall(typeName_, "disable", [&] { OnDisable(); });
  }
}

// Reached when a component does not override it: the first update takes the component out of
// further ones. An override that calls this base version stops its own updates too.
void Component::OnUpdate() {
  updates_ = false;
  Scene::NoteUpdateListChange();
}

}  // namespace engine
