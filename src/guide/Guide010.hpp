// The tutorial of stage 1. It stops the stage's own parcels and brings three of
// its own, one at a time, to the middle of the belt:
//   step 0 (Guide020Step1): load the first parcel at a marked place on the car;
//   step 1 (Guide020Step2): send a forbidden parcel down the belt with a button;
//   step 2 (Guide020Step3): load a second parcel at another marked place.
// Input is held (control mask) while a parcel rides in; the hint bulb and SEND CAR
// take no taps until the guide has gone.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/Math.hpp"
#include "guide/ParveloGuideBase.hpp"
#include "stage/ParveloBlock.hpp"

class Guide010 : public ParveloGuideBase {
 public:
  static constexpr std::int32_t kGuideBlockID = 1;    // block row of the guide's parcels
  static constexpr std::int32_t kErrorBlockKey = 41;  // schedule key of the forbidden parcel
  static constexpr float kArriveSeconds = 1.5f;       // belt start to middle stop
  static constexpr float kSendAwaySeconds = 1.5f;     // middle stop to belt end
  static constexpr engine::Vec3 kStep0Place{10, 4.99f, 6};
  static constexpr engine::Vec3 kStep2Place{6, 4.99f, 6};

  std::shared_ptr<ParveloBlock> parveloBlock;  // the parcel the guide created last
  std::int32_t uiid = 0;  // the guide's parcel whose icon arrived on the belt last

  void InitGuide() override;
  void PassGuide() override;
  // The second normal parcel (after the forbidden one has been sent away).
  void CreateGuideBlock2();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnUpdate() override;

 private:
  enum class Arrival { FirstBlock, ErrorBlock, SecondBlock };

  void CreateGuideBlock();
  void CreateErrorBlock();
  void CreateBlock(Arrival kind);
  void BlockArrived(Arrival kind, std::int32_t blockId);
  void Event_ParveloAddNewBlock(std::int32_t blockId);
  void Event_BlockToInitPos();
  // True when the stage has been decided (or is about to be, by the load just made).
  static bool StageDecided();

  bool arriving_ = false;  // a parcel rides in and input is held
};
