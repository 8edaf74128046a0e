// While the player holds a parcel over the car, the places its cells would
// take are marked on the bed: where the drop would be taken every place shows
// a solid green outline with a dot; where it would be refused every place shows
// a dashed red outline, and the cells that cannot go down at all (beside the
// bed, over a resting parcel) add a red cross. The marks come from the drop's
// own test (GameCtl::ProbeDrop), so they always agree with what the release does.
// While the marks are shown the parcel's picture is drawn right on them.
#pragma once

#include <string_view>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/SpriteRenderer.hpp"

class ParveloBlockCotroller;

class DropPreview : public engine::Component {
 public:
  enum class Mark { Fit, Refused, Blocked };
  struct Shown {
    engine::Vec3 at;  // the place on the car's grid (the car cell's centre)
    Mark mark = Mark::Fit;
  };

  static constexpr std::string_view kFitSprite = "Texture/Stage/DropFit";
  static constexpr std::string_view kRefusedSprite = "Texture/Stage/DropRefused";
  static constexpr std::string_view kBlockedSprite = "Texture/Stage/DropBlocked";
  // Marks sit this far above the car cells, and are drawn after the rest of the
  // world and after the parcel in the hand, which is drawn right over its
  // places: they show on it as outlines.
  static constexpr float kLift = 0.05f;
  static constexpr int kOrder = 1;

  static DropPreview* Instance() { return instance.Get(); }

  // What is marked now, one entry per cell of the parcel in the hand, in cell
  // order; empty while nothing is marked.
  const std::vector<Shown>& Marks() const { return shown_; }
  // Brings the marks up to date with the parcel in the hand (each frame by itself).
  void Refresh();
  // Makes the three marks' pictures as they are drawn on a car cell at `cell`, before
  // any is shown.
  void PrepareMarks(engine::Vec3 cell);

 protected:
  void OnWake() override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  void Hide();
  engine::SpriteRenderer* MarkRenderer(std::size_t index);

  std::vector<engine::Weak<engine::SpriteRenderer>> pool_;
  std::vector<Shown> shown_;
  engine::Weak<ParveloBlockCotroller> shifted_;  // the parcel drawn on the marks
  static inline engine::Weak<DropPreview> instance;
};
