// The game settings: one record, each field readable through a property of its name.
#pragma once

#include <cstdint>

#include "data/TableLoading.hpp"
#include "framework/SingletonBase.hpp"

// One plain record whose initializers double as the fallback values. A new setting needs a member
// here, a line in Fields and a getter in GameSettingTools; without the Fields line it would stay
// at its default whatever the table holds.
struct GameSetting {
  float ShowReportWindowDelay = 0;
  float MinLoadingTime = 0;
  float BossFightMaxPower = 0;
  float BossFightRecoveryStep = 0;
  float BossFightInitEnergy = 0;
  float WarningDelay = 0;
  // False by default, so DebugTools::LogError stays silent when the settings could not be loaded.
  bool IsDebugMode = false;
  std::int32_t UnlockSoldierLevel = 0;
  std::int32_t UnlockMachineLevel = 0;
  std::int32_t UnlockTankLevel = 0;
  std::int32_t MaxHeroNum = 0;
  std::int32_t AdsBoxID = 0;
  std::int32_t ReporeSpecialBoxID = 0;
  std::int32_t GetToolBlocksNumByAds = 0;
  std::int32_t GetReflashToolNumByAds = 0;
  float FightMaxRound = 0;
  float CatWantEatCdTime = 0;
  std::int32_t InitGold = 0;

  // Hands each name and a reference to its member to the visitor, which may write through it; this
  // is how Init fills the record with a json::Reader. It is not const for that reason, and V must
  // accept float, bool and int32 members.
  template <class V>
  void Fields(V& v) {
    // The quoted text is the name the reader is given, so renaming a member alone does not change
    // the data format, while changing the text does.
    v("ShowReportWindowDelay", ShowReportWindowDelay);
    v("MinLoadingTime", MinLoadingTime);
    v("BossFightMaxPower", BossFightMaxPower);
    v("BossFightRecoveryStep", BossFightRecoveryStep);
    v("BossFightInitEnergy", BossFightInitEnergy);
    v("WarningDelay", WarningDelay);
    v("IsDebugMode", IsDebugMode);
    v("UnlockSoldierLevel", UnlockSoldierLevel);
    v("UnlockMachineLevel", UnlockMachineLevel);
    v("UnlockTankLevel", UnlockTankLevel);
    v("MaxHeroNum", MaxHeroNum);
    v("AdsBoxID", AdsBoxID);
    v("ReporeSpecialBoxID", ReporeSpecialBoxID);
    v("GetToolBlocksNumByAds", GetToolBlocksNumByAds);
    v("GetReflashToolNumByAds", GetReflashToolNumByAds);
    v("FightMaxRound", FightMaxRound);
    v("CatWantEatCdTime", CatWantEatCdTime);
    v("InitGold", InitGold);
  }
};

// Owns the single settings record and exposes it read-only: Init is the one place here that
// assigns it, and the getters return copies of single values. After a failed load they give zeros
// and false, for example MaxHeroNum 0 and InitGold 0, so callers that divide by a setting or use
// it as a limit must allow for zero.
class GameSettingTools : public net::quillfen::SingletonBase<GameSettingTools>, public TableState {
 public:
  // The whole record; the defaults when the table failed to load.
  const GameSetting& Setting() const { return gameSetting; }

  float ShowReportWindowDelay() const { return gameSetting.ShowReportWindowDelay; }
  float MinLoadingTime() const { return gameSetting.MinLoadingTime; }
  float BossFightMaxPower() const { return gameSetting.BossFightMaxPower; }
  float BossFightRecoveryStep() const { return gameSetting.BossFightRecoveryStep; }
  float BossFightInitEnergy() const { return gameSetting.BossFightInitEnergy; }
  float WarningDelay() const { return gameSetting.WarningDelay; }
  bool IsDebugMode() const { return gameSetting.IsDebugMode; }
  std::int32_t UnlockSoldierLevel() const { return gameSetting.UnlockSoldierLevel; }
  std::int32_t UnlockMachineLevel() const { return gameSetting.UnlockMachineLevel; }
  std::int32_t UnlockTankLevel() const { return gameSetting.UnlockTankLevel; }
  std::int32_t MaxHeroNum() const { return gameSetting.MaxHeroNum; }
  std::int32_t AdsBoxID() const { return gameSetting.AdsBoxID; }
  std::int32_t ReporeSpecialBoxID() const { return gameSetting.ReporeSpecialBoxID; }
  std::int32_t GetToolBlocksNumByAds() const { return gameSetting.GetToolBlocksNumByAds; }
  std::int32_t GetReflashToolNumByAds() const { return gameSetting.GetReflashToolNumByAds; }
  float FightMaxRound() const { return gameSetting.FightMaxRound; }
  float CatWantEatCdTime() const { return gameSetting.CatWantEatCdTime; }
  std::int32_t InitGold() const { return gameSetting.InitGold; }

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<GameSettingTools>;
  GameSettingTools() = default;

  // Stays at the defaults until Init has read the table without an error.
  GameSetting gameSetting;
};
