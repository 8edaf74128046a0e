// The hand of a tutorial step, showing what to do. "drag": it slides from the
// middle stop of the belt (where the guide's parcel waits) to where the world
// point `worldTarget` is drawn, again and again. "tap": it presses on its own
// place, again and again.
#pragma once

#include <string>

#include "engine/Component.hpp"
#include "engine/Math.hpp"

class GuideHand : public engine::Component {
 public:
  std::string mode = "drag";  // "drag" or "tap"
  engine::Vec3 worldTarget{0, 5, 0};
  float seconds = 1.4f;  // one stroke; a short rest follows

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnEnable() override;
  void OnUpdate() override;

 private:
  static constexpr float kRestSeconds = 0.5f;
  float clock_ = 0;
  engine::Vec3 home_;
  bool homeKnown_ = false;
};
