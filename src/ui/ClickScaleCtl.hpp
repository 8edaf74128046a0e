// Press feedback: while its node is pressed the node shrinks to `scale` times
// its resting size. Only an interactable widget shrinks; a release, the finger
// sliding off the node or the press turning into a drag (or the component being
// switched off) always restores the resting size.
#pragma once

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/RectTransform.hpp"
#include "engine/UiPointer.hpp"

class ClickScaleCtl : public engine::Component, public engine::PointerHandler {
 public:
  engine::Weak<engine::RectTransform> target;  // own rectangle
  float scale = 0.9f;                          // editor field "scale"
  engine::Vec3 oldScale{1, 1, 1};              // the resting scale
  engine::Weak<engine::Component> selectable;  // own button, toggle or slider

  void SetOldScale(float s) { oldScale = {s, s, s}; }

  unsigned PointerKinds() const override {
    return engine::pointer::kDown | engine::pointer::kUp | engine::pointer::kPressOver;
  }
  void OnPointerDown(const engine::PointerEvent& e) override;
  void OnPointerUp(const engine::PointerEvent& e) override;
  void OnPressLeave(const engine::PointerEvent&) override { Restore(); }
  void OnPressReturn(const engine::PointerEvent& e) override;
  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;
  void OnDisable() override { Restore(); }

 private:
  bool SelectableInteractable() const;
  void Restore();
};
