// The hint: where the bot's packing solver would put a parcel. It looks at the parcel in
// the player's hand, then at the normal parcels on the belt in the order they leave, and
// lights the car cells of the first one that fits, as the drop marks do; a parcel on the
// belt it is about wears a bulb on its icon, so the lit cells always say whose they are.
// The hint stands until that parcel is loaded, leaves the belt, or another car comes.
// When nothing fits, a short tip says to send the car, and nothing is spent. A new player
// has a few free hints; after those a hint costs a rewarded video. A tap while the hint
// for that parcel is lit, or while a video plays, costs nothing. The count of free hints
// left is saved in Datas/Hints.json.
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

  // The parcels a hint looks at, in turn: the one held (unless it is forbidden), then
  // the normal parcels on the belt, the one that leaves first first.
  static std::vector<ParveloBlockCotroller*> Candidates();
  // The first of them that fits the car, with the car cells it would take; none when
  // nothing fits or no stage is played.
  struct Found {
    ParveloBlockCotroller* parcel = nullptr;
    std::vector<engine::Vec3> cells;
  };
  Found Find() const;
  // The parcel a hint is about now (Find's parcel), or null.
  static ParveloBlockCotroller* HintedParcel();
  // The car cells the solver picks for `parcel` (one per parcel cell, in cell order);
  // empty when it fits nowhere or no stage is played.
  std::vector<engine::Vec3> CellsFor(const ParveloBlockCotroller& parcel) const;

  std::int32_t FreeHints() const { return data_.freeHints; }
  // The hint button: a free hint when one is left, else a rewarded video first. A hint
  // is paid for only when it lights something new.
  void Ask();
  // Shows the hint for the parcels now (no cost); says so in a tip when nothing fits.
  // False when there is nothing to show.
  bool Show();

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<HintTools>;
  HintTools() = default;
  void Save();
  static void SayNothingFits();
  // Lights a hint that was found and counts it shown; the caller saves.
  void Light(Found hint);

  HintData data_;
  Solver solver_;
};

// The lit cells of the hint, on the car, drawn like the drop marks. Made beside the
// stage controller at the first hint.
class HintMarks : public engine::Component {
 public:
  static constexpr float kLift = 0.04f;  // just under the drop marks
  static constexpr const char* kBadgeSprite = "Texture/UI/Stage/ButtonHint";
  static constexpr float kBadgeSize = 72;

  static HintMarks* Instance() { return instance.Get(); }
  // Lights `cells` for `parcel` on the current car.
  void Light(const ParveloBlockCotroller& parcel, std::vector<engine::Vec3> cells);
  // What is lit now; empty when nothing is.
  const std::vector<engine::Vec3>& Cells() const { return cells_; }
  // The parcel the lit cells are for; -1 when nothing is lit.
  std::int32_t Parcel() const { return parcel_; }
  // The bulb on the belt icon of that parcel, while it is on the belt.
  engine::Node* Badge() const { return badge_.Get(); }
  void Hide();

 protected:
  void OnWake() override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  void DropBadge();
  std::vector<engine::Weak<engine::SpriteRenderer>> pool_;
  engine::Weak<engine::Node> badge_;
  std::vector<engine::Vec3> cells_;
  std::int32_t parcel_ = -1;
  const void* car_ = nullptr;
  static inline engine::Weak<HintMarks> instance;
};
