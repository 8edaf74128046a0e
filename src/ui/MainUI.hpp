// The main menu: the player's level, title and gold, gold for an advertisement, the
// timed reward when one is waiting, and the stage map, one chapter panel at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.hpp"
#include "framework/UIBase.hpp"
#include "progress/ProgressScreens.hpp"
#include "ui/GoldCounter.hpp"

class StageGroup;
class StageSlot;
class TimeRewardWindow;

class MainUI : public net::quillfen::UIBase, public PlayerDataView {
 public:
  // The menu panel, or null.
  static MainUI* Instance() { return instance.Get(); }

  // The stage buttons of every chapter built so far, chapter by chapter; empty until the
  // map is built.
  std::vector<engine::Weak<StageSlot>> stageSlots;
  std::string con_StageSlotContainer = "con_StageSlotContainer";
  std::string con_InitTimeRewardWindow = "con_InitTimeRewardWindow";
  std::string txt_Level = "txt_Level";
  std::string txt_Name = "txt_Name";
  std::string txt_coin = "txt_coin";
  std::string btn_AddCoin = "btn_AddCoin";
  std::string btn_GetTimeRewordtime = "btn_GetTimeRewordtime";
  std::string txt_Time = "txt_Time";
  std::string con_TimeReward = "con_TimeReward";
  engine::Weak<TimeRewardWindow> timeRewardWindow;

  // Paging through the chapters of the map (one panel on screen at a time).
  std::string btn_PrevChapter = "btn_PrevChapter";
  std::string btn_NextChapter = "btn_NextChapter";
  std::string btn_Settings = "btn_Settings";
  std::string txt_ChapterProgress = "txt_ChapterProgress";
  std::string txt_ChapterName = "txt_ChapterName";

  // The daily delivery's button: shown once today's stage is proven, it opens the daily
  // window; once today is played it stays, greyed with a tick, and tells when the next
  // one comes. Its label carries the streak of days played in a row.
  std::string con_Daily = "con_Daily";
  std::string btn_Daily = "btn_Daily";
  std::string txt_Daily = "txt_Daily";
  std::string img_DailyDone = "img_DailyDone";
  enum class DailyLook { Undecided, Hidden, Offered, Done };
  DailyLook ShownDaily() const { return dailyShown; }

  // Level, title and gold texts.
  void ReflashPlayerData() override;
  void AfterRewardShown(std::function<void()> then) override;
  // A short beat after the count before what follows covers the menu.
  static constexpr float kRewardSeenPause = 0.3f;

  // The chapters of the map in table order, and the one shown. A chapter's panel and
  // stage buttons are built when it is first shown.
  std::size_t ChapterCount() const { return chapters.size(); }
  std::size_t ShownChapter() const { return shownChapter; }
  // The panel of the chapter at `index`, or null while it is not built.
  StageGroup* ChapterPanel(std::size_t index) const;
  void ShowChapter(std::size_t index);
  // Writes again every text the menu wrote (after a change of language).
  void RefreshTexts();

 protected:
  void OnWake() override;
  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnUpdate() override;

 private:
  GoldCounter goldCounter_;
  void ReflashStageData();
  void CheckTimeReword();
  void LoadStageData();
  // Builds the panel and stage buttons of the chapter at `index` unless they are there;
  // false when its panel cannot be built (the chapter is then left off the map).
  bool BuildChapter(std::size_t index);
  void InitTimeReward();
  void AddCoin();
  void ShowTimeRewordWindow();
  // The chapter holding the stage to play next (the last passed one when all are).
  std::size_t ChapterOfNextStage() const;
  void TellAboutDamagedSaves();
  // Shows the daily button as today allows.
  void ShowDaily(DailyLook look);
  void DailyPressed();

  static inline engine::Weak<MainUI> instance;
  struct Chapter {
    std::int32_t id = 0;
    std::string path;  // the panel's template
    bool built = false;
    engine::Weak<StageGroup> group;
    std::vector<engine::Weak<StageSlot>> slots;
  };
  std::vector<Chapter> chapters;
  std::size_t shownChapter = 0;
  float coinFontSize = 0;  // the gold label's size in its template; 0 until first shown
  DailyLook dailyShown = DailyLook::Undecided;
};
