// What the timed-reward and report windows ask of the game around them: the menu
// that shows the gold and level, the rewarded videos, and the stage just played.
// Each is a face the component above declares when it wakes (framework/Declared.hpp).
#pragma once

#include <cstdint>
#include <functional>

#include "framework/Declared.hpp"
#include "progress/ReportType.hpp"

struct StageItem;

// The screen that shows the player's gold and level (the main menu).
class PlayerDataView : public net::quillfen::Declared<PlayerDataView> {
 public:
  virtual void ReflashPlayerData() = 0;
  // Runs `then` once the gold that just came in has been seen arriving, at once
  // when none is on its way; the player's presses wait until then.
  virtual void AfterRewardShown(std::function<void()> then) = 0;

 protected:
  ~PlayerDataView() = default;
};

// The rewarded videos (the advertising controller).
class RewardedVideos : public net::quillfen::Declared<RewardedVideos> {
 public:
  // The doubled timed reward; `getReword` hears whether the video was watched to the end.
  virtual void ShowTimeReworeAd(std::function<void(bool)> getReword) = 0;
  // A full-screen video without a reward.
  virtual void ShowAdFullScan() = 0;

 protected:
  ~RewardedVideos() = default;
};

// The stage being played or just ended (the stage controller).
class StageResult : public net::quillfen::Declared<StageResult> {
 public:
  // The stage's record, or none before the first stage.
  virtual const StageItem* PlayedStage() const = 0;
  virtual std::int32_t HeartsLeft() const = 0;
  // Why the stage was lost; None while it is played or when it was won.
  virtual LoseReason WhyLost() const = 0;

 protected:
  ~StageResult() = default;
};
