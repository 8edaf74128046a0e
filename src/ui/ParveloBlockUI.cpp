/*
 * Turns pointer events on a belt icon into a pick-up. A press starts a half-second task, and
 * whichever comes first, its expiry or the start of a drag, calls SelectBlock, which publishes the
 * parcel id. isClick marks a press that has not yet become a hold or a drag, and touchTimerID is 0
 * while no hold task is pending.
 */
#include "ui/ParveloBlockUI.hpp"

#include "data/SpriteTools.hpp"
#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "framework/TimerTools.hpp"

using net::quillfen::TimerTools;

void ParveloBlockUI::Fields(engine::FieldVisitor& v) {
  v("iconIndex", iconIndex);
}

void ParveloBlockUI::OnWake() {
  UIBase::OnWake();
  buttonDownCtl = GetNode()->GetComponent<ButtonDown>();
  if (auto* press = buttonDownCtl.Get()) press->isEnable = false;
}

void ParveloBlockUI::OnDestroy() {
  RemoveHoldTask();
}

void ParveloBlockUI::RemoveHoldTask() {
  // An id of 0 means nothing is pending. HasInstance is asked first because OnDestroy comes here
  // too, and the timer tools may be gone by then.
  if (touchTimerID != 0 && TimerTools::HasInstance())
    TimerTools::Instance().RemoveTimeTask(touchTimerID);
  touchTimerID = 0;
}

void ParveloBlockUI::OnPointerDown(const engine::PointerEvent&) {
  if (auto* press = buttonDownCtl.Get()) press->Down();
  isClick = true;
  // A new press replaces a task still pending, so at most one can fire for this icon.
  RemoveHoldTask();
  // The task may outlive the icon, so it holds a weak reference and does nothing once the icon is
  // gone.
  engine::Weak<ParveloBlockUI> self(this);
  touchTimerID = TimerTools::Instance().AddTimeTask(
      [self] {
        if (auto* icon = self.Get()) {
          icon->touchTimerID = 0;
          icon->isClick = false;
          icon->SelectBlock();
        }
      },
      kHoldSeconds, net::quillfen::TimeUnit::Second, 1);
}

void ParveloBlockUI::OnPointerUp(const engine::PointerEvent&) {
  if (isUsed) return;
  RemoveHoldTask();
  // After a hold or a drag SelectBlock has already called Up, so only a short press calls it here.
  if (isClick)
    if (auto* press = buttonDownCtl.Get()) press->Up();
  isClick = false;
}

void ParveloBlockUI::OnDragBegin(const engine::PointerEvent&) {
  if (isUsed) return;
  isClick = false;
  RemoveHoldTask();
  SelectBlock();
}

void ParveloBlockUI::OnDrag(const engine::PointerEvent&) {
  if (isUsed || !isClick) return;
  isClick = false;
  RemoveHoldTask();
}

void ParveloBlockUI::ChangeCurrentBlockIcon(std::int32_t blockItemID) {
  ChangeImageSprite(img_CurrentBlockIcon,
                    SpriteTools::Instance().GetSpriteByGameItemID(blockItemID));
}

void ParveloBlockUI::SelectBlock() {
  if (isUsed) return;
  if (auto* press = buttonDownCtl.Get()) press->Up();
  // The picture is hidden before the stage controller hears of the pick-up, so
  // that a pick-up it refuses can give the picture back.
  HideUI<engine::Image>(img_CurrentBlockIcon);
  net::quillfen::EventCenter::Instance().EventTrigger(net::quillfen::EventKey::SelBlock, id);
}

void ParveloBlockUI::UnSelectBlock() {
  ShowUI<engine::Image>(img_CurrentBlockIcon);
}

void ParveloBlockUI::IsUsed(bool value) {
  std::string name = img_CurrentBlockIcon + std::to_string(iconIndex);
  if (value)
    HideUI<engine::Image>(name);
  else
    ShowUI<engine::Image>(name);
  isUsed = value;
}
