// The player's progress: stages won with their hearts, guides finished, experience and
// level, the timed-reward period and a few flags. Every change is saved at once.
#pragma once

#include <cstdint>
#include <vector>

#include "data/UserLevelTools.hpp"
#include "framework/SingletonBase.hpp"
#include "progress/PlayerData.hpp"

class PlayerDataCtl : public net::quillfen::SingletonBase<PlayerDataCtl> {
 public:
  // The record in memory; its three maps are never absent after loading.
  PlayerData playerData;

  // Loads "PlayerData"; a missing (or damaged) file starts a new player, saved at once.
  void LoadPlayerData();
  void SavePlayerData();

  // Stages.
  // Records a win with `hp` hearts left (replacing an earlier result), saves, and
  // publishes "PassNewStage" with the stage id.
  void PassStage(std::int32_t stageID, std::int32_t hp);
  bool IsPassStage(std::int32_t stageID) const;
  // Hearts stored for the stage; -1 when it was never won.
  std::int32_t GetStageStar(std::int32_t stageID) const;
  // Passed stage ids, in the order they were first won.
  std::vector<std::int32_t> GetAllStages() const;
  // The largest passed stage id that the stage table holds; -1 when none.
  std::int32_t GetCurrentStage() const;
  // The stage after the largest passed one; 1 for a new player; -1 when that stage is
  // not in the stage table (every stage passed).
  std::int32_t GetNextStageID() const;

  // Guides.
  void PassGuide(std::int32_t guideID);
  bool IsPassGuide(std::int32_t guideID) const;

  // Experience and level.
  std::int64_t GetPlayerXP() const { return playerData.totalXP; }
  void ChangePlayerXP(std::int64_t changeValue);
  std::int32_t GetPlayerLevel() const;
  // The level-table row of the player's level, or null.
  const UserLevel* GetUserLevelItemByLevel() const;
  float GetPlayerLevelUpProgress() const;
  std::int64_t GetLevelUpRequire() const;
  std::int64_t GetPlayerCurrentLevelXP() const;

  // Timed reward.
  LocalDateTime GetLastGetTimeRewordTime() const { return playerData.lastGetTimeReword; }
  // The period restarts now.
  void GetLastGetTimeReword();

  // Starting gold.
  bool IsGetInitGuid() const { return playerData.isGetInitGuid; }
  void GetInitGoid();

  // Chapter boxes and the phone window.
  bool IsGetChapterBox(std::int32_t chapterID) const;
  void GetChapterBox(std::int32_t chapterID);
  bool IsShowPhoneWindow();
  void SetShowPhoneData(bool isShow);

 protected:
  void Init() override { LoadPlayerData(); }

 private:
  friend class net::quillfen::SingletonBase<PlayerDataCtl>;
  PlayerDataCtl() = default;
};
