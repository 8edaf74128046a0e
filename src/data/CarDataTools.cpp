/*
 * Loads the cars, splits their two group texts into lists of ids and sorts the rows by StarValue,
 * an order the star lookup depends on. GetRandomBlockGroup keeps its position in currenrIndex,
 * which is shared by all cars, so a call for one car moves the position for the next.
 */
#include "data/CarDataTools.hpp"

#include <algorithm>

#include "data/Constances.hpp"
#include "engine/Application.hpp"

namespace {

// Groups split at ";" and ids at ","; empty groups and empty ids are skipped.
std::vector<std::vector<std::int32_t>> ReadGroups(const std::string& text, RowContext& context,
                                                  std::string_view field) {
  std::vector<std::vector<std::int32_t>> groups;
  for (auto groupText : SplitText(text, ';')) {
    if (groupText.empty()) continue;
    std::vector<std::int32_t> group;
    for (auto piece : SplitText(groupText, ',')) {
      if (piece.empty()) continue;
      if (auto id = ParseInt32(piece))
        group.push_back(*id);
      else
        context.Error(field,
                      "piece \"" + std::string(piece) + "\" of \"" + text + "\" is not a number");
    }
    // Only an empty group text is skipped. A group whose pieces were all empty or not numbers is
    // still added, as an empty list.
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace

void CarDataTools::Init() {
  TableSource source(Constances::CarDataTools_cardataJsonPath);
  carDataItems = ReadTableRows<CarDataItem>(source, [](CarDataItem& row, RowContext& context) {
    CheckGridRectangular(row.BlockDataList, context, "BlockDataList");
    if (context.RequireText("GroupBaseID"))
      row.carBlocks = ReadGroups(row.GroupBaseID, context, "GroupBaseID");
    if (context.RequireText("BigBaseNum"))
      row.baseNums = ReadGroups(row.BigBaseNum, context, "BigBaseNum");
  });
  // Rows of equal StarValue keep their file order.
  std::stable_sort(
      carDataItems.begin(), carDataItems.end(),
      [](const CarDataItem& a, const CarDataItem& b) { return a.StarValue < b.StarValue; });
  SetLoadState(source.File(), source.Failed());
}

const CarDataItem* CarDataTools::GetCarDataItem(std::int32_t id) const {
  for (auto& row : carDataItems)
    if (row.id == id) return &row;
  return nullptr;
}

const std::vector<std::int32_t>* CarDataTools::GetRandomBlockGroup(std::int32_t id) {
  const auto* car = GetCarDataItem(id);
  if (!car) return nullptr;
  int groups = static_cast<int>(car->carBlocks.size());
  // Only the first call, at -1, draws at random; later ones step on by one. With 3 groups and a
  // first draw of 1, the calls give 1, 2, 0, 1.
  int index = currenrIndex == -1 ? engine::Rng().Range(0, groups) : currenrIndex + 1;
  if (index < 0) index = 0;
  currenrIndex = index;
  // Wraps past the last group, also when this car has fewer groups than the one asked for before.
  if (index >= groups) index = currenrIndex = 0;
  if (groups == 0) return nullptr;
  return &car->carBlocks[static_cast<std::size_t>(index)];
}

const CarDataItem* CarDataTools::GetCarDataItemByStarNum(std::int32_t starNum) const {
  const CarDataItem* reached = nullptr;
  // Rows ascend by StarValue, so the loop can stop at the first one above starNum. With values 0,
  // 5, 5, 10 a starNum of 7 gives the second 5; below the lowest value the result is null.
  for (auto& row : carDataItems) {
    if (row.StarValue > starNum) break;
    reached = &row;
  }
  return reached;
}
