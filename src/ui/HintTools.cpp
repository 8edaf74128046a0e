#include "ui/HintTools.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "ads/AdsCtl.hpp"
#include "data/StringTools.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Widgets.hpp"
#include "progress/PlayerDataTools.hpp"
#include "stage/DropPreview.hpp"
#include "stage/GameCtl.hpp"
#include "stage/ParveloBlockItem.hpp"
#include "stage/ParveloCar.hpp"
#include "stage/ParveloCarItem.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "ui/ParveloBlockUI.hpp"
#include "ui/ParveloUICtl.hpp"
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

std::vector<ParveloBlockCotroller*> HintTools::Candidates() {
  std::vector<ParveloBlockCotroller*> out;
  auto* game = GameCtl::Instance();
  if (!game || game->currentStep != ParveloGameStpe::Puzzle) return out;
  // A forbidden parcel in the hand has no place on the car: the hint looks past it.
  ParveloBlockCotroller* held = game->currentSelBlock.Get();
  if (held && held->GetNode()->IsDestroyPending()) held = nullptr;
  if (held && !held->isErrorBlock) out.push_back(held);
  auto* hud = StageUI::Instance();
  auto* scene = ParveloStageSceneMgr::Instance();
  if (!hud || !scene) return out;
  std::vector<std::pair<float, ParveloBlockCotroller*>> belt;
  for (auto& weak : hud->uiItems) {
    ParveloBlockUI* icon = weak.Get();
    if (!icon || !icon->GetNode()->ActiveInHierarchy()) continue;
    ParveloBlockCotroller* parcel = scene->GetParveloBlockCotroller(icon->id);
    if (!parcel || parcel == held || parcel->isInCar || parcel->isErrorBlock || parcel->isOut)
      continue;
    belt.emplace_back(hud->endPos.x - icon->GetNode()->Position().x, parcel);
  }
  std::stable_sort(belt.begin(), belt.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [left, parcel] : belt) out.push_back(parcel);
  return out;
}

HintTools::Found HintTools::Find() const {
  for (ParveloBlockCotroller* parcel : Candidates())
    if (std::vector<engine::Vec3> cells = CellsFor(*parcel); !cells.empty())
      return {parcel, std::move(cells)};
  return {};
}

ParveloBlockCotroller* HintTools::HintedParcel() {
  return Instance().Find().parcel;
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

void HintTools::SayNothingFits() {
  if (auto* ui = ParveloUICtl::Instance())
    ui->ShowTips(StringTools::Instance().Text(text_key::kNothingFits));
}

bool HintTools::Show() {
  if (!solver_) return false;
  Found hint = Find();
  if (!hint.parcel) {
    if (!Candidates().empty()) SayNothingFits();
    return false;
  }
  Light(std::move(hint));
  Save();
  return true;
}

void HintTools::Light(Found hint) {
  auto* game = GameCtl::Instance();
  if (!game) return;
  // The marks live in the world beside the stage controller, made at the first hint.
  HintMarks* marks = HintMarks::Instance();
  if (!marks)
    marks = engine::Node::Create("HintMarks", game->GetNode()->Parent())->AddComponent<HintMarks>();
  marks->Light(*hint.parcel, std::move(hint.cells));
  data_.hintsShown += 1;
}

void HintTools::Ask() {
  if (!solver_) return;  // no solver, no hint
  // While a video plays, the tap that asked for it is being answered.
  if (auto* ads = AdsCtl::Instance(); ads && ads->VideoOnScreen()) return;
  if (Candidates().empty()) return;  // nothing on the belt or in the hand yet
  Found hint = Find();
  if (!hint.parcel) {
    SayNothingFits();  // and nothing is spent
    return;
  }
  // The same hint again costs nothing: it is lit already.
  if (auto* marks = HintMarks::Instance();
      marks && marks->Parcel() == hint.parcel->id && !marks->Cells().empty())
    return;
  if (data_.freeHints > 0) {
    // The hint just found is the one lit and paid for.
    Light(std::move(hint));
    data_.freeHints -= 1;
    Save();
    return;
  }
  if (auto* ads = AdsCtl::Instance())
    ads->ShowGoldAD([](bool rewarded) {
      if (rewarded) HintTools::Instance().Show();
    });
}

void HintMarks::OnWake() {
  instance = this;
}

void HintMarks::OnDisable() {
  Hide();
}

void HintMarks::DropBadge() {
  if (auto* badge = badge_.Get()) badge->Destroy();
  badge_.Reset();
}

void HintMarks::Hide() {
  DropBadge();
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
  // A parcel still on the belt wears the bulb on its icon: the lit cells are its.
  auto* hud = StageUI::Instance();
  ParveloBlockUI* icon = hud ? hud->GetBlockItem(parcel.id) : nullptr;
  if (!icon || (game && game->currentSelBlock.Get() == &parcel)) return;
  engine::Node* badge = engine::Node::Create("HintBadge", icon->GetNode());
  badge->Layer(icon->GetNode()->Layer());
  auto* rect = badge->AddComponent<engine::RectTransform>();
  rect->Anchors({1, 1}, {1, 1});
  rect->Pivot({0.5f, 0.5f});
  rect->SizeDelta({kBadgeSize, kBadgeSize});
  rect->AnchoredPosition({-kBadgeSize / 2, -kBadgeSize / 2});
  auto* image = badge->AddComponent<engine::Image>();
  image->RaycastTarget(false);
  image->SetSprite(std::string_view(kBadgeSprite));
  badge_ = badge;
}

void HintMarks::OnUpdate() {
  if (parcel_ < 0) return;
  // The hint stands until its parcel is on a car or gone, or the car has changed.
  auto* game = GameCtl::Instance();
  auto* scene = ParveloStageSceneMgr::Instance();
  ParveloBlockCotroller* parcel = scene ? scene->GetParveloBlockCotroller(parcel_) : nullptr;
  if (!game || !parcel || parcel->isInCar || parcel->isOut || game->CurrentCar() != car_ ||
      game->currentStep != ParveloGameStpe::Puzzle) {
    Hide();
    return;
  }
  // Taken off the belt: the parcel is in the hand, and its icon no longer needs the bulb.
  if (game->currentSelBlock.Get() == parcel) DropBadge();
}
