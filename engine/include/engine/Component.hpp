// Components sit on nodes and receive the life-cycle calls.
#pragma once

#include <string>

#include "engine/Object.hpp"

namespace engine {

class Node;
class FieldVisitor;

class Component : public Object {
 public:
  Component() = default;

  Node* GetNode() const { return node_; }
  // Own enabled flag; the component runs while it is enabled and its node is
  // active in the hierarchy.
  bool Enabled() const { return enabled_; }
  void Enabled(bool value);
  bool IsActiveAndEnabled() const { return running_ && !destroyed_; }
  bool HasWoken() const { return woken_; }
  bool HasStarted() const { return started_; }
  // False once the component turned out to keep the empty default OnUpdate: the
  // update pass then leaves it out.
  bool Updates() const { return updates_; }

  // Type name under which the component registry knows this component.
  const std::string& TypeName() const { return typeName_; }

  // Editor fields read from templates (and written by tools). Override to list them.
  virtual void Fields(FieldVisitor&) {}

 protected:
  // Life-cycle calls, in the order the engine makes them.
  virtual void OnWake() {}     // once, when the node is first active in the hierarchy
  virtual void OnEnable() {}   // each time the component becomes active and enabled
  virtual void OnDisable() {}  // each time it stops being active and enabled
  virtual void OnStart() {}    // once, before its first update
  virtual void OnUpdate();     // every frame while active and enabled
  virtual void OnDestroy() {}  // when destruction is carried out (only if it woke)
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class Node;
  friend class Scene;
  friend class ComponentRegistry;
  Node* node_ = nullptr;
  std::string typeName_;
  bool enabled_ = true;
  bool woken_ = false;
  bool started_ = false;
  bool running_ = false;  // OnEnable has been called and OnDisable not yet
  bool updates_ = true;
};

}  // namespace engine
