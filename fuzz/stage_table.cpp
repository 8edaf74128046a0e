// The stage table (Json/Stage/StageData).
#include "TableFuzz.hpp"
#include "data/Constances.hpp"
#include "data/StageTools.hpp"

// Checks that stage rows can be found by id and that their forbidden-parcel fields agree with each
// other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzTable<StageTools>(Constances::StageData, data, size, [](StageTools& t) {
    fuzz::ExpectNoRowsIfFailed(t.LoadFailed(), t.stageItems, "StageTools");
    for (auto& row : t.stageItems) {
      const StageItem* found = t.GetStageItem(row.id);
      // Compares ids, not addresses, so a repeated id may answer with another row.
      if (!found || found->id != row.id) fuzz::Fail("GetStageItem misses a row of the table");
      // Without hazardIds, forbiddenID has to be -1 and hazardIdMap empty.
      if (row.hazardIds.empty() && (row.forbiddenID != -1 || !row.hazardIdMap.empty()))
        fuzz::Fail("an empty hazardIds left forbidden parcels behind");
      for (auto& [shape, count] : row.hazardIdMap) {
        const std::int32_t* c = row.FindHazardCount(shape);
        if (!c || *c != count) fuzz::Fail("FindHazardCount disagrees with hazardIdMap");
      }
    }
    (void)t.GetStageItem(-1);
  });
}
