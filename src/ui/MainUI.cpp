/*
 * Fills the main menu from the player's progress and the data tables, and pages through the stage
 * map. Switching the menu on rewrites its texts and follows the timed reward's event until it is
 * switched off; the start step then lists the chapters, hooks up the buttons and shows the chapter
 * to play next. A chapter starts as a table row, becomes an entry in `chapters`, and gets its
 * panel the first time ShowChapter reaches it. The daily button is checked on each update but
 * redrawn only when its look changes.
 */
#include "ui/MainUI.hpp"

#include "data/StringTools.hpp"
#include "ui/SettingsWindow.hpp"

#include "data/ChapterTools.hpp"
#include "data/Constances.hpp"
#include "data/GameItemTools.hpp"
#include "engine/Log.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "framework/GoldFormatTools.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "framework/TimerTools.hpp"
#include "progress/DailyDelivery.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "progress/PlayerDataTools.hpp"
#include "progress/TimeRewardWindow.hpp"
#include "progress/TimeRewordCtl.hpp"
#include "stage/GameCtl.hpp"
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
  Declare(this, this);
  engine::Node* bar = GetNode()->FindDeep("CoinBar");
  // ReflashPlayerData sends the gold through this counter, so it is attached before the menu first
  // writes its texts. A menu without a CoinBar passes null for the coin.
  goldCounter_.Attach(GetSavedComponent<engine::Text>(txt_coin),
                      bar ? bar->FindDeep("Coin") : nullptr);
}

void MainUI::OnDestroy() {
  // Cleared only while it still points here: if a newer menu has woken before this one goes,
  // Instance() keeps giving the newer one.
  if (instance.Get() == this) instance.Reset();
}

void MainUI::OnEnable() {
  ReflashPlayerData();
  ReflashStageData();
  CheckTimeReword();
  EventCenter::Instance().AddListener(EventKey::ReFlashTimeReword,
                                      Listener<>(this, &MainUI::CheckTimeReword));
  // The first time the menu is switched on the list is still empty, since OnStart fills it. Later
  // times jump to the chapter of the next stage, which may have moved on while a stage was played.
  if (!chapters.empty()) ShowChapter(ChapterOfNextStage());
}

void MainUI::OnDisable() {
  // Has to name the same object and method that OnEnable added.
  EventCenter::Instance().RemoveListener(EventKey::ReFlashTimeReword,
                                         Listener<>(this, &MainUI::CheckTimeReword));
}

void MainUI::OnStart() {
  // Must come before ShowChapter below, which returns at once while the list is empty.
  LoadStageData();
  InitTimeReward();
  AddClickListener(btn_AddCoin, [this] { AddCoin(); });
  AddClickListener(btn_PrevChapter, [this] {
    // The index is unsigned: 0 - 1 would wrap to a huge number, which ShowChapter would clamp to
    // the last chapter.
    if (shownChapter > 0) ShowChapter(shownChapter - 1);
  });
  AddClickListener(btn_NextChapter, [this] { ShowChapter(shownChapter + 1); });
  AddClickListener(btn_Settings, [] { SettingsWindow::Open(); });
  AddClickListener(btn_Daily, [this] { DailyPressed(); });
  // The look starts as Undecided, so this call is not skipped as a repeat and the button stays
  // hidden until OnUpdate finds something to show.
  ShowDaily(DailyLook::Hidden);
  ShowChapter(ChapterOfNextStage());
  TellAboutDamagedSaves();
}

void MainUI::RefreshTexts() {
  dailyShown = DailyLook::Undecided;  // its label is written again on the next frame
  ReflashPlayerData();
  ReflashStageData();
  CheckTimeReword();
  // Stays on the chapter being looked at, where OnEnable would jump to the next stage's.
  if (!chapters.empty()) ShowChapter(shownChapter);
}

void MainUI::OnUpdate() {
  // The bot proves today's candidates one run a frame while the map is open,
  // from the second frame on: the first one is shown as soon as it can be.
  if (engine::Time().frame <= 1) return;
  auto& daily = DailyDelivery::Instance();
  if (daily.Update())
    ShowDaily(DailyLook::Offered);
  else
    ShowDaily(daily.PlayedToday() ? DailyLook::Done : DailyLook::Hidden);
}

