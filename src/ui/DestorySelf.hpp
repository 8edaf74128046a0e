// Removes its node after a while, or when asked. Whoever needs to know first
// (to let go of the node, to play a last effect) adds an action to
// `beforeDestroy`; each gets the node just before it is destroyed.
#pragma once

#include <functional>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Node.hpp"
#include "engine/Routine.hpp"

class DestorySelf : public engine::Component {
 public:
  std::vector<std::function<void(engine::Node*)>> beforeDestroy;
  // Editor field "delay": seconds of game time after the start until the node
  // destroys itself; 0 or less: it waits to be told.
  float delay = 0;

  // Runs the beforeDestroy actions with the node, then destroys the node.
  void DestroyMySelf();
  // Schedules DestroyMySelf `delay` seconds of game time from now, whatever
  // `delay` is (0: in the coming routine pass).
  void DestoryMySelfDelay();
  // Destroys the node's parent, and with it the node.
  void DestroyMyParent();

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnStart() override;

 private:
  bool destroying_ = false;
};
