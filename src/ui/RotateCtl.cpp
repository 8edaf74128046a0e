/*
 * Multiplies a further turn onto the node's rotation at each update, so turns add up: at speed 2,
 * 90 updates make half a turn.
 */
#include "ui/RotateCtl.hpp"

#include "engine/Fields.hpp"
#include "engine/Node.hpp"

void RotateCtl::OnUpdate() {
  auto* node = GetNode();
  node->LocalRotation(node->LocalRotation() * engine::Quat::AxisAngle(axis, -speed));
}

void RotateCtl::Fields(engine::FieldVisitor& v) {
  v("speed", speed);
  v("axis", axis);
}
