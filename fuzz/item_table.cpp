// The item table (Json/GameItems/GameItems); the parcel shapes look their pictures
// up in it, so the shipped shape table is loaded against it too.
#include "TableFuzz.hpp"
#include "data/BaseBlockDataTools.hpp"
#include "data/Constances.hpp"
#include "data/GameItemTools.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzTable<GameItemTools>(
      Constances::GameItemTools_GameItemsJsonPath, data, size, [](GameItemTools& t) {
        for (std::int32_t id : {50002, 50003, 0, -1}) {
          const GameItem* item = t.GetGameItemByID(id);
          std::string path = t.GetPrefabPathByID(id);
          if (item ? path != item->prefabPath : !path.empty())
            fuzz::Fail("GetPrefabPathByID disagrees with GetGameItemByID");
        }
        (void)BaseBlockDataTools::Instance();
      });
}
