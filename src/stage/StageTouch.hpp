// What touch input tells the stage: a parcel taken, held at the finger, let go. The
// stage controller declares it when it wakes (framework/Declared.hpp), so touch
// input needs nothing of the controller.
#pragma once

#include <cstdint>

#include "engine/Math.hpp"
#include "framework/Declared.hpp"

class StageTouch : public net::quillfen::Declared<StageTouch> {
 public:
  // A stage is being played.
  virtual bool TakesTouches() const = 0;
  // A parcel is in the hand.
  virtual bool Holds() const = 0;
  // The parcel with this id is taken into the hand.
  virtual void SelectBlock(std::int32_t blockID) = 0;
  // The finger is at this point of the touch plane.
  virtual void HoldAt(engine::Vec3 fingerOnPlane) = 0;
  // The finger let go of the parcel in the hand.
  virtual void ReleaseTouchIsland() = 0;

 protected:
  ~StageTouch() = default;
};
