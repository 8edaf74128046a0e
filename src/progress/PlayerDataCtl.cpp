/*
 * Holds one player record in memory, answers questions from it, and saves the whole record after
 * each change. LoadPlayerData has to come first, because it makes sure the three maps exist and
 * the other methods dereference them unchecked. Stage results decide which stage is open next. Of
 * the experience only the total is stored; level, progress and requirement are worked out from it
 * by UserLevelTools at each call.
 */
#include "progress/PlayerDataCtl.hpp"

#include <string>

#include "data/Constances.hpp"
#include "data/StageTools.hpp"
#include "data/UserLevelTools.hpp"
#include "engine/Log.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "progress/PlayerDataTools.hpp"
#include "progress/TimeTools.hpp"

using net::quillfen::EventCenter;
using net::quillfen::EventKey;

namespace {

// The record of a new player; also the value of a member a save file cannot give.
PlayerData NewPlayer() {
  // The clock is read once, so both times of a new record are the same moment.
  auto now = TimeTools::Instance().Now();
  PlayerData player;
  player.stageData.emplace();
  player.passGuides.emplace();
  player.getChapterBox.emplace();
  player.isShowPhone = true;
  player.showTime = now;
  player.lastGetTimeReword = now;
  player.isGetInitGuid = false;
  player.totalXP = 0;
  return player;
}

}  // namespace

void PlayerDataCtl::LoadPlayerData() {
  // Built before loading because it serves twice: the store takes from it the value of a member it
  // cannot read, and it becomes the whole record when nothing could be loaded.
  PlayerData starting = NewPlayer();
  auto loaded = PlayerDataTools::Instance().LoadPlayerData<PlayerData>(
      Constances::PlayerStageInfo_PlayerDataPath, starting);
  if (!loaded) {
    playerData = std::move(starting);
    SavePlayerData();
    return;
  }
  playerData = std::move(*loaded);
  // A map is optional in the record and may still be empty after a load, so an empty one is filled
  // in here.
  if (!playerData.stageData) playerData.stageData.emplace();
  if (!playerData.passGuides) playerData.passGuides.emplace();
  if (!playerData.getChapterBox) playerData.getChapterBox.emplace();
  // Play only ever adds experience; a total below 0 was changed by hand or by a fault.
  if (playerData.totalXP < 0) {
    engine::log::Error(
        PlayerDataTools::Instance().FullPath(Constances::PlayerStageInfo_PlayerDataPath) +
        ": totalXP: " + std::to_string(playerData.totalXP) + " is below 0; it counts as 0");
    playerData.totalXP = 0;
    SavePlayerData();
  }
}

void PlayerDataCtl::SavePlayerData() {
  PlayerDataTools::Instance().SavePlayerData(playerData,
                                             Constances::PlayerStageInfo_PlayerDataPath);
}

void PlayerDataCtl::PassStage(std::int32_t stageID, std::int32_t hp) {
  engine::log::Info("通过了");
  // The latest result replaces the earlier one even when it is lower: 3 hearts followed by 1
  // leaves 1. The record is changed and handed to the store before the event goes out, so a
  // listener asking for the next stage already sees this win.
  playerData.stageData->Set(stageID, hp);
  SavePlayerData();
  EventCenter::Instance().EventTrigger<std::int32_t>(EventKey::PassNewStage, stageID);
}

bool PlayerDataCtl::IsPassStage(std::int32_t stageID) const {
  const auto* hearts = playerData.stageData->Find(stageID);
  // A stored 0 does not count as passed, though GetStageStar returns that 0 and not -1.
  return hearts && *hearts > 0;
}

std::int32_t PlayerDataCtl::GetStageStar(std::int32_t stageID) const {
  const auto* hearts = playerData.stageData->Find(stageID);
  return hearts ? *hearts : -1;
}

std::vector<std::int32_t> PlayerDataCtl::GetAllStages() const {
  std::vector<std::int32_t> stages;
  for (const auto& [id, hearts] : *playerData.stageData)
    if (hearts > 0) stages.push_back(id);
  return stages;
}

