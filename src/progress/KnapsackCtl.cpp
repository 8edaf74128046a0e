/*
 * Keeps the bag as one list in memory, read from the save store when the singleton is set up and
 * written back whole after a change. Lookups walk the list from the front. Every change of a count
 * after loading goes through ChangeItemNum, which makes all its checks before it touches the list,
 * so a refusal needs no undoing.
 */
#include "progress/KnapsackCtl.hpp"

#include <string>

#include "data/Constances.hpp"
#include "data/GameItemTools.hpp"
#include "engine/Log.hpp"
#include "progress/PlayerDataTools.hpp"

void KnapsackCtl::Init() {
  if (auto loaded = LoadUserknapsack()) {
    knapsackItems = std::move(*loaded);
    // Play never leaves a count below 0; one in the file was changed by hand or
    // by a fault. The entry is kept at 0 and the rest of the bag as it is, and saved so.
    bool mended = false;
    for (std::size_t i = 0; i < knapsackItems.size(); ++i) {
      KnapsackItem& item = knapsackItems[i];
      if (item.num >= 0) continue;
      engine::log::Error(
          PlayerDataTools::Instance().FullPath(Constances::KnapsackCtl_KnapsackPath) + ": [" +
          std::to_string(i) + "].num: item " + std::to_string(item.id) + " has the count " +
          std::to_string(item.num) + ", below 0; it counts as 0");
      item.num = 0;
      mended = true;
    }
    // One save covers however many entries were mended; a bag without negative counts is not
    // rewritten.
    if (mended) SaveUserknapsack();
    return;
  }
  // Reached when the file is missing, empty or wholly unreadable: the player starts with an empty
  // bag.
  knapsackItems.clear();
  SaveUserknapsack();
}

std::optional<std::vector<KnapsackItem>> KnapsackCtl::LoadUserknapsack() {
  return PlayerDataTools::Instance().LoadPlayerData<std::vector<KnapsackItem>>(
      Constances::KnapsackCtl_KnapsackPath);
}

void KnapsackCtl::SaveUserknapsack() {
  PlayerDataTools::Instance().SavePlayerData(knapsackItems, Constances::KnapsackCtl_KnapsackPath);
}

std::int64_t KnapsackCtl::GetItemNum(std::int32_t itemID) const {
  // The first match counts, as in ChangeItemNum, so both work on the same entry even if a loaded
  // file lists an id twice.
  for (const auto& item : knapsackItems)
    if (item.id == itemID) return item.num;
  return 0;
}

bool KnapsackCtl::ChangeItemNum(std::int32_t itemID, std::int64_t changeNum) {
  KnapsackItem* entry = nullptr;
  for (auto& item : knapsackItems)
    if (item.id == itemID) {
      entry = &item;
      break;
    }
  if (!entry) {
    if (changeNum < 1) return false;
    const GameItem* row = GameItemTools::Instance().GetGameItemByID(itemID);
    if (!row) {
      engine::log::Error("KnapsackCtl: item " + std::to_string(itemID) +
                         " has no row in the item table; nothing was added");
      return false;
    }
    knapsackItems.push_back(KnapsackItem{itemID, row->name, changeNum, row->desc});
  } else {
    std::int64_t sum = 0;
    // The sum is tested before it is stored. Holding 30, a change of -50 gives -20 and is refused;
    // -30 gives 0, and the entry stays in the list with that count.
    if (__builtin_add_overflow(entry->num, changeNum, &sum) || sum < 0) return false;
    entry->num = sum;
  }
  SaveUserknapsack();
  return true;
}
