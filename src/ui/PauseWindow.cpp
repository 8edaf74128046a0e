/*
 * Binds the pause window's buttons and carries out the player's choice. Continue hides the panel
 * and lets the game run; restart and quit hide it, then act at once or, for a daily delivery
 * without a result, hand the action to the stage HUD, whose question window runs it on Leave. The
 * title changes for a resumed stage and is put back when the window is disabled.
 */
#include "ui/PauseWindow.hpp"

#include "ui/SettingsWindow.hpp"

#include "data/StringTools.hpp"
#include "engine/Node.hpp"
#include "ui/LocalText.hpp"

#include "framework/AudioMgr.hpp"
#include "progress/DailyDelivery.hpp"
#include "stage/GameCtl.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageUI.hpp"

namespace {

// The daily delivery is played once a day: leaving it before its result is in asks
// first. True when the question is shown (it runs `leave` on Leave).
bool AskBeforeLeavingDaily(std::function<void()> leave) {
  auto* game = GameCtl::Instance();
  auto* hud = StageUI::Instance();
  // A lastHearts of 0 or more counts as a result, so only a negative value leads to the question.
  // On false, which also comes back when the HUD cannot make its window, the caller must run the
  // action itself.
  if (!game || !hud || !game->currentStageData ||
      game->currentStageData->id != DailyDelivery::kStageID ||
      DailyDelivery::Instance().Data().lastHearts >= 0)
    return false;
  return hud->AskBeforeLeaving(std::move(leave));
}

void Restart() {
  if (auto game = GameCtl::Instance()) {
    game->ContinueGame();
    game->RestartStage();
  }
}

void GoHome() {
  if (auto game = GameCtl::Instance()) {
    game->ContinueGame();
    game->ClearStage();
  }
  if (auto ui = ParveloUICtl::Instance()) ui->ShowMainUI();
}

}  // namespace

void PauseWindow::OnWake() {
  UIBase::OnWake();
  AddClickListener(btn_ContinueStage, [this] { Continue(); });
  AddClickListener(btn_RestartStage, [this] { RestartStage(); });
  AddClickListener(btn_QuitStage, [this] { QuiteStage(); });
  AddClickListener(btn_Settings, [] { SettingsWindow::Open(); });
  instance = engine::Weak<PauseWindow>(this);
  HidePanel();
}

void PauseWindow::OpenResumed() {
  Title(text_key::kStageResumed);
  GetNode()->SetActive(true);
  GetNode()->SetAsLastSibling();
}

// StageUI::PauseGame opens the window just by activating its node, so the title OpenResumed set
// has to be put back here.
void PauseWindow::OnDisable() {
  Title("pause.title");
}

void PauseWindow::Title(const char* key) {
  engine::Node* title = GetNode()->FindDeep("Title");
  auto* text = title ? title->GetComponent<LocalText>() : nullptr;
  if (!text || text->key == key) return;
  text->key = key;
  text->Apply();
}

void PauseWindow::OnDestroy() {
  // A newer window may have taken over the pointer, and the end of an older one must not clear it.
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
  if (!AskBeforeLeavingDaily(Restart)) Restart();
}

void PauseWindow::QuiteStage() {
  net::quillfen::AudioMgr::Instance().PlaySE(net::quillfen::SE::SE_UI_Button);
  HidePanel();
  if (!AskBeforeLeavingDaily(GoHome)) GoHome();
}
