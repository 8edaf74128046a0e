/*
 * Finds where a parcel could go and lights those cells on the car. Ask decides whether the hint is
 * free or follows a video, and Show does the work: HintedParcel picks the parcel, CellsFor turns
 * the solver's position into car cells, and HintMarks draws them. The marks then watch the stage
 * on their own and hide once the hint no longer applies. The hint counts are saved on each change.
 */
#include "ui/HintTools.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "ads/AdsCtl.hpp"
#include "engine/Node.hpp"
#include "progress/PlayerDataTools.hpp"
#include "stage/DropPreview.hpp"
#include "stage/GameCtl.hpp"
#include "stage/ParveloBlockItem.hpp"
#include "stage/ParveloCar.hpp"
#include "stage/ParveloCarItem.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "ui/ParveloBlockUI.hpp"
#include "ui/StageUI.hpp"

namespace {

constexpr const char* kSaveName = "Hints";

// Compares by nearest whole unit on x and z and ignores height, so 0.98 and 1.02 are the same
// place although the floats differ.
bool SamePlace(engine::Vec3 a, engine::Vec3 b) {
  return std::lround(a.x) == std::lround(b.x) && std::lround(a.z) == std::lround(b.z);
}

}  // namespace

void HintTools::Init() {
  if (auto saved = PlayerDataTools::Instance().LoadPlayerData<HintData>(kSaveName)) {
    data_ = *saved;
    // A negative count in the save is read as no free hints.
    data_.freeHints = std::max<std::int32_t>(0, data_.freeHints);
    return;
  }
  data_.freeHints = kNewPlayerHints;
  Save();
}

void HintTools::Save() {
  PlayerDataTools::Instance().SavePlayerData(data_, kSaveName);
}

ParveloBlockCotroller* HintTools::HintedParcel() {
  auto* game = GameCtl::Instance();
  if (!game || game->currentStep != ParveloGameStpe::Puzzle) return nullptr;
  // A forbidden parcel in the hand has no place on the car: no hint for it.
  if (auto* held = game->currentSelBlock.Get(); held && !held->GetNode()->IsDestroyPending())
    return held->isErrorBlock ? nullptr : held;
  auto* hud = StageUI::Instance();
  auto* scene = ParveloStageSceneMgr::Instance();
  if (!hud || !scene) return nullptr;
  ParveloBlockCotroller* first = nullptr;
  float firstLeft = 0;
  for (auto& weak : hud->uiItems) {
    ParveloBlockUI* icon = weak.Get();
    if (!icon || !icon->GetNode()->ActiveInHierarchy()) continue;
    ParveloBlockCotroller* parcel = scene->GetParveloBlockCotroller(icon->id);
    if (!parcel || parcel->isInCar || parcel->isErrorBlock) continue;
    // The distance still to go to the belt's end along x; the smallest leaves first. With the end
    // at 500, an icon at 300 has 200 left and beats one at 100 with 400 left.
    float left = hud->endPos.x - icon->GetNode()->Position().x;
    // The test on first lets the first usable icon in whatever its distance, as firstLeft holds no
    // real value until then.
    if (!first || left < firstLeft) {
      first = parcel;
      firstLeft = left;
    }
  }
  return first;
}

std::vector<engine::Vec3> HintTools::CellsFor(const ParveloBlockCotroller& parcel) const {
  std::vector<engine::Vec3> cells;
  auto* game = GameCtl::Instance();
  ParveloCar* car = game ? game->CurrentCar() : nullptr;
  if (!solver_ || !car) return cells;
  std::optional<engine::Vec3> node = solver_(parcel);
  if (!node) return cells;
  for (auto& weak : parcel.blockItems) {
    auto* item = weak.Get();
    if (!item) continue;
    // The solver gives the parcel node's position, and each cell adds its own offset: a node at
    // (2, 0, 4) with a cell at (1, 0, 0) asks for the car cell at (3, 0, 4).
    engine::Vec3 at = *node + item->GetNode()->LocalPosition();
    // The car cell under it: the marks sit on the car's own grid.
    for (auto& carWeak : car->parveloBlockItems)
      if (auto* carCell = carWeak.Get(); carCell && SamePlace(carCell->GetNode()->Position(), at)) {
        cells.push_back(carCell->GetNode()->Position());
        break;
      }
  }
  // All or nothing: if a cell is gone or has no car cell under it, say 2 found of 3, the result is
  // empty and no part of a hint is lit.
  if (cells.size() != parcel.blockItems.size()) cells.clear();
  return cells;
}

