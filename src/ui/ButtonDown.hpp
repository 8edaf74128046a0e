// Press visual: while pressed, a list of child nodes is shifted down by
// `downDepth` canvas pixels (their local y grows by it, as the design had it).
#pragma once

#include <vector>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/UiPointer.hpp"

class ButtonDown : public engine::Component, public engine::PointerHandler {
 public:
  std::vector<engine::Weak<engine::Node>> temp;  // the nodes that move (editor)
  float downDepth = 8.0f;
  bool isUp = true;
  bool isEnable = true;

  void Down();
  void Up();
  void EnableButton();
  void DisableButton();

  unsigned PointerKinds() const override { return engine::pointer::kDown | engine::pointer::kUp; }
  void OnPointerDown(const engine::PointerEvent& e) override;
  void OnPointerUp(const engine::PointerEvent& e) override;
  void Fields(engine::FieldVisitor& v) override;
};
