#include "ui/StageWindow.hpp"

#include "ads/AdsScreens.hpp"
#include "data/StringTools.hpp"
#include "engine/Log.hpp"
#include "framework/AudioMgr.hpp"
#include "progress/KnapsackCtl.hpp"
#include "stage/GameCtl.hpp"
#include "ui/ForbiddenRule.hpp"
#include "ui/WindowScreens.hpp"

void StageWindow::OnWake() {
  UIBase::OnWake();
  AddClickListener(btn_StartStage, [this] { StartStage(); });
  AddClickListener(btn_Close, [this] { HidePanel(); });
  // The window may be filled before it is first shown, and so before it woke.
  if (stageItem) SetData(stageID);
}

void StageWindow::SetData(std::int32_t id) {
  stageID = id;
  stageItem = StageTools::Instance().GetStageItem(id);
  if (!stageItem) {
    engine::log::Error("StageWindow: stage " + std::to_string(id) + " is not in the stage table");
    return;
  }
  if (!HasWoken()) return;  // filled when it wakes
  const auto& strings = StringTools::Instance();
  SetText(txt_StageName, strings.Row("stage", stageItem->id, stageItem->name));
  SetText(txt_Target, strings.Count(text_key::kStageTarget, stageItem->minNum));
  SetForbidden();
  SetText(txt_CarNum,
          strings.Count(text_key::kStageCars, static_cast<std::int64_t>(stageItem->baseIDArr.size())));
  SetText(txt_TotalNum,
          strings.Count(text_key::kStageParcels, stageItem->totalNum));
  SetText(txt_StageCost, std::to_string(stageItem->cost));
}

void StageWindow::SetForbidden() {
  ShowForbiddenRule(*this, *stageItem, txt_Limit, img_ForbiddenIcon);
}

void StageWindow::StartStage() {
  if (!stageItem) return;
  auto& bag = KnapsackCtl::Instance();
  if (bag.GetItemNum(KnapsackCtl::GoldID) < stageItem->cost) {
    // Said first, then the free-gold window takes this window's place (one
    // window, one close button).
    auto* tips = TipScreen::Current();
    if (!tips) return;
    tips->ShowTip(StringTools::Instance().Text(text_key::kNotEnoughGold));
    HidePanel();
    // Only over the map it was meant for: a stage started meanwhile drops it.
    if (auto* screens = WindowScreens::Current())
      screens->ShowLater(kTipBeforeAdsSeconds, [] {
        if (auto* later = WindowScreens::Current()) later->ShowAdsWindow([] {});
      });
    return;
  }
  const auto cost = static_cast<std::int64_t>(stageItem->cost);
  bool paid = bag.ChangeItemNum(KnapsackCtl::GoldID, -cost);
  net::quillfen::AudioMgr::Instance().PlaySE(net::quillfen::SE::SE_UI_Button);
  auto* game = GameCtl::Instance();
  if (!game || !game->StartLoadStage(stageID)) {
    // A stage that cannot be played costs nothing.
    if (paid) bag.ChangeItemNum(KnapsackCtl::GoldID, cost);
    engine::log::Error("StageWindow: stage " + std::to_string(stageID) +
                       " could not be started; its cost was given back");
  }
  HidePanel();
}
