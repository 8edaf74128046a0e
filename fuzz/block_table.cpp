// The parcel shape table (Json/Base/basedata); its pictures are looked up in the
// shipped item table.
#include "TableFuzz.hpp"
#include "data/BaseBlockDataTools.hpp"
#include "data/Constances.hpp"

// Rows that loaded must be found again by their id, and picIDs and picPaths must run in parallel.
// The random, tool and group queries have their results discarded: they are there to bring out
// crashes, failed assertions and the like on odd tables.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzTable<BaseBlockDataTools>(
      Constances::BaseBlockDataTools_BaseDataJsonPath, data, size, [](BaseBlockDataTools& t) {
        fuzz::ExpectNoRowsIfFailed(t.LoadFailed(), t.baseBlockDataItems, "BaseBlockDataTools");
        for (auto& row : t.baseBlockDataItems) {
          if (!t.GetBaseBlockDataItem(row.id)) fuzz::Fail("GetBaseBlockDataItem misses a row");
          if (row.picIDs.size() != row.picPaths.size())
            fuzz::Fail("picIDs and picPaths differ in length");
        }
        for (int i = 0; i < 4; ++i) (void)t.GetRandomBaseBlockDataItem();
        (void)t.GetToolBlockDataItem();
        (void)t.GetAllGroupIds();
      });
}
