// The settings record (Json/GameSetting/GameSetting).
#include "TableFuzz.hpp"
#include "data/Constances.hpp"
#include "data/GameSettingTools.hpp"

// After a failed load the starting gold must read 0 and debug mode false; a table that loaded may
// hold whatever values it likes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzTable<GameSettingTools>(
      Constances::GameSettingTool_GameSettingJsonPath, data, size, [](GameSettingTools& t) {
        if (t.LoadFailed() && (t.InitGold() != 0 || t.IsDebugMode()))
          fuzz::Fail("a failed settings table kept values");
      });
}
