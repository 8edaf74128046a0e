// Touch input of the stage: a press on a parcel in the scene picks it up,
// moving the finger drags the parcel in the hand (picked in the scene or taken
// off the conveyor), and lifting the finger drops it.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"

enum class ParveloTouchDownMode : std::int32_t { Default = 0, UI = 1, Island = 2, None = 3 };

class ParveloTouchCtl : public engine::Component {
 public:
  float moveSpeed = 2;
  bool isCanControl = true;
  bool isPointDown = false;
  engine::Vec3 startMousePoint;
  engine::Vec3 preTouchPoint;

  static ParveloTouchCtl* Instance() { return instance.Get(); }

  // UI when the UI ray cast at the screen position finds an element on layer "UI".
  ParveloTouchDownMode GetCurrentTouchMode(engine::Vec2 position) const;

  // The touch-plane point drawn under the finger now (or under a screen
  // point), whatever the screen's shape; none without a press or a plane.
  std::optional<engine::Vec3> FingerOnPlane() const;
  std::optional<engine::Vec3> PlanePointAt(engine::Vec2 screen) const;

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;
  void OnUpdate() override;

 private:
  void PointDown();
  void PointMove();
  void PointUp();
  // The touch-plane point under a screen point; (0, 0, 0) when the ray misses it.
  engine::Vec3 GetFingerPoint(engine::Vec2 touchPoint) const;
  engine::Vec2 PressPosition() const;

  static inline engine::Weak<ParveloTouchCtl> instance;
};
