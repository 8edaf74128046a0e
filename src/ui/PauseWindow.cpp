/*
 * Connects the pause window's buttons on waking, publishes the instance and starts hidden.
 * Continue, restart and quit hide the window and call ContinueGame before they touch the stage, so
 * game time is running again by then; the settings button leaves the pause in force.
 */
#include "ui/PauseWindow.hpp"

#include "ui/SettingsWindow.hpp"

#include "framework/AudioMgr.hpp"
#include "stage/GameCtl.hpp"
#include "ui/ParveloUICtl.hpp"

void PauseWindow::OnWake() {
  UIBase::OnWake();
  AddClickListener(btn_ContinueStage, [this] { Continue(); });
  AddClickListener(btn_RestartStage, [this] { RestartStage(); });
  AddClickListener(btn_QuitStage, [this] { QuiteStage(); });
  AddClickListener(btn_Settings, [] { SettingsWindow::Open(); });
  instance = engine::Weak<PauseWindow>(this);
  HidePanel();
}

void PauseWindow::OnDestroy() {
  // Another window may have registered itself since, so only this window's own entry is cleared.
  if (instance.Get() == this) instance.Reset();
}

void PauseWindow::Continue() {
  net::quillfen::AudioMgr::Instance().PlaySE(net::quillfen::SE::SE_UI_Button);
  HidePanel();
  if (auto game = GameCtl::Instance()) game->ContinueGame();
}

void PauseWindow::RestartStage() {
  net::quillfen::AudioMgr::Instance().PlaySE(net::quillfen::SE::SE_UI_Button);
  HidePanel();
  if (auto game = GameCtl::Instance()) {
    game->ContinueGame();
    game->RestartStage();
  }
}

void PauseWindow::QuiteStage() {
  net::quillfen::AudioMgr::Instance().PlaySE(net::quillfen::SE::SE_UI_Button);
  HidePanel();
  if (auto game = GameCtl::Instance()) {
    game->ContinueGame();
    game->ClearStage();
  }
  if (auto ui = ParveloUICtl::Instance()) ui->ShowMainUI();
}
