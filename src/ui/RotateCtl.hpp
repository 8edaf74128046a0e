// Turns its node about `axis` (in the node's own space) by -speed degrees
// every frame: the angle is per frame, not per second.
#pragma once

#include "engine/Component.hpp"
#include "engine/Math.hpp"

class RotateCtl : public engine::Component {
 public:
  float speed = 0;             // editor field "speed", degrees per frame
  engine::Vec3 axis{0, 0, 1};  // editor field "axis"

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnUpdate() override;
};
