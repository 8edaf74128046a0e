// Resource paths and save-file names the game refers to by name.
#pragma once

#include <string_view>

// Keeps paths and names the code looks up by string in one place, as compile-time constants with
// no object to create. Each is a view of a string literal, so it stays valid for the whole run.
// Resource paths start at the assets root and leave out the file extension: StageData stands for
// "Json/Stage/StageData.json". RunDataValidation passes MainScenePath on as a required template,
// so that constant has to keep naming one.
class Constances {
 public:
  // Tables
  static constexpr std::string_view GameItemTools_GameItemsJsonPath = "Json/GameItems/GameItems";
  static constexpr std::string_view ForbiddenItemsJsonPath = "Json/GameItems/ForbiddenItems";
  static constexpr std::string_view GameSettingTool_GameSettingJsonPath =
      "Json/GameSetting/GameSetting";
  static constexpr std::string_view UserLevelJsonPath = "Json/PlayerData/userlevel";
  static constexpr std::string_view StageData = "Json/Stage/StageData";
  static constexpr std::string_view ChapterDataPath = "Json/Stage/ChapterData";
  // The lower-case file names here must match the files letter for letter, since some platforms
  // tell upper and lower case apart in paths.
  static constexpr std::string_view BaseBlockDataTools_BaseDataJsonPath = "Json/Base/basedata";
  static constexpr std::string_view CarDataTools_cardataJsonPath = "Json/Base/cardata";

  // Save files
  static constexpr std::string_view PlayerStageInfo_PlayerDataPath = "PlayerData";
  // Save names are bare words without a folder, unlike the resource paths around them. Changing
  // one makes the game look for its save under another name.
  static constexpr std::string_view KnapsackCtl_KnapsackPath = "Knapsack";

  // Stage scene objects and sprites
  static constexpr std::string_view ParveloIsland_ParveloSceneBlockPrefabPath =
      "Prefab/Puzzle/ParveloSceneBlock";
  static constexpr std::string_view ParveloIsland_ParveloBlockItemPrefabPath =
      "Prefab/Puzzle/ParveloBlockItem";
  static constexpr std::string_view ParveloIsland_ParveloCarItemPrefabPath =
      "Prefab/Puzzle/ParveloCarItem";
  static constexpr std::string_view ParveloIsland_SelBlockSpritePath = "Texture/UI/BlockBGSel";
  static constexpr std::string_view ParveloIsland_UnSelBlockSpritePath = "Texture/UI/BlockBGUnSel";

  // Panels
  static constexpr std::string_view MainScenePath = "Scene/Main";
  static constexpr std::string_view WindowBase_TipsWindowPrefabPath = "Prefab/UI/Tips/TipsWindow";
  static constexpr std::string_view StageWindowPrefabPath = "Prefab/UI/StageWindow";
  static constexpr std::string_view DailyWindowPrefabPath = "Prefab/UI/DailyWindow";
  static constexpr std::string_view AdsWindowPrefabPath = "Prefab/UI/AdsWindow";
  static constexpr std::string_view StageSlotPrefabPath = "Prefab/UI/StageSlot";
  static constexpr std::string_view TimeRewardWindowPrefabPath = "Prefab/UI/TimeRewardWindow";
  static constexpr std::string_view ReportWindowPrefabPath = "Prefab/UI/ReportWindow";
  static constexpr std::string_view PauseWindowPrefabPath = "Prefab/UI/Stage/PauseWindow";
  static constexpr std::string_view StageLoading = "Prefab/UI/Stage/LoadingWindow";
  static constexpr std::string_view BlockUIItem = "Prefab/UI/Stage/BlockUIItem";
};
