// The three steps of the stage-1 tutorial (see Guide010).
#pragma once

#include <memory>

#include "engine/Math.hpp"
#include "guide/ParveloGuideClickItem.hpp"
#include "guide/ParveloGuideTouchItem.hpp"
#include "stage/ParveloBlock.hpp"

class Guide010;

// Step 0: press the parcel on the belt and drag it onto the marked place. While the
// finger is down a translucent copy of the parcel shows that place on the car.
class Guide020Step1 : public ParveloGuideTouchItem {
 public:
  std::shared_ptr<ParveloBlock> zaiBlock;  // the translucent target parcel

  void OnShow() override;
  void OnPass() override;
  void OnTouch();
  void OnTouchUp();

 protected:
  void OnWake() override;
  void OnDestroy() override;

 private:
  void CreateTargetBlock();
  void RemoveTargetBlock();
};

// Step 1: press the button to send the forbidden parcel down the belt.
class Guide020Step2 : public ParveloGuideClickItem {
 public:
  void BtnClick() override;
};

// Step 2: as step 0, with the second parcel and another marked place.
class Guide020Step3 : public ParveloGuideTouchItem {
 public:
  std::shared_ptr<ParveloBlock> zaiBlock;

  void OnShow() override;
  void OnPass() override;
  void OnTouch();
  void OnTouchUp();

 protected:
  void OnWake() override;
  void OnDestroy() override;

 private:
  void CreateTargetBlock();
  void RemoveTargetBlock();
};
