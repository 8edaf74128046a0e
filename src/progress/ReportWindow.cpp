#include "progress/ReportWindow.hpp"

#include <algorithm>
#include <memory>

#include "data/StageTools.hpp"
#include "data/StringTools.hpp"
#include "data/UserLevelTools.hpp"
#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Ui.hpp"
#include "framework/AudioMgr.hpp"
#include "framework/IOTools.hpp"
#include "framework/MonoTools.hpp"
#include "framework/TimerTools.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "progress/ProgressScreens.hpp"

using engine::Node;
using net::quillfen::Listener;

namespace {

// "gathered/needed" inside the current level: the bar's text reads as the bar
// looks, 20 of 40 at half way.
std::string ExpText(std::int64_t done, std::int64_t levelXP) {
  return std::to_string(done) + "/" + std::to_string(levelXP);
}

// The experience the player's current level asks for in all.
std::int64_t CurrentLevelXP() {
  auto& progress = PlayerDataCtl::Instance();
  return progress.GetPlayerCurrentLevelXP() + progress.GetLevelUpRequire();
}

// coins[index] of the stage being played; 0 (logged) when the list is too short.
std::int64_t StageCoins(std::size_t index) {
  auto* game = StageResult::Current();
  const StageItem* stage = game ? game->PlayedStage() : nullptr;
  if (!stage) return 0;
  if (index >= stage->coins.size()) {
    engine::log::Error("ReportWindow: stage " + std::to_string(stage->id) + " has no gold for " +
                       std::to_string(index) + " hearts in its coin list \"" + stage->coin + "\"");
    return 0;
  }
  return stage->coins[index];
}

// The menu shows the gold and level; a payment that arrives after the player went
// back to it must show there too.
void RefreshMenu() {
  if (auto* menu = PlayerDataView::Current(); menu && PlayerDataView::Owner()->IsActiveAndEnabled())
    menu->ReflashPlayerData();
}

}  // namespace

void ReportWindow::Fields(engine::FieldVisitor& v) {
  v("getXpTime", getXpTime);
}

void ReportWindow::OnWake() {
  UIBase::OnWake();
  net::quillfen::MonoTools::Instance().AddApplicationQuitEventListener(
      Listener<>(this, &ReportWindow::SettleBeforeLeaving));
}

void ReportWindow::OnDestroy() {
  if (net::quillfen::MonoTools::HasInstance())
    net::quillfen::MonoTools::Instance().RemoveApplicationQuitEventListener(
        Listener<>(this, &ReportWindow::SettleBeforeLeaving));
}

void ReportWindow::ShowReport(ReportType type) {
  // A result still paying out is settled before the next one starts.
  PayPendingNow();
  ShowPanel();
  SetPlayerLevelData();
  if (type == ReportType::Win)
    ShowWinPanel();
  else if (type == ReportType::Lose)
    ShowLosePanel();
}

void ReportWindow::SetPlayerLevelData() {
  auto& progress = PlayerDataCtl::Instance();
  SetText(txt_Level, std::to_string(progress.GetPlayerLevel()));
  SetSliderValue(sli_Level, progress.GetPlayerLevelUpProgress());
  SetText(txt_Exp, ExpText(progress.GetPlayerCurrentLevelXP(), CurrentLevelXP()));
}

void ReportWindow::ShowWinPanel() {
  isShowLevelUp = false;
  net::quillfen::AudioMgr::Instance().PlaySE(net::quillfen::SE::StageSuccess);
  HideUI<Node>(con_Lose);
  ShowUI<Node>(con_Win);
  HideUI<Node>(con_Public);
  // The gold is taken from the stage as it ended, even if another stage has begun
  // by the time it is paid.
  auto* game = StageResult::Current();
  std::int32_t hearts = game ? game->HeartsLeft() : 0;
  // As many stars as hearts kept: what the stage map shows for the stage.
  for (int i = 1; i <= 3; ++i) {
    if (i <= hearts)
      ShowUI<engine::Image>(img_Star + std::to_string(i));
    else
      HideUI<engine::Image>(img_Star + std::to_string(i));
  }
  ScheduleGold(StageCoins(static_cast<std::size_t>(std::max(hearts, 0))));
  const StageItem* stage = game ? game->PlayedStage() : nullptr;
  currentXp = stage ? stage->xp : 0;
  GetXP();
  FitRows();
}