void MainUI::ShowDaily(DailyLook look) {
  // OnUpdate calls this with the same look over and over, so the work stops here. The streak is
  // therefore read only when the look changes, as from Offered to Done.
  if (dailyShown == look) return;
  dailyShown = look;
  if (look == DailyLook::Hidden) {
    HideUI<engine::Node>(con_Daily);
    return;
  }
  ShowUI<engine::Node>(con_Daily);
  const bool done = look == DailyLook::Done;
  if (auto* button = GetSavedComponent<engine::Button>(btn_Daily)) {
    auto* image = button->GetNode()->GetComponent<engine::Image>();
    if (done)
      DisableUIImage(image);
    else
      EnableUIImage(image);
  }
  if (done)
    ShowUI<engine::Image>(img_DailyDone);
  else
    HideUI<engine::Image>(img_DailyDone);
  const std::int32_t streak = DailyDelivery::Instance().LiveStreak();
  const StringTools& strings = StringTools::Instance();
  // A streak of 0 takes the wording without a number.
  if (streak > 0)
    SetText(txt_Daily, strings.Format(done ? text_key::kDailyDoneStreak : text_key::kDailyStreak,
                                      {std::to_string(streak)}));
  else
    SetText(txt_Daily, strings.Text(done ? text_key::kDailyDone : text_key::kDaily));
}

void MainUI::DailyPressed() {
  auto ui = ParveloUICtl::Instance();
  if (!ui) return;
  // Goes by the look on screen, so the answer matches the button the player pressed.
  if (dailyShown == DailyLook::Done) {
    ui->ShowTips(StringTools::Instance().Text(text_key::kDailyDoneTip));
    return;
  }
  ui->ShowDailyWindow();
}

void MainUI::ReflashPlayerData() {
  auto& progress = PlayerDataCtl::Instance();
  SetText(txt_Level, std::to_string(progress.GetPlayerLevel()));
  const UserLevel* row = progress.GetUserLevelItemByLevel();
  SetText(txt_Name,
          row ? StringTools::Instance().Row("level", row->level, row->designation) : std::string());
  // Gold that came in flies into the counter and counts up: at once while the menu
  // shows, when it shows again while it was hidden (this runs as the menu is
  // switched on, before its children are).
  goldCounter_.Show(KnapsackCtl::Instance().GetItemNum(KnapsackCtl::GoldID),
                    GetNode()->ActiveInHierarchy());
  // "1000.00K" and the like are wider than the bar: the amount stays on one line.
  if (auto* coin = GetSavedComponent<engine::Text>(txt_coin)) {
    // The template's size is kept once, before the first fit can change it. Each fit starts from
    // that size, so one long amount does not leave the label small for the shorter ones after it.
    if (coinFontSize <= 0) coinFontSize = coin->FontSize();
    FitTextOnOneLine(*coin, coinFontSize);
  }
}

// Runs `then` at once when no count is running or the menu is hidden. Otherwise the control mask
// goes up and a timer waits for the rest of the count plus the pause: with 1.2 seconds left,
// `then` comes after 1.5.
void MainUI::AfterRewardShown(std::function<void()> then) {
  const float wait = goldCounter_.SecondsLeft();
  if (wait <= 0 || !GetNode()->ActiveInHierarchy()) {
    if (then) then();
    return;
  }
  auto ui = ParveloUICtl::Instance();
  if (ui) ui->ShowControlMask();
  // What follows is for the menu: it is dropped if the menu has been left by then.
  const std::uint32_t screen = ui ? ui->ScreenChanges() : 0;
  net::quillfen::TimerTools::Instance().AddTimeTask(
      [screen, then = std::move(then)] {
        // The mask is taken down before the check, so it goes even when `then` is dropped. Leaving
        // the menu and coming back also drops it, since each switch raises the count. Nothing here
        // uses the menu itself, which may be gone by now.
        auto later = ParveloUICtl::Instance();
        if (later) later->HideControlMask();
        if (then && (!later || later->ScreenChanges() == screen)) then();
      },
      wait + kRewardSeenPause, net::quillfen::TimeUnit::Second, 1);
}