bool HintTools::Show() {
  ParveloBlockCotroller* parcel = HintedParcel();
  auto* game = GameCtl::Instance();
  if (!parcel || !game) return false;
  // The marks live in the world beside the stage controller, made at the first hint.
  HintMarks* marks = HintMarks::Instance();
  if (!marks)
    marks = engine::Node::Create("HintMarks", game->GetNode()->Parent())->AddComponent<HintMarks>();
  std::vector<engine::Vec3> cells = CellsFor(*parcel);
  if (cells.empty()) return false;
  marks->Light(*parcel, std::move(cells));
  // Counts free and paid hints alike, and only once the marks are lit.
  data_.hintsShown += 1;
  Save();
  return true;
}

void HintTools::Ask() {
  if (data_.freeHints > 0) {
    // A free hint is spent only on a hint shown.
    if (Show()) {
      data_.freeHints -= 1;
      Save();
    }
    return;
  }
  // With no parcel to hint at, no video is offered.
  if (!HintedParcel()) return;
  if (auto* ads = AdsCtl::Instance())
    ads->ShowGoldAD([](bool rewarded) {
      // Show picks the parcel and its cells afresh after the video, since the belt and the hand
      // may have changed since the button was pressed.
      if (rewarded) HintTools::Instance().Show();
    });
}

void HintMarks::OnWake() {
  instance = this;
}

void HintMarks::OnDisable() {
  Hide();
}

// The renderers are only switched off and stay in the pool for the next hint. A parcel_ of -1
// makes OnUpdate return at once.
void HintMarks::Hide() {
  for (auto& weak : pool_)
    if (auto* r = weak.Get(); r && r->GetNode()->ActiveSelf()) r->GetNode()->SetActive(false);
  cells_.clear();
  parcel_ = -1;
  car_ = nullptr;
}

void HintMarks::Light(const ParveloBlockCotroller& parcel, std::vector<engine::Vec3> cells) {
  Hide();
  auto* game = GameCtl::Instance();
  parcel_ = parcel.id;
  car_ = game ? game->CurrentCar() : nullptr;
  cells_ = std::move(cells);
  for (std::size_t k = 0; k < cells_.size(); ++k) {
    // The pool grows only when a hint has more cells than it has renderers: after a hint of 3
    // cells, one of 5 adds 2.
    while (pool_.size() <= k) {
      engine::Node* node =
          engine::Node::Create("HintMark" + std::to_string(pool_.size()), GetNode());
      auto* r = node->AddComponent<engine::SpriteRenderer>();
      r->size = {2, 2};
      r->order = DropPreview::kOrder;
      r->SpritePath(std::string(DropPreview::kFitSprite));
      pool_.emplace_back(r);
    }
    if (auto* r = pool_[k].Get()) {
      r->GetNode()->Position(cells_[k] + engine::Vec3{0, kLift, 0});
      r->GetNode()->SetActive(true);
    }
  }
}

void HintMarks::OnUpdate() {
  if (parcel_ < 0) return;
  // The hint stands until its parcel is on a car or gone, or the car has changed.
  auto* game = GameCtl::Instance();
  auto* scene = ParveloStageSceneMgr::Instance();
  ParveloBlockCotroller* parcel = scene ? scene->GetParveloBlockCotroller(parcel_) : nullptr;
  // car_ is only compared as an address and never read through, so it does no harm if that car has
  // been destroyed.
  if (!game || !parcel || parcel->isInCar || parcel->isOut || game->CurrentCar() != car_ ||
      game->currentStep != ParveloGameStpe::Puzzle)
    Hide();
}
