// Moves the cars with the HUD's car animation. The animation (node "CarAnim"
// of the stage HUD) drives its child "Body" in canvas pixels; this component,
// on the car container, carries the container along by the same distance on
// the ground, so the car in the world drives in and off with it. At rest the
// body is at (0, 0) and the container at the world origin.
//
// It also fits the car's body ("CarBody" below the container: "Chassis" and
// "Cab", with "Wheel1".."Wheel4") to the bed of the car that is driving in.
#pragma once

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"

class ParveloCar;

class CarAnimFollow : public engine::Component {
 public:
  // World units of body around the bed, and the cab's length in front of it.
  float margin = 0.6f;
  float cabLength = 4;

  static CarAnimFollow* Instance() { return instance.Get(); }

  // Sizes the body to the car's cells (nothing without a car).
  void FitTo(const ParveloCar* car);

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;
  void OnUpdate() override;

 private:
  static inline engine::Weak<CarAnimFollow> instance;
};
