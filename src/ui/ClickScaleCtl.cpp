/*
 * Scales the node on press and puts the resting scale back afterwards. OnWake finds the widget and
 * records that scale, which the later handlers rely on.
 */
#include "ui/ClickScaleCtl.hpp"

#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "engine/Widgets.hpp"

void ClickScaleCtl::OnWake() {
  auto* node = GetNode();
  // The first match wins, in the order button, toggle, slider; with none of them the node never
  // shrinks.
  if (auto* button = node->GetComponent<engine::Button>())
    selectable = engine::Weak<engine::Component>(button);
  else if (auto* toggle = node->GetComponent<engine::Toggle>())
    selectable = engine::Weak<engine::Component>(toggle);
  else if (auto* slider = node->GetComponent<engine::Slider>())
    selectable = engine::Weak<engine::Component>(slider);
  target = node->GetComponent<engine::RectTransform>();
  oldScale = node->LocalScale();
}

bool ClickScaleCtl::SelectableInteractable() const {
  auto* c = selectable.Get();
  if (auto* button = dynamic_cast<engine::Button*>(c)) return button->IsInteractable();
  if (auto* toggle = dynamic_cast<engine::Toggle*>(c)) return toggle->IsInteractable();
  if (auto* slider = dynamic_cast<engine::Slider*>(c)) return slider->IsInteractable();
  return false;
}

void ClickScaleCtl::OnPointerDown(const engine::PointerEvent&) {
  auto* rect = target.Get();
  if (!rect || !SelectableInteractable()) return;
  rect->GetNode()->LocalScale(rect->GetNode()->LocalScale() * scale);
}

void ClickScaleCtl::OnPressReturn(const engine::PointerEvent&) {
  auto* rect = target.Get();
  if (!rect || !SelectableInteractable()) return;
  // Computed from oldScale, not from the current scale, so sliding off and back on cannot shrink
  // the node twice.
  rect->GetNode()->LocalScale(oldScale * scale);
}

void ClickScaleCtl::OnPointerUp(const engine::PointerEvent&) {
  Restore();
}

void ClickScaleCtl::Restore() {
  // Interactability is not checked here, so a widget disabled in mid-press still gets its size
  // back.
  if (auto* rect = target.Get()) rect->GetNode()->LocalScale(oldScale);
}

void ClickScaleCtl::Fields(engine::FieldVisitor& v) {
  v("scale", scale);
}
