/*
 * Reads the settings object into a temporary record and publishes it whole or not at all, then
 * records the outcome for TableState.
 */
#include "data/GameSettingTools.hpp"

#include "data/Constances.hpp"

void GameSettingTools::Init() {
  TableSource source(Constances::GameSettingTool_GameSettingJsonPath);
  if (source.HasJson()) {
    if (!source.Json().is_object()) {
      source.Error("", "", "expected a JSON object holding the settings");
    } else {
      std::vector<engine::json::Issue> issues;
      // Starts from the defaults, so fields read before an issue turned up never reach
      // gameSetting.
      GameSetting read;
      engine::json::Reader reader(source.Json(), "", &issues);
      read.Fields(reader);
      for (auto& issue : issues) source.Error("", issue.where, issue.what);
      // Must follow the loop that reports issues: one bad field marks the source as failed, and
      // every setting then keeps its default.
      if (!source.Failed()) gameSetting = read;
    }
  }
  SetLoadState(source.File(), source.Failed());
}