void MainUI::ReflashStageData() {
  for (auto& slot : stageSlots)
    if (slot) slot->SetSlotData(slot->stageID);
}

void MainUI::CheckTimeReword() {
  std::string text;
  auto& reward = TimeRewordCtl::Ensure();
  if (reward.GetTime(text)) {
    ShowUI<engine::Node>(con_TimeReward);
    // Read as gold waiting, not as a clock: the amount, and "full" at the cap.
    const bool full = reward.ElapsedSeconds() >= reward.maxHour * 3600.0;
    // With maxHour at 2, the "full" wording starts at 7200 elapsed seconds; before that it is the
    // "waiting" one. Both carry the amount.
    SetText(txt_Time,
            StringTools::Instance().Format(full ? text_key::kRewardFull : text_key::kRewardWaiting,
                                           {std::to_string(reward.GetTimeRewordValue())}));
  } else {
    HideUI<engine::Node>(con_TimeReward);
  }
}

// The map's chapters, in table order. Only the one shown is built now: the others are
// built when first shown, so the first frame waits for one chapter, not for all.
void MainUI::LoadStageData() {
  if (!GetSavedComponent<engine::Node>(con_StageSlotContainer)) {
    engine::log::Error("MainUI: the menu has no \"" + con_StageSlotContainer + "\"");
    return;
  }
  // A row without a panel path is left out, so an index into `chapters` can differ from the row's
  // place in the table. The id kept in each entry leads back to its row.
  for (const auto& row : ChapterTools::Instance().chapterItems) {
    std::string path = GameItemTools::Instance().GetPrefabPathByID(row.prefabID);
    if (path.empty()) {
      engine::log::Error("MainUI: chapter " + std::to_string(row.id) +
                         " has no panel with a StageGroup at \"\"");
      continue;
    }
    Chapter& chapter = chapters.emplace_back();
    chapter.id = row.id;
    chapter.path = std::move(path);
  }
}

bool MainUI::BuildChapter(std::size_t index) {
  Chapter& chapter = chapters[index];
  if (chapter.built) return chapter.group.Get() != nullptr;
  // Marks the attempt, not its success, and is set before loading so that a failure is not tried
  // again. Whether it worked is told by `group`.
  chapter.built = true;
  engine::Node* container = GetSavedComponent<engine::Node>(con_StageSlotContainer);
  engine::Node* panel = container ? net::quillfen::ResourceLoadTools::Instance().Load<engine::Node>(
                                        chapter.path, container)
                                  : nullptr;
  auto* group = panel ? panel->GetComponent<StageGroup>() : nullptr;
  if (!group) {
    engine::log::Error("MainUI: chapter " + std::to_string(chapter.id) +
                       " has no panel with a StageGroup at \"" + chapter.path + "\"");
    // By now the panel already hangs under the container and would stay on the map without its
    // buttons.
    if (panel) panel->Destroy();
    return false;
  }
  chapter.group = engine::Weak<StageGroup>(group);
  chapter.slots = group->InitGroupData(chapter.id);
  // The list of every button built, chapter by chapter, as the map shows them.
  stageSlots.clear();
  // Put together anew because chapters are built in the order they are visited: if the third is
  // shown before the first, appending would put its buttons in front.
  for (auto& c : chapters) stageSlots.insert(stageSlots.end(), c.slots.begin(), c.slots.end());
  return true;
}

StageGroup* MainUI::ChapterPanel(std::size_t index) const {
  return index < chapters.size() ? chapters[index].group.Get() : nullptr;
}

void MainUI::InitTimeReward() {
  engine::Node* container = GetSavedComponent<engine::Node>(con_InitTimeRewardWindow);
  engine::Node* node = net::quillfen::ResourceLoadTools::Instance().Load<engine::Node>(
      Constances::TimeRewardWindowPrefabPath, container);
  timeRewardWindow = node ? node->GetComponent<TimeRewardWindow>() : nullptr;
  if (!timeRewardWindow)
    engine::log::Error("MainUI: " + std::string(Constances::TimeRewardWindowPrefabPath) +
                       " gives no TimeRewardWindow");
  // Hooked up even when the window could not be made; ShowTimeRewordWindow checks for it.
  AddClickListener(btn_GetTimeRewordtime, [this] { ShowTimeRewordWindow(); });
}

