// The car layout table: each car's grid of load cells and its parcel shape groups,
// sorted by star value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TableLoading.hpp"
#include "framework/SingletonBase.hpp"

struct CarDataItem {
  std::int32_t id = 0;
  CellGrid BlockDataList;   // the load cells; 1 marks a cell
  std::string GroupBaseID;  // groups separated by ";", shape ids in a group by ","
  std::vector<std::vector<std::int32_t>> carBlocks;  // derived from GroupBaseID
  std::string BigBaseNum;                            // same format as GroupBaseID
  std::vector<std::vector<std::int32_t>> baseNums;   // derived from BigBaseNum
  std::int32_t StarValue = 0;
  std::int32_t tableBG = 0;

  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("BlockDataList", BlockDataList);
    v("GroupBaseID", GroupBaseID);
    v("BigBaseNum", BigBaseNum);
    v("StarValue", StarValue);
    v("tableBG", tableBG);
  }
};

class CarDataTools : public net::quillfen::SingletonBase<CarDataTools>, public TableState {
 public:
  std::vector<CarDataItem> carDataItems;  // sorted by ascending StarValue
  std::int32_t currenrIndex = -1;         // cursor of GetRandomBlockGroup, shared by all cars

  // The first row with that id, or null.
  const CarDataItem* GetCarDataItem(std::int32_t id) const;
  // One of the car's shape groups: a random one first, then the following ones in
  // order, wrapping around. Null for a missing car or a car without groups.
  const std::vector<std::int32_t>* GetRandomBlockGroup(std::int32_t id);
  // The row of the highest star step reached: the last row whose StarValue is not
  // above `starNum`. Null when even the first row is above it.
  const CarDataItem* GetCarDataItemByStarNum(std::int32_t starNum) const;

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<CarDataTools>;
  CarDataTools() = default;
};
