/*
 * Shifts the listed nodes on press and back on release. isUp makes Down and Up alternate, so
 * repeated calls never add up the offset.
 */
#include "ui/ButtonDown.hpp"

#include "engine/Fields.hpp"
#include "engine/Node.hpp"

void ButtonDown::Fields(engine::FieldVisitor& v) {
  v("temp", temp);
  v("downDepth", downDepth);
}

void ButtonDown::OnPointerDown(const engine::PointerEvent&) {
  if (isEnable && isUp) Down();
}

void ButtonDown::OnPointerUp(const engine::PointerEvent&) {
  if (isEnable && !isUp) Up();
}

void ButtonDown::Down() {
  if (!isUp) return;
  isUp = false;
  for (auto& weak : temp)
    if (auto* node = weak.Get()) {
      auto p = node->LocalPosition();
      p.y += downDepth;
      node->LocalPosition(p);
    }
}

void ButtonDown::Up() {
  if (isUp) return;
  isUp = true;
  for (auto& weak : temp)
    if (auto* node = weak.Get()) {
      auto p = node->LocalPosition();
      p.y -= downDepth;
      node->LocalPosition(p);
    }
}

void ButtonDown::EnableButton() {
  isEnable = true;
  Up();
}

void ButtonDown::DisableButton() {
  isEnable = false;
  // With isEnable off a later release is ignored, so a button disabled while pressed must be
  // raised here.
  Up();
}