void MainUI::ShowTimeRewordWindow() {
  if (timeRewardWindow) timeRewardWindow->ShowPanel();
}

void MainUI::AddCoin() {
  // Needs no callback of its own: ShowAdsWindow refreshes the menu's gold on success.
  if (auto ui = ParveloUICtl::Instance()) ui->ShowAdsWindow(nullptr);
}

std::size_t MainUI::ChapterOfNextStage() const {
  auto& progress = PlayerDataCtl::Instance();
  std::int32_t stage = progress.GetNextStageID();
  // A negative id means there is no next stage, so the current one decides. With stages 1 to 3 in
  // the first chapter and 4 to 6 in the second, stage 5 gives index 1; a stage found in no chapter
  // gives 0.
  if (stage < 0) stage = progress.GetCurrentStage();
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    const ChapterItem* row = ChapterTools::Instance().GetChapterItem(chapters[i].id);
    if (!row) continue;
    for (auto id : row->stageIdValues)
      if (id == stage) return i;
  }
  return 0;
}

void MainUI::ShowChapter(std::size_t index) {
  // A chapter whose panel cannot be built is left off the map.
  for (;;) {
    if (chapters.empty()) return;
    if (index >= chapters.size()) index = chapters.size() - 1;
    if (BuildChapter(index)) break;
    // The following chapter slides into `index` and is tried next; at the end of the list the
    // clamp steps back instead. With three chapters and index 2 failing, two remain and index 1 is
    // tried. Each round builds a chapter or removes one, so the loop ends.
    chapters.erase(chapters.begin() + static_cast<std::ptrdiff_t>(index));
  }
  shownChapter = index;
  for (std::size_t i = 0; i < chapters.size(); ++i)
    if (auto* group = chapters[i].group.Get()) group->GetNode()->SetActive(i == index);
  const ChapterItem* row = ChapterTools::Instance().GetChapterItem(chapters[index].id);
  const GameItem* item = row ? GameItemTools::Instance().GetGameItemByID(row->prefabID) : nullptr;
  SetText(txt_ChapterName,
          row ? StringTools::Instance().Row("chapter", row->id, item ? item->name : "") : "");
  // The chapter's progress: stages done and hearts gathered, of all there are.
  std::int32_t done = 0, hearts = 0, stages = 0;
  if (row)
    for (std::int32_t id : row->stageIdValues) {
      ++stages;
      // A negative value leaves the stage out of the done count, while 0 counts as done without
      // hearts. Stages with 3, 1 and -1 give 2 of 3 done and 4 of 9 hearts.
      std::int32_t kept = PlayerDataCtl::Instance().GetStageStar(id);
      if (kept >= 0) ++done, hearts += kept;
    }
  SetText(txt_ChapterProgress,
          row ? StringTools::Instance().Format(text_key::kChapterProgress,
                                               {std::to_string(done), std::to_string(stages),
                                                std::to_string(hearts), std::to_string(3 * stages)})
              : std::string());
  if (index > 0)
    ShowUI<engine::Button>(btn_PrevChapter);
  else
    HideUI<engine::Button>(btn_PrevChapter);
  // Adding to `index` avoids subtracting from an unsigned size. With a single chapter both paging
  // buttons are hidden.
  if (index + 1 < chapters.size())
    ShowUI<engine::Button>(btn_NextChapter);
  else
    HideUI<engine::Button>(btn_NextChapter);
}

void MainUI::TellAboutDamagedSaves() {
  // Asked from OnStart and not from OnEnable, so coming back from a stage does not repeat the tip.
  if (PlayerDataTools::Instance().DamagedFiles().empty()) return;
  if (auto ui = ParveloUICtl::Instance())
    ui->ShowTips(StringTools::Instance().Text(text_key::kSaveDamaged));
}
