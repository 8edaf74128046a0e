// A UI area that tells the tutorials when a press starts on it, and when a
// dragged parcel is dropped anywhere afterwards (event "TouchUp").
#pragma once

#include <functional>
#include <vector>

#include "engine/Component.hpp"
#include "engine/UiPointer.hpp"

class ParveloTouchUI : public engine::Component, public engine::PointerHandler {
 public:
  std::vector<std::function<void()>> onTouch;
  std::vector<std::function<void()>> onTouchUp;

  unsigned PointerKinds() const override { return engine::pointer::kDown; }
  void OnPointerDown(const engine::PointerEvent& e) override;

 protected:
  void OnWake() override;
  void OnDestroy() override;

 private:
  void Event_TouchUp();
};
