#include "ui/MainUI.hpp"

#include "ui/SettingsWindow.hpp"

#include "data/ChapterTools.hpp"
#include "data/Constances.hpp"
#include "data/GameItemTools.hpp"
#include "engine/Log.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "framework/GoldFormatTools.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "progress/PlayerDataTools.hpp"
#include "progress/TimeRewardWindow.hpp"
#include "progress/TimeRewordCtl.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageGroup.hpp"
#include "ui/StageSlot.hpp"
#include "ui/TextFit.hpp"

using net::quillfen::EventCenter;
using net::quillfen::EventKey;
using net::quillfen::Listener;

void MainUI::OnWake() {
  UIBase::OnWake();
  instance = engine::Weak<MainUI>(this);
}

void MainUI::OnDestroy() {
  if (instance.Get() == this) instance.Reset();
}

void MainUI::OnEnable() {
  ReflashPlayerData();
  ReflashStageData();
  CheckTimeReword();
  EventCenter::Instance().AddListener(EventKey::ReFlashTimeReword,
                                      Listener<>(this, &MainUI::CheckTimeReword));
  if (!chapters.empty()) ShowChapter(ChapterOfNextStage());
}

void MainUI::OnDisable() {
  EventCenter::Instance().RemoveListener(EventKey::ReFlashTimeReword,
                                         Listener<>(this, &MainUI::CheckTimeReword));
}

void MainUI::OnStart() {
  LoadStageData();
  InitTimeReward();
  AddClickListener(btn_AddCoin, [this] { AddCoin(); });
  AddClickListener(btn_PrevChapter, [this] {
    if (shownChapter > 0) ShowChapter(shownChapter - 1);
  });
  AddClickListener(btn_NextChapter, [this] { ShowChapter(shownChapter + 1); });
  AddClickListener(btn_Settings, [] { SettingsWindow::Open(); });
  ShowChapter(ChapterOfNextStage());
  TellAboutDamagedSaves();
}

void MainUI::ReflashPlayerData() {
  auto& progress = PlayerDataCtl::Instance();
  SetText(txt_Level, std::to_string(progress.GetPlayerLevel()));
  const UserLevel* row = progress.GetUserLevelItemByLevel();
  SetText(txt_Name, row ? row->designation : std::string());
  SetText(txt_coin, net::quillfen::GoldFormatTools::Instance().GetNumberFormat(
                        KnapsackCtl::Instance().GetItemNum(KnapsackCtl::GoldID)));
  // "1000.00K" and the like are wider than the bar: the amount stays on one line.
  if (auto* coin = GetSavedComponent<engine::Text>(txt_coin)) {
    if (coinFontSize <= 0) coinFontSize = coin->FontSize();
    FitTextOnOneLine(*coin, coinFontSize);
  }
}

void MainUI::ReflashStageData() {
  for (auto& slot : stageSlots)
    if (slot) slot->SetSlotData(slot->stageID);
}

void MainUI::CheckTimeReword() {
  std::string text;
  if (TimeRewordCtl::Ensure().GetTime(text)) {
    ShowUI<engine::Node>(con_TimeReward);
    SetText(txt_Time, text);
  } else {
    HideUI<engine::Node>(con_TimeReward);
  }
}

void MainUI::LoadStageData() {
  engine::Node* container = GetSavedComponent<engine::Node>(con_StageSlotContainer);
  if (!container) {
    engine::log::Error("MainUI: the menu has no \"" + con_StageSlotContainer + "\"");
    return;
  }
  for (const auto& chapter : ChapterTools::Instance().chapterItems) {
    std::string path = GameItemTools::Instance().GetPrefabPathByID(chapter.prefabID);
    engine::Node* panel =
        path.empty()
            ? nullptr
            : net::quillfen::ResourceLoadTools::Instance().Load<engine::Node>(path, container);
    auto* group = panel ? panel->GetComponent<StageGroup>() : nullptr;
    if (!group) {
      engine::log::Error("MainUI: chapter " + std::to_string(chapter.id) + " has no panel with a " +
                         "StageGroup at \"" + path + "\"");
      if (panel) panel->Destroy();
      continue;
    }
    for (auto& slot : group->InitGroupData(chapter.id)) stageSlots.push_back(slot);
    chapters.emplace_back(group);
  }
}

void MainUI::InitTimeReward() {
  engine::Node* container = GetSavedComponent<engine::Node>(con_InitTimeRewardWindow);
  engine::Node* node = net::quillfen::ResourceLoadTools::Instance().Load<engine::Node>(
      Constances::TimeRewardWindowPrefabPath, container);
  timeRewardWindow = node ? node->GetComponent<TimeRewardWindow>() : nullptr;
  if (!timeRewardWindow)
    engine::log::Error("MainUI: " + std::string(Constances::TimeRewardWindowPrefabPath) +
                       " gives no TimeRewardWindow");
  AddClickListener(btn_GetTimeRewordtime, [this] { ShowTimeRewordWindow(); });
}

void MainUI::ShowTimeRewordWindow() {
  if (timeRewardWindow) timeRewardWindow->ShowPanel();
}

void MainUI::AddCoin() {
  if (auto ui = ParveloUICtl::Instance()) ui->ShowAdsWindow(nullptr);
}

std::size_t MainUI::ChapterOfNextStage() const {
  auto& progress = PlayerDataCtl::Instance();
  std::int32_t stage = progress.GetNextStageID();
  if (stage < 0) stage = progress.GetCurrentStage();
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    const ChapterItem* row =
        chapters[i] ? ChapterTools::Instance().GetChapterItem(chapters[i]->groupID) : nullptr;
    if (!row) continue;
    for (auto id : row->stageIdValues)
      if (id == stage) return i;
  }
  return 0;
}

void MainUI::ShowChapter(std::size_t index) {
  if (chapters.empty()) return;
  if (index >= chapters.size()) index = chapters.size() - 1;
  shownChapter = index;
  for (std::size_t i = 0; i < chapters.size(); ++i)
    if (chapters[i]) chapters[i]->GetNode()->SetActive(i == index);
  const ChapterItem* row =
      chapters[index] ? ChapterTools::Instance().GetChapterItem(chapters[index]->groupID) : nullptr;
  const GameItem* item = row ? GameItemTools::Instance().GetGameItemByID(row->prefabID) : nullptr;
  SetText(txt_ChapterName, item ? item->name : std::string());
  if (index > 0)
    ShowUI<engine::Button>(btn_PrevChapter);
  else
    HideUI<engine::Button>(btn_PrevChapter);
  if (index + 1 < chapters.size())
    ShowUI<engine::Button>(btn_NextChapter);
  else
    HideUI<engine::Button>(btn_NextChapter);
}

void MainUI::TellAboutDamagedSaves() {
  if (PlayerDataTools::Instance().DamagedFiles().empty()) return;
  if (auto ui = ParveloUICtl::Instance()) ui->ShowTips("存档已损坏，已另存备份并重新开始");
}