void ReportWindow::ShowLosePanel() {
  net::quillfen::AudioMgr::Instance().PlaySE(net::quillfen::SE::StageFail);
  ShowUI<Node>(con_Lose);
  HideUI<Node>(con_Win);
  HideUI<Node>(con_Public);
  HideUI<Node>(con_CoinLevelUp);
  const char* why = nullptr;
  if (auto* game = StageResult::Current()) switch (game->WhyLost()) {
      case LoseReason::Hearts:
        why = text_key::kLoseHearts;
        break;
      case LoseReason::Passed:
        why = text_key::kLosePassed;
        break;
      case LoseReason::Cars:
        why = text_key::kLoseCars;
        break;
      case LoseReason::None:
        break;
    }
  SetText(txt_LoseReason, why ? StringTools::Instance().Text(why) : std::string());
  ScheduleGold(StageCoins(0));
  FitRows();
}

void ReportWindow::PreparePictures() {
  engine::PrepareUi(*GetNode());
  Node* frame = GetNode()->FindDeep(frameName);
  auto* win = GetSavedComponent<Node>(con_Win);
  if (!frame || !win) return;
  // A win without a new level has the shorter frame, the other results the taller.
  const bool winShown = win->ActiveSelf(), levelUp = isShowLevelUp;
  win->SetActive(true);
  for (bool up : {false, true}) {
    isShowLevelUp = up;
    FitRows();
    engine::PrepareUi(*frame);
  }
  win->SetActive(winShown);
  isShowLevelUp = levelUp;
  FitRows();
}

void ReportWindow::FitRows() {
  auto rectOf = [](Node* node) {
    return node ? node->GetComponent<engine::RectTransform>() : nullptr;
  };
  auto* frame = rectOf(GetNode()->FindDeep(frameName));
  auto* levelRow = rectOf(GetNode()->FindDeep(levelRowName));
  auto* goldRow = rectOf(GetSavedComponent<Node>(con_Public));
  auto* levelUpRow = rectOf(GetSavedComponent<Node>(con_CoinLevelUp));
  auto* win = GetSavedComponent<Node>(con_Win);
  if (!frame || !levelRow || !goldRow || !levelUpRow || !win) return;
  if (!rowsRead) {
    rowsRead = true;
    frameHeight = frame->SizeDelta().y;
    levelRowAt = levelRow->AnchoredPosition();
    goldRowAt = goldRow->AnchoredPosition();
    levelUpPitch = goldRowAt.y - levelUpRow->AnchoredPosition().y;
  }
  // The lose report writes its reason where the level-up row would be.
  const float cut = win->ActiveSelf() && !isShowLevelUp ? levelUpPitch : 0;
  frame->SizeDelta({frame->SizeDelta().x, frameHeight - cut});
  // The frame shrinks about its middle: the rows above the cut keep their distance
  // from its top, the buttons theirs from its bottom.
  levelRow->AnchoredPosition({levelRowAt.x, levelRowAt.y - cut / 2});
  goldRow->AnchoredPosition({goldRowAt.x, goldRowAt.y - cut / 2});
}

void ReportWindow::ScheduleGold(std::int64_t gold) {
  pendingGold = gold;
  goldTask = net::quillfen::TimerTools::Instance().AddTimeTask(
      [weak = engine::Weak<ReportWindow>(this)] {
        if (auto* self = weak.Get()) self->PayGold();
      },
      1, net::quillfen::TimeUnit::Second, 1);
}

