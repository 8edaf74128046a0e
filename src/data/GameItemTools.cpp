/*
 * Loads the item rows, then finds them by linear scan; the path lookup builds on the row lookup
 * and turns a missing row into an empty string.
 */
#include "data/GameItemTools.hpp"

#include "data/Constances.hpp"
#include "data/DebugTools.hpp"

void GameItemTools::Init() {
  TableSource source(Constances::GameItemTools_GameItemsJsonPath);
  gameItems = ReadTableRows<GameItem>(source, [](GameItem&, RowContext&) {});
  SetLoadState(source.File(), source.Failed());
}

const GameItem* GameItemTools::GetGameItemByID(std::int32_t id) const {
  for (auto& row : gameItems)
    if (row.id == id) return &row;
  return nullptr;
}

// A row whose prefabPath is empty also gives "", but without the log call; use GetGameItemByID to
// tell the two apart.
std::string GameItemTools::GetPrefabPathByID(std::int32_t gameItemID) const {
  if (const auto* item = GetGameItemByID(gameItemID)) return item->prefabPath;
  DebugTools::Instance().LogError("不存在对应的GameItem" + std::to_string(gameItemID));
  return "";
}
