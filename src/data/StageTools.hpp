// The stage table: which cars come, which parcels, how many and how fast, the
// forbidden parcels mixed in, the hearts, and what a stage costs and pays.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/TableLoading.hpp"
#include "framework/SingletonBase.hpp"

struct StageItem {
  std::int32_t id = 0;
  std::string name;
  std::string baseIDs;                   // car layout ids, separated by ","
  std::vector<std::int32_t> baseIDArr;   // derived from baseIDs: the stage's cars in order
  std::string blockIDs;                  // parcel shape ids, separated by ","
  std::vector<std::int32_t> blockIDArr;  // derived from blockIDs: the pool of normal parcels
  std::int32_t totalNum = 0;
  std::int32_t minNum = 0;
  float blockSpan = 0;
  float moveTime = 0;
  std::string hazardIds;  // "shape:count" pairs separated by ","; "" for none
  // Derived from hazardIds: shape id -> count, in the order the shapes first appear.
  std::vector<std::pair<std::int32_t, std::int32_t>> hazardIdMap;
  std::int32_t forbiddenID = -1;  // derived: shape of the first pair, -1 without pairs
  std::int32_t playerHP = 0;
  std::int32_t xp = 0;
  std::string coin;                 // gold rewards separated by ","
  std::vector<std::int32_t> coins;  // derived from coin: index = hearts left
  std::int32_t cost = 0;

  // Count of forbidden parcels of `shapeID`, or null when the stage has none of it.
  const std::int32_t* FindHazardCount(std::int32_t shapeID) const;

  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("name", name);
    v("baseIDs", baseIDs);
    v("blockIDs", blockIDs);
    v("totalNum", totalNum);
    v("minNum", minNum);
    v("blockSpan", blockSpan);
    v("moveTime", moveTime);
    v("hazardIds", hazardIds);
    v("playerHP", playerHP);
    v("xp", xp);
    v("coin", coin);
    v("cost", cost);
  }
};

class StageTools : public net::quillfen::SingletonBase<StageTools>, public TableState {
 public:
  std::vector<StageItem> stageItems;  // file order

  // The first row with that id, or null.
  const StageItem* GetStageItem(std::int32_t stageID) const;

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<StageTools>;
  StageTools() = default;
};
