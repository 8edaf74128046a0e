/*
 * Handles the touches and the button of the three steps, while Guide010 holds what they share: the
 * current parcel and the id of its icon. In steps 0 and 2 OnShow sets the limit position, a touch
 * hides the step, selects the parcel and puts up the translucent copy, and a release takes the
 * copy away. OnPass clears both the copy and the limit. Step 1 slides the icon along the belt and
 * then has the guide create the next parcel.
 */
#include "guide/Guide020Steps.hpp"

#include <string>

#include "data/BaseBlockDataTools.hpp"
#include "data/SpriteTools.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/Physics.hpp"
#include "engine/SpriteRenderer.hpp"
#include "engine/Tween.hpp"
#include "guide/Guide010.hpp"
#include "stage/BlockLoader.hpp"
#include "stage/GameCtl.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageUI.hpp"

namespace {

constexpr engine::Color kTargetColor{1, 1, 1, 0.5f};

// Null when the step has no guide or belongs to one of another type; the callers check for it or
// pass it on to CreateTarget, which accepts it.
Guide010* GuideOf(const ParveloGuideItemBase& step) {
  return dynamic_cast<Guide010*>(step.guideBase.Get());
}

// The translucent copy of the guide's current parcel, standing at `place` on the
// car; its colliders are off so that the drop test's rays pass through it.
std::shared_ptr<ParveloBlock> CreateTarget(const Guide010* guide, engine::Vec3 place) {
  const BaseBlockDataItem* row =
      BaseBlockDataTools::Instance().GetBaseBlockDataItem(Guide010::kGuideBlockID);
  auto target = BlockLoader::Instance().CreateBlock(row);
  ParveloBlockCotroller* parcel = target ? target->blockController.Get() : nullptr;
  if (!parcel) {
    engine::log::Error("Guide010: no target parcel of block row " +
                       std::to_string(Guide010::kGuideBlockID));
    return nullptr;
  }
  // Shown as it is: no shadow, no pick-up.
  parcel->Enabled(false);
  if (auto* renderer = parcel->blockSpriteRenderer.Get()) {
    const ParveloBlock* shown = guide ? guide->parveloBlock.get() : nullptr;
    // The copy takes the picture of the guide's parcel, or picture 0 without one. A negative index
    // would become a huge size_t and fail the bound check below, leaving the sprite as it was.
    auto p = static_cast<std::size_t>(shown ? shown->picIndex : 0);
    if (row && p < row->picIDs.size())
      renderer->SetSprite(SpriteTools::Instance().GetSpriteByGameItemID(row->picIDs[p]));
    renderer->color = kTargetColor;
  }
  engine::Node* node = parcel->GetNode();
  if (auto* scene = ParveloStageSceneMgr::Instance())
    if (auto* cars = scene->CarMapContainer.Get()) node->SetParent(cars, true);
  for (auto* collider : node->GetComponentsInChildren<engine::BoxCollider>(true))
    collider->Enabled(false);
  // Written after the parent is set, so that reparenting cannot move the copy off its place.
  node->Position(place);
  return target;
}

// Destroys the node as well as dropping the pointer. An empty target is ignored, so release, pass
// and destruction may each call this in any order.
void RemoveTarget(std::shared_ptr<ParveloBlock>& target) {
  if (!target) return;
  if (auto* parcel = target->blockController.Get()) parcel->GetNode()->Destroy();
  target.reset();
}

void SetLimit(engine::Vec3 place) {
  if (auto* game = GameCtl::Instance()) game->SetLimitPos(place);
}

void UnsetLimit() {
  if (auto* game = GameCtl::Instance()) game->UnSetLimitPos();
}

}  // namespace

// ---- step 0 ----

void Guide020Step1::OnWake() {
  engine::Weak<Guide020Step1> self(this);
  AddTouchEvent(
      [self] {
        // A touch on a step that is not active in the hierarchy is ignored.
        if (auto* step = self.Get(); step && step->GetNode()->ActiveInHierarchy()) step->OnTouch();
      },
      [self] {
        // No such check on release: OnTouch has hidden the step by then, and the copy must still
        // be removed.
        if (auto* step = self.Get()) step->OnTouchUp();
      });
}

void Guide020Step1::OnDestroy() {
  RemoveTargetBlock();
}

void Guide020Step1::OnShow() {
  ParveloGuideTouchItem::OnShow();
  SetLimit(Guide010::kStep0Place);
}