void ReportWindow::PayGold() {
  goldTask = -1;
  ShowUI<Node>(con_Public);
  SetText(txt_PassCoin, std::to_string(pendingGold));
  KnapsackCtl::Instance().ChangeItemNum(KnapsackCtl::GoldID, pendingGold);
  pendingGold = 0;
  RefreshMenu();
}

void ReportWindow::ShowExp(float v, std::int64_t levelXP) {
  SetSliderValue(sli_Level, v);
  auto done = static_cast<std::int64_t>(static_cast<float>(levelXP) * v);
  SetText(txt_Exp, ExpText(done, levelXP));
}

void ReportWindow::GetXP() {
  auto& progress = PlayerDataCtl::Instance();
  auto& levels = UserLevelTools::Instance();
  std::int64_t playerXP = progress.GetPlayerXP();
  // The current level's whole need, for the bar's text; shared with the step and
  // completion of this animation, and the level-up step updates it.
  auto upgradeRequire = std::make_shared<std::int64_t>(CurrentLevelXP());
  float from = levels.GetPlayerLevelUpProgress(playerXP);
  auto step = [this, upgradeRequire](float v) { ShowExp(v, *upgradeRequire); };

  if (levels.IsPlayerUpdate(playerXP, currentXp)) {
    isShowLevelUp = true;
    HideUI<Node>(con_CoinLevelUp);
    xpTween = engine::Tweens::Float(from, 1, getXpTime, step, engine::Ease::Linear);
    xpTween.SetOwner(engine::Weak<engine::Object>(this))
        .OnComplete([this, playerXP, upgradeRequire] { LevelUp(playerXP, upgradeRequire.get()); });
    return;
  }
  float to = levels.GetPlayerLevelUpProgress(UserLevelTools::AddXP(playerXP, currentXp));
  xpTween = engine::Tweens::Float(from, to, getXpTime, step, engine::Ease::Linear);
  xpTween.SetOwner(engine::Weak<engine::Object>(this)).OnComplete([this] {
    std::int64_t gained = currentXp;
    currentXp = 0;
    PlayerDataCtl::Instance().ChangePlayerXP(gained);
    RefreshMenu();
  });
  if (!isShowLevelUp) HideUI<Node>(con_CoinLevelUp);
}

void ReportWindow::LevelUp(std::int64_t playerXP, std::int64_t* upgradeRequire) {
  auto& progress = PlayerDataCtl::Instance();
  SetSliderValue(sli_Level, 0);
  std::int64_t missing = UserLevelTools::Instance().GetUpdateRequireXP(playerXP);
  progress.ChangePlayerXP(missing);
  currentXp -= missing;
  if (currentXp >= 1) GetXP();
  if (const UserLevel* reached = progress.GetUserLevelItemByLevel()) {
    ShowUI<Node>(con_CoinLevelUp);
    SetText(txt_LevelUpCoin, std::to_string(reached->reward));
    KnapsackCtl::Instance().ChangeItemNum(KnapsackCtl::GoldID, reached->reward);
  } else {
    engine::log::Error("ReportWindow: level " + std::to_string(progress.GetPlayerLevel()) +
                       " has no row in the level table; no level reward is paid");
  }
  SetText(txt_Level, std::to_string(progress.GetPlayerLevel()));
  *upgradeRequire = CurrentLevelXP();
  SetText(txt_Exp, ExpText(0, *upgradeRequire));
  RefreshMenu();
}

bool ReportWindow::HasPending() const {
  return goldTask != -1 || xpTween.IsActive();
}

void ReportWindow::SettleBeforeLeaving() {
  PayPendingNow();
  // The app may be stopped for good once it is in the background: what is paid
  // must be on disk before then, not only handed to the writer.
  net::quillfen::IOTools::Instance().Flush();
}

void ReportWindow::PayPendingNow() {
  if (goldTask != -1) {
    net::quillfen::TimerTools::Instance().RemoveTimeTask(goldTask);
    PayGold();
  }
  // Finishing an animation may start the next one (one per level crossed).
  while (xpTween.IsActive()) xpTween.Kill(true);
}
