/*
 * Loads the stage rows and turns their text columns into lists: base and block ids, coins, and
 * hazard counts by shape. Lookups then scan the results in order.
 */
#include "data/StageTools.hpp"

#include "data/Constances.hpp"

namespace {

// Parses "shape:count" pieces, skipping bad ones with an error and keeping the rest. For example,
// "3:2,5:1,3:4" gives (3,4), (5,1) and forbiddenID 3.
void ReadHazards(StageItem& row, RowContext& context) {
  row.hazardIdMap.clear();
  row.forbiddenID = -1;
  if (row.hazardIds.empty()) return;
  auto pieces = SplitText(row.hazardIds, ',');
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    auto parts = SplitText(pieces[j], ':');
    std::string shown = "piece \"" + std::string(pieces[j]) + "\" of \"" + row.hazardIds + "\"";
    if (parts.size() < 2) {
      context.Error("hazardIds", shown + " has no \":\" between shape and count");
      continue;
    }
    auto shape = ParseInt32(parts[0]);
    auto count = ParseInt32(parts[1]);
    if (!shape || !count) {
      context.Error("hazardIds",
                    shown + ": " + (shape ? "count" : "shape id") + " is not a number");
      continue;
    }
    if (parts.size() > 2)
      context.Warning("hazardIds", shown + ": the parts after the count are ignored");
    bool found = false;
    for (auto& [key, value] : row.hazardIdMap) {
      if (key == *shape) {
        value = *count;  // a repeated shape keeps its place and takes the later count
        found = true;
        break;
      }
    }
    if (!found) row.hazardIdMap.emplace_back(*shape, *count);
    // Only the first piece can set this. If it is malformed, as in "x:1,5:2", the map still gets
    // (5,2) but forbiddenID stays -1.
    if (j == 0) row.forbiddenID = *shape;
  }
}

}  // namespace

// Null means the shape is not listed, which differs from a pointer to a count of 0. The pointer
// refers into hazardIdMap.
const std::int32_t* StageItem::FindHazardCount(std::int32_t shapeID) const {
  for (auto& [key, value] : hazardIdMap)
    if (key == shapeID) return &value;
  return nullptr;
}

void StageTools::Init() {
  TableSource source(Constances::StageData);
  stageItems = ReadTableRows<StageItem>(source, [](StageItem& row, RowContext& context) {
    // All four checks run before any parsing, so one missing text does not keep the others from
    // being checked; each column is parsed only if its own check passed.
    bool baseIDs = context.RequireText("baseIDs");
    bool blockIDs = context.RequireText("blockIDs");
    bool hazardIds = context.RequireText("hazardIds");
    bool coin = context.RequireText("coin");
    if (baseIDs) row.baseIDArr = ParseIdListTolerant(row.baseIDs, context, "baseIDs");
    if (blockIDs) row.blockIDArr = ParseIdListTolerant(row.blockIDs, context, "blockIDs");
    if (hazardIds) ReadHazards(row, context);
    if (coin) row.coins = ParseNumberListStrict(row.coin, context, "coin");
  });
  SetLoadState(source.File(), source.Failed());
}

const StageItem* StageTools::GetStageItem(std::int32_t stageID) const {
  for (auto& row : stageItems)
    if (row.id == stageID) return &row;
  return nullptr;
}