std::int32_t PlayerDataCtl::GetCurrentStage() const {
  std::int32_t current = -1;
  bool any = false;
  // A stage the table does not hold (a save from a longer table, or edited) is passed
  // but leads nowhere: the next real stage stays open.
  const auto& stages = StageTools::Instance();
  // The whole map is walked, since its order need not follow the ids. With 3, 7 and 999 passed and
  // no row for 999, the result is 7.
  for (const auto& [id, hearts] : *playerData.stageData)
    if (hearts > 0 && (!any || id > current) && stages.GetStageItem(id)) {
      current = id;
      any = true;
    }
  return current;
}

std::int32_t PlayerDataCtl::GetNextStageID() const {
  std::int32_t current = GetCurrentStage();
  // Without a passed stage the answer is 1, with no look at the table.
  if (current == -1) return 1;
  // Adding 1 to the largest 32-bit number would overflow, which is undefined for signed integers.
  if (current == INT32_MAX) return -1;
  return StageTools::Instance().GetStageItem(current + 1) ? current + 1 : -1;
}

void PlayerDataCtl::PassGuide(std::int32_t guideID) {
  playerData.passGuides->Set(guideID, true);
  SavePlayerData();
}

bool PlayerDataCtl::IsPassGuide(std::int32_t guideID) const {
  const auto* done = playerData.passGuides->Find(guideID);
  return done && *done;
}

void PlayerDataCtl::ChangePlayerXP(std::int64_t changeValue) {
  playerData.totalXP = UserLevelTools::AddXP(playerData.totalXP, changeValue);
  SavePlayerData();
}

std::int32_t PlayerDataCtl::GetPlayerLevel() const {
  return UserLevelTools::Instance().GetCurrentLevel(playerData.totalXP);
}

const UserLevel* PlayerDataCtl::GetUserLevelItemByLevel() const {
  // Goes from total to level and from level to row, so the row always fits the experience held
  // now.
  return UserLevelTools::Instance().GetUserLevelItem(GetPlayerLevel());
}

float PlayerDataCtl::GetPlayerLevelUpProgress() const {
  return UserLevelTools::Instance().GetPlayerLevelUpProgress(playerData.totalXP);
}

std::int64_t PlayerDataCtl::GetLevelUpRequire() const {
  return UserLevelTools::Instance().GetUpdateRequireXP(playerData.totalXP);
}

std::int64_t PlayerDataCtl::GetPlayerCurrentLevelXP() const {
  return UserLevelTools::Instance().GetPlayerCurrentLevelXP(playerData.totalXP);
}

// Writes, despite its name; the stored time is read through GetLastGetTimeRewordTime.
void PlayerDataCtl::GetLastGetTimeReword() {
  playerData.lastGetTimeReword = TimeTools::Instance().Now();
  SavePlayerData();
}

// Sets only the flag; no gold is added here.
void PlayerDataCtl::GetInitGoid() {
  playerData.isGetInitGuid = true;
  SavePlayerData();
}

bool PlayerDataCtl::IsGetChapterBox(std::int32_t chapterID) const {
  const auto* taken = playerData.getChapterBox->Find(chapterID);
  // A chapter without an entry counts as not taken.
  return taken && *taken;
}

void PlayerDataCtl::GetChapterBox(std::int32_t chapterID) {
  playerData.getChapterBox->Set(chapterID, true);
  SavePlayerData();
}

// A set flag answers true until SetShowPhoneData clears it. A cleared one holds for the day of
// showTime: cleared at 23:50, it gives false at 23:55, but at 00:10 the flag is set again, saved,
// and the answer is true.
bool PlayerDataCtl::IsShowPhoneWindow() {
  if (playerData.isShowPhone) return true;
  auto now = TimeTools::Instance().Now();
  // Both days are read at the present offset. A time stored as 23:30 at +01:00 is 00:30 of the
  // next day at +02:00, and would otherwise be compared by the wrong day.
  if (playerData.showTime.WithOffset(now.Offset()).Day() == now.Day()) return false;
  playerData.showTime = now;
  playerData.isShowPhone = true;
  SavePlayerData();
  return true;
}

void PlayerDataCtl::SetShowPhoneData(bool isShow) {
  // The time is stamped when hiding too, which is what keeps the window hidden for the rest of
  // that day.
  playerData.showTime = TimeTools::Instance().Now();
  playerData.isShowPhone = isShow;
  SavePlayerData();
}
