// The result panel over the stage HUD. It shows the player's level and experience bar,
// pays the stage's gold a second after it opens, and on a win animates the experience
// gained across as many level boundaries as it covers, paying each level's reward.
// Experience reaches the player record when the bar animation showing it ends.
//
// Whatever is still to be paid when the game goes to the background or quits (or when
// the next result opens) is paid at once, so nothing is lost if the phone ends the game.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Math.hpp"
#include "engine/Tween.hpp"
#include "framework/UIBase.hpp"
#include "progress/ReportType.hpp"

class ReportWindow : public net::quillfen::UIBase {
 public:
  std::string con_Win = "con_Win";
  std::string con_Lose = "con_Lose";
  std::string con_Public = "con_Public";            // the gold row
  std::string con_CoinLevelUp = "con_CoinLevelUp";  // the level-up gold row
  std::string sli_Level = "sli_Level";
  std::string txt_Level = "txt_Level";
  std::string txt_Exp = "txt_Exp";
  std::string txt_PassCoin = "txt_PassCoin";
  std::string txt_LevelUpCoin = "txt_LevelUpCoin";
  std::string txt_LoseReason = "txt_LoseReason";  // why the stage was lost
  std::string img_Star = "img_Star";              // + 1..3: one lit star per heart kept
  // The window's frame and the level row above the gold (plain node names): a win
  // without a level-up closes up over the level-up row's place.
  std::string frameName = "Frame";
  std::string levelRowName = "Level";

  std::int64_t currentXp = 0;  // experience of this result not yet in the player record
  float getXpTime = 2;         // seconds of one bar animation
  bool isShowLevelUp = false;  // a level was crossed during this result

  void ShowReport(ReportType type);
  // Makes the window's pictures, its frame at each height a result gives it, before it
  // is first shown.
  void PreparePictures();
  void SetPlayerLevelData();
  void ShowWinPanel();
  void ShowLosePanel();
  void GetXP();

  // Pays at once the gold and experience still waiting for their step or animation.
  void PayPendingNow();
  // Quitting or going to the background: pays what is pending and waits for the disk.
  void SettleBeforeLeaving();
  bool HasPending() const;

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;
  void OnDestroy() override;

 private:
  void ScheduleGold(std::int64_t gold);
  void PayGold();
  void LevelUp(std::int64_t playerXP, std::int64_t* upgradeRequire);
  void ShowExp(float v, std::int64_t levelXP);
  // Sizes the frame to the rows this result shows.
  void FitRows();

  std::int32_t goldTask = -1;  // the pending gold step, or -1
  std::int64_t pendingGold = 0;
  engine::TweenHandle xpTween;
  // The frame's height and the rows' places as the template has them, read once.
  bool rowsRead = false;
  float frameHeight = 0, levelUpPitch = 0;
  engine::Vec2 levelRowAt{}, goldRowAt{};
};
