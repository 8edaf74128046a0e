// What the stage controller tells the screens while a stage is played. The stage
// knows the screens only through these two faces: the stage's HUD (the belt's
// icons, the hearts, the car's animation, the report) and the screens around it
// (main menu, stage screen, the mask that stops touches), declared by the
// screens as they wake (framework/Declared.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "framework/Declared.hpp"
#include "progress/ReportType.hpp"

namespace engine {
class Animator;
}
struct ParveloBlock;

class StageHud : public net::quillfen::Declared<StageHud> {
 public:
  using MoveEnd = std::function<void(std::int32_t)>;

  virtual void StartLoadStage() = 0;
  virtual void StartStage() = 0;
  // The stage's cars are there: makes the pictures the stage shows only once it runs
  // (GameCtl::PrepareStagePictures and the screen's own), so that no frame of play
  // makes one.
  virtual void PrepareStage() {}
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
  // The belt's icons in the order they were made: whose each is, and the seconds of its
  // ride gone by.
  struct BeltIcon {
    std::int32_t id = 0;
    double ridden = 0;
  };
  virtual std::vector<BeltIcon> BeltIcons() const = 0;
  // Puts the parcel's icon back on the belt `ridden` seconds into its ride of `seconds`,
  // its picture hidden when `hidden` (the parcel rests in a car): a stage resumed.
  virtual void PutBackBlock(const ParveloBlock& parcel, float seconds, double ridden, bool hidden,
                            MoveEnd moveEnd) = 0;
  // Shows a resumed stage as it stood (its counts, hearts and cars, the car where it
  // was), paused: the pause window is open and welcomes the player back.
  virtual void ShowResumed() = 0;
  // Where the parcel's belt icon is on the screen (pixels), while it has one.
  virtual std::optional<engine::Vec2> IconScreenPoint(std::int32_t /*blockID*/) const {
    return std::nullopt;
  }

 protected:
  ~StageHud() = default;
};

class StageScreens : public net::quillfen::Declared<StageScreens> {
 public:
  virtual void ShowMainUI() = 0;
  virtual void ShowStageUI() = 0;
  virtual void ShowControlMask() = 0;
  virtual void HideControlMask() = 0;
  // A short tip over the screens.
  virtual void ShowTip(const std::string& msg) = 0;

 protected:
  ~StageScreens() = default;
};
