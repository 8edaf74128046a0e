#include "ui/DailyWindow.hpp"

#include "data/StringTools.hpp"
#include "engine/Log.hpp"
#include "framework/AudioMgr.hpp"
#include "progress/DailyDelivery.hpp"
#include "stage/GameCtl.hpp"
#include "ui/ForbiddenRule.hpp"

void DailyWindow::OnWake() {
  UIBase::OnWake();
  AddClickListener(btn_Play, [this] { Play(); });
  AddClickListener(btn_Close, [this] {
    net::quillfen::AudioMgr::Instance().PlaySE(net::quillfen::SE::SE_UI_Button);
    HidePanel();
  });
  // The window may be filled before it is first shown, and so before it woke.
  if (stage_) Fill();
}

bool DailyWindow::Open() {
  stage_ = DailyDelivery::Instance().Preview();
  if (!stage_) {
    HidePanel();
    return false;
  }
  if (HasWoken()) Fill();
  ShowPanel();
  return true;
}

void DailyWindow::Fill() {
  const StageItem& stage = *stage_;
  const auto& strings = StringTools::Instance();
  SetText(txt_StageName, strings.Row("stage", stage.id, stage.name));
  SetText(txt_Target, strings.Count(text_key::kStageTarget, stage.minNum));
  SetText(txt_CarNum,
          strings.Count(text_key::kStageCars, static_cast<std::int64_t>(stage.baseIDArr.size())));
  SetText(txt_TotalNum, strings.Count(text_key::kStageParcels, stage.totalNum));
  // The most it pays: the gold of a win with every heart kept.
  const std::int32_t best = stage.coins.empty() ? 0 : stage.coins.back();
  SetText(txt_Reward, strings.Format(text_key::kDailyReward, {std::to_string(best)}));

  ShowForbiddenRule(*this, stage, txt_Limit, img_ForbiddenIcon);
}

void DailyWindow::Play() {
  net::quillfen::AudioMgr::Instance().PlaySE(net::quillfen::SE::SE_UI_Button);
  HidePanel();
  auto* game = GameCtl::Instance();
  auto& daily = DailyDelivery::Instance();
  std::optional<StageItem> stage = daily.Preview();
  if (!game || !stage) return;
  // A stage that cannot start costs the player nothing: the day stays open.
  if (auto problems = GameCtl::CheckStagePlayable(*stage); !problems.empty()) {
    for (auto& line : problems) engine::log::Error(line);
    engine::log::Error("DailyWindow: today's delivery cannot be played");
    return;
  }
  // Begun only now: until Play, the day is not played.
  stage = daily.Begin();
  if (stage) game->StartLoadStage(*stage);
}