void Guide020Step1::OnPass() {
  ParveloGuideTouchItem::OnPass();
  RemoveTargetBlock();
  UnsetLimit();
}

void Guide020Step1::OnTouch() {
  Guide010* guide = GuideOf(*this);
  if (!guide) return;
  guide->HideCurrentStep();
  // The guide's own first parcel, whatever identifier it was given.
  if (auto* hud = StageUI::Instance(); hud && guide->parveloBlock)
    hud->SelBlock(guide->parveloBlock->id);
  CreateTargetBlock();
}

void Guide020Step1::OnTouchUp() {
  RemoveTargetBlock();
}

void Guide020Step1::CreateTargetBlock() {
  // Assigning over an earlier copy would lose the pointer through which its node is destroyed.
  RemoveTargetBlock();
  zaiBlock = CreateTarget(GuideOf(*this), Guide010::kStep0Place);
}

void Guide020Step1::RemoveTargetBlock() {
  RemoveTarget(zaiBlock);
}

// ---- step 1 ----

void Guide020Step2::BtnClick() {
  ParveloGuideClickItem::BtnClick();
  Guide010* guide = GuideOf(*this);
  if (!guide) return;
  auto* ui = ParveloUICtl::Instance();
  if (ui) ui->ShowControlMask();
  guide->HideCurrentStep();
  // Copied now because BlockArrived overwrites uiid when the next parcel arrives.
  const std::int32_t id = guide->uiid;
  engine::log::Info(std::to_string(id));

  engine::Weak<Guide010> weakGuide(guide);
  auto sentAway = [weakGuide, id] {
    // Comes before CreateGuideBlock2, which shows the mask again for the next ride; hiding it
    // afterwards would free the input too early. It also precedes the guide check, so the mask is
    // lifted even if the guide is gone.
    if (auto* ui = ParveloUICtl::Instance()) ui->HideControlMask();
    auto* guide = weakGuide.Get();
    if (!guide) return;
    // Must run before CreateGuideBlock2, which replaces parveloBlock with the new parcel.
    if (auto* scene = ParveloStageSceneMgr::Instance(); scene && guide->parveloBlock)
      if (auto* parcel = guide->parveloBlock->blockController.Get())
        scene->RemoveParveloBlockCotroller(parcel);
    if (auto* hud = StageUI::Instance()) hud->RemoveBlockItem(id);
    guide->CreateGuideBlock2();
  };
  auto* hud = StageUI::Instance();
  ParveloBlockUI* icon = hud ? hud->GetBlockItem(id) : nullptr;
  if (!icon) {
    // Without an icon there is nothing to slide, so the end of the ride is run at once and the
    // tutorial still goes on.
    sentAway();
    return;
  }
  // Ends the icon's earlier motion first, so that two tweens do not pull it to different places.
  icon->moveTween.Kill();
  icon->moveTween = engine::Tweens::MoveWorld(icon->GetNode(), hud->endPos,
                                              Guide010::kSendAwaySeconds, engine::Ease::Linear)
                        .OnComplete(sentAway);
}

// ---- step 2 ----

void Guide020Step3::OnWake() {
  engine::Weak<Guide020Step3> self(this);
  AddTouchEvent(
      [self] {
        if (auto* step = self.Get(); step && step->GetNode()->ActiveInHierarchy()) step->OnTouch();
      },
      [self] {
        if (auto* step = self.Get()) step->OnTouchUp();
      });
}

void Guide020Step3::OnDestroy() {
  RemoveTargetBlock();
}

void Guide020Step3::OnShow() {
  ParveloGuideTouchItem::OnShow();
  SetLimit(Guide010::kStep2Place);
}

void Guide020Step3::OnPass() {
  ParveloGuideTouchItem::OnPass();
  RemoveTargetBlock();
  UnsetLimit();
}

void Guide020Step3::OnTouch() {
  Guide010* guide = GuideOf(*this);
  if (!guide) return;
  guide->HideCurrentStep();
  // BlockArrived stored this id when the second parcel arrived, just before it showed this step.
  if (auto* hud = StageUI::Instance()) hud->SelBlock(guide->uiid);
  CreateTargetBlock();
}

void Guide020Step3::OnTouchUp() {
  RemoveTargetBlock();
}

void Guide020Step3::CreateTargetBlock() {
  RemoveTargetBlock();
  zaiBlock = CreateTarget(GuideOf(*this), Guide010::kStep2Place);
}

void Guide020Step3::RemoveTargetBlock() {
  RemoveTarget(zaiBlock);
}
