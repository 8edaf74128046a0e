// The car layout table (Json/Base/cardata).
#include <limits>

#include "TableFuzz.hpp"
#include "data/CarDataTools.hpp"
#include "data/Constances.hpp"

// Checks a loaded car table for StarValue order and for lookups that agree with the rows, then
// probes ids and star values at the int32 limits, where the calls merely have to return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzTable<CarDataTools>(
      Constances::CarDataTools_cardataJsonPath, data, size, [](CarDataTools& t) {
        fuzz::ExpectNoRowsIfFailed(t.LoadFailed(), t.carDataItems, "CarDataTools");
        // Starts at 1 so that a table of zero or one row compares nothing; equal StarValues pass.
        for (std::size_t i = 1; i < t.carDataItems.size(); ++i)
          if (t.carDataItems[i - 1].StarValue > t.carDataItems[i].StarValue)
            fuzz::Fail("the car rows are not sorted by StarValue");
        for (auto& row : t.carDataItems) {
          // Ids may repeat in a broken table: lookups answer with the first row of the id.
          const auto* found = t.GetCarDataItem(row.id);
          if (!found) fuzz::Fail("GetCarDataItem misses a row");
          for (int k = 0; k < 3; ++k) {
            const auto* group = t.GetRandomBlockGroup(row.id);
            // Compared with found, not row: when an id repeats, the two can be different rows.
            if (group && found->carBlocks.empty()) fuzz::Fail("a group of a car without groups");
          }
          (void)t.GetCarDataItemByStarNum(row.StarValue);
        }
        (void)t.GetRandomBlockGroup(std::numeric_limits<std::int32_t>::min());
        (void)t.GetCarDataItemByStarNum(std::numeric_limits<std::int32_t>::max());
        (void)t.GetCarDataItemByStarNum(std::numeric_limits<std::int32_t>::min());
      });
}
