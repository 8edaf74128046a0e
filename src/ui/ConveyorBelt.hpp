// The conveyor's slats, moving with the parcels' icons while the belt runs (the
// stage is in play and game time flows); they stand still when it stops.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/RectTransform.hpp"

class ConveyorBelt : public engine::Component {
 public:
  std::string slatSprite = "Texture/UI/Stage/ConveyorSlat";
  float pitch = 80;      // canvas pixels between slats
  float inset = 24;      // slats keep this far from the belt's ends
  float fade = 48;       // and fade out over this much before them
  float slatWidth = 8;
  float slatHeight = 200;

  // How far the belt has run, canvas pixels toward the icons' end point, within
  // one turn of the slats.
  float Travel() const { return travel_; }
  // Canvas pixels a second the belt runs at now: the icons' speed, or 0 when stopped.
  float Speed() const;

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;
  void OnUpdate() override;

 private:
  void Place();

  std::vector<engine::Weak<engine::RectTransform>> slats_;
  float travel_ = 0;
};
