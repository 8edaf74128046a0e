/*
 * Binds each report button's click on waking and routes it through the virtual Pressed to one way
 * out of the stage. Home and next clear the stage and end on the main menu; restart stays in the
 * stage.
 */
#include "ui/ReportButtons.hpp"

#include "ads/AdsCtl.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/Widgets.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "stage/GameCtl.hpp"
#include "ui/MainUI.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageUI.hpp"

void ReportButtonBase::OnWake() {
  auto* button = GetNode()->GetComponent<engine::Button>();
  if (!button) {
    engine::log::Error(TypeName() + " on \"" + GetNode()->Name() + "\" has no button to listen to");
    return;
  }
  button->OnClick().AddListener(engine::ListenerId{this, "report button"}, [this] { Pressed(); });
}

namespace {

void HideReport() {
  if (auto hud = StageUI::Instance()) hud->HideReportWinow();
}
void ClearStage() {
  if (auto game = GameCtl::Instance()) game->ClearStage();
}
void ShowMainUI() {
  if (auto ui = ParveloUICtl::Instance()) ui->ShowMainUI();
}

}  // namespace

void UIGoHome::GoHome() {
  HideReport();
  ClearStage();
  ShowMainUI();
}

void UIRestart::Restart() {
  HideReport();
  if (auto game = GameCtl::Instance()) game->RestartStage();
}

void UIGoNext::Next() {
  auto& progress = PlayerDataCtl::Instance();
  // The next stage is looked up before ClearStage runs. The value -1 means there is none, and the
  // button then does the same as going home.
  std::int32_t next = progress.GetNextStageID();
  if (next == -1) {
    HideReport();
    ClearStage();
    ShowMainUI();
    return;
  }
  ClearStage();
  HideReport();
  ShowMainUI();
  if (auto ui = ParveloUICtl::Instance()) ui->ShowStageWindow(next);
  // Early stages bring no advertisement: at a current stage of 4 the method ends here, at 5 it
  // goes on.
  if (progress.GetCurrentStage() <= 4) return;
  auto advert = [] {
    if (auto ads = AdsCtl::Instance()) ads->ShowAdFullScan();
  };
  // Gold the report paid counts up on the menu before the video covers it.
  if (auto* menu = MainUI::Instance())
    menu->AfterRewardShown(advert);
  else
    advert();
}
