// What the stage controller tells the screens while a stage is played. The stage
// knows the screens only through these two faces: the stage's HUD (the belt's
// icons, the hearts, the car's animation, the report) and the screens around it
// (main menu, stage screen, the mask that stops touches). A screen declares its
// face when it wakes; the last one declared and still there is the one told.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "progress/ReportType.hpp"

namespace engine {
class Animator;
}
class ParveloBlock;

namespace stage {

// The face a screen component declares; none once that component is gone.
template <class Face>
class Declared {
 public:
  static Face* Current() { return owner_.Get() ? face_ : nullptr; }

 protected:
  static void Declare(engine::Component* owner, Face* face) {
    owner_.Reset(owner);
    face_ = face;
  }

 private:
  static inline engine::Weak<engine::Component> owner_;
  static inline Face* face_ = nullptr;
};

}  // namespace stage

class StageHud : public stage::Declared<StageHud> {
 public:
  using MoveEnd = std::function<void(std::int32_t)>;

  virtual void StartLoadStage() = 0;
  virtual void StartStage() = 0;
  virtual void ClearStage() = 0;
  // A belt icon for the parcel, riding for `seconds`; `moveEnd` gets its id at the end.
  virtual void CreateBlock(const ParveloBlock& parcel, float seconds, MoveEnd moveEnd) = 0;
  // One more parcel loaded.
  virtual void AddBlock() = 0;
  // The parcel's icon shows again on the belt.
  virtual void UnSelBlock(std::int32_t blockID) = 0;
  virtual void ChangeHP() = 0;
  virtual void ChangeNext() = 0;
  virtual void ShowReportWindow(ReportType type) = 0;
  // The animator of the car drawn in the HUD, or none.
  virtual engine::Animator* CarAnimator() const = 0;

 protected:
  ~StageHud() = default;
};

class StageScreens : public stage::Declared<StageScreens> {
 public:
  virtual void ShowMainUI() = 0;
  virtual void ShowStageUI() = 0;
  virtual void ShowControlMask() = 0;
  virtual void HideControlMask() = 0;

 protected:
  ~StageScreens() = default;
};
