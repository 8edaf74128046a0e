/*
 * Loads the parcel shapes and resolves each row's picture list against the item table, which Init
 * therefore reads through GameItemTools. The lookups scan the rows in file order and return
 * pointers into baseBlockDataItems, so changing that vector can leave them dangling.
 */
#include "data/BaseBlockDataTools.hpp"

#include <algorithm>

#include "data/Constances.hpp"
#include "data/GameItemTools.hpp"
#include "engine/Application.hpp"

void BaseBlockDataTools::Init() {
  const auto& items = GameItemTools::Instance();
  TableSource source(Constances::BaseBlockDataTools_BaseDataJsonPath);
  bool itemsReported = false;
  baseBlockDataItems = ReadTableRows<BaseBlockDataItem>(source, [&](BaseBlockDataItem& row,
                                                                    RowContext& context) {
    CheckGridRectangular(row.BlockDataList, context, "BlockDataList");
    if (!context.RequireText("PicID")) return;
    auto pieces = SplitText(row.PicID, ',');
    // Both lists are sized up front so that index j matches the PicID piece: "5,,7" gives the ids
    // 5, 0, 7. A piece that is not a number also leaves 0 and an empty path.
    row.picIDs.assign(pieces.size(), 0);
    row.picPaths.assign(pieces.size(), std::string());
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      if (pieces[j].empty()) continue;
      auto id = ParseInt32(pieces[j]);
      if (!id) {
        context.Error("PicID", "piece \"" + std::string(pieces[j]) + "\" of \"" + row.PicID +
                                   "\" is not a number");
        continue;
      }
      // The id is stored before the lookup, so it stays even when no item is found and the path
      // remains empty.
      row.picIDs[j] = *id;
      if (const auto* item = items.GetGameItemByID(*id)) {
        row.picPaths[j] = item->prefabPath;
      } else if (items.LoadFailed()) {
        // One finding for the whole table rather than one per picture.
        if (!itemsReported)
          source.Error("", "PicID",
                       "pictures cannot be looked up: " + items.SourceFile() + " failed to load");
        itemsReported = true;
      } else {
        context.Error("PicID", "item " + std::to_string(*id) + " is not in " + items.SourceFile());
      }
    }
  });
  SetLoadState(source.File(), source.Failed());
}

const BaseBlockDataItem* BaseBlockDataTools::GetBaseBlockDataItem(std::int32_t blockID) const {
  for (auto& row : baseBlockDataItems)
    if (row.id == blockID) return &row;
  return nullptr;
}

const BaseBlockDataItem* BaseBlockDataTools::GetRandomBaseBlockDataItem() const {
  if (baseBlockDataItems.empty()) return nullptr;
  // The result is used directly as an index, which relies on Range leaving out its upper bound: 3
  // rows give 0, 1 or 2.
  int index = engine::Rng().Range(0, static_cast<int>(baseBlockDataItems.size()));
  return &baseBlockDataItems[static_cast<std::size_t>(index)];
}

const BaseBlockDataItem* BaseBlockDataTools::GetToolBlockDataItem() const {
  return GetBaseBlockDataItem(ToolBlockID);
}

// Appending only unseen values keeps the order: rows of groups 2, 1, 2 give 2, 1.
std::vector<std::int32_t> BaseBlockDataTools::GetAllGroupIds() const {
  std::vector<std::int32_t> groups;
  for (auto& row : baseBlockDataItems)
    if (std::find(groups.begin(), groups.end(), row.group) == groups.end())
      groups.push_back(row.group);
  return groups;
}
