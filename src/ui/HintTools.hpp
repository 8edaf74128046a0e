// The hint: where the bot's packing solver would put the parcel in the player's hand,
// or else the next normal parcel on the belt. Its cells light up on the car as the drop
// marks do, until that parcel is loaded, leaves the belt, or another car comes. A new
// player has a few free hints; after those a hint costs a rewarded video. The count of
// free hints left is saved in Datas/Hints.json.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/SpriteRenderer.hpp"
#include "framework/SingletonBase.hpp"

class ParveloBlockCotroller;

struct HintData {
  std::int32_t freeHints = 0;
  std::int32_t hintsShown = 0;

  template <class V>
  void Fields(V& v) {
    v("freeHints", freeHints);
    v("hintsShown", hintsShown);
  }
};

class HintTools : public net::quillfen::SingletonBase<HintTools> {
 public:
  static constexpr std::int32_t kNewPlayerHints = 3;

  // The solver: the world position where the parcel's node would rest on the current
  // car, or none. The app sets it; while none is set there is no hint.
  using Solver = std::function<std::optional<engine::Vec3>(const ParveloBlockCotroller&)>;
  void SetSolver(Solver solver) { solver_ = std::move(solver); }

  // The parcel a hint is about now: the one held, else the normal parcel on the belt
  // that leaves first. Null when there is none, or the parcel held is forbidden.
  static ParveloBlockCotroller* HintedParcel();
  // The car cells the solver picks for `parcel` (one per parcel cell, in cell order);
  // empty when it fits nowhere or no stage is played.
  std::vector<engine::Vec3> CellsFor(const ParveloBlockCotroller& parcel) const;

  std::int32_t FreeHints() const { return data_.freeHints; }
  // The hint button: a free hint when one is left, else a rewarded video first. The
  // marks show only when a hint was found; a free hint is spent only then.
  void Ask();
  // Shows the hint for the parcel now (no cost). False when there is nothing to show.
  bool Show();

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<HintTools>;
  HintTools() = default;
  void Save();

  HintData data_;
  Solver solver_;
};

// The lit cells of the hint, on the car, drawn like the drop marks. Made beside the
// stage controller at the first hint.
class HintMarks : public engine::Component {
 public:
  static constexpr float kLift = 0.04f;  // just under the drop marks

  static HintMarks* Instance() { return instance.Get(); }
  // Lights `cells` for `parcel` on the current car.
  void Light(const ParveloBlockCotroller& parcel, std::vector<engine::Vec3> cells);
  // What is lit now; empty when nothing is.
  const std::vector<engine::Vec3>& Cells() const { return cells_; }
  void Hide();

 protected:
  void OnWake() override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  std::vector<engine::Weak<engine::SpriteRenderer>> pool_;
  std::vector<engine::Vec3> cells_;
  std::int32_t parcel_ = -1;
  const void* car_ = nullptr;
  static inline engine::Weak<HintMarks> instance;
};
