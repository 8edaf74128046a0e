// The inventory: how many of each item the player holds, and the only way counts
// change. Gold is item 50002, diamonds 50003. Every successful change is saved at once.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/SingletonBase.hpp"
#include "progress/KnapsackItem.hpp"

class KnapsackCtl : public net::quillfen::SingletonBase<KnapsackCtl> {
 public:
  static constexpr std::int32_t GoldID = 50002;
  static constexpr std::int32_t DiamondID = 50003;

  // In the order the items were first added; at most one entry per item.
  std::vector<KnapsackItem> knapsackItems;

  std::optional<std::vector<KnapsackItem>> LoadUserknapsack();
  void SaveUserknapsack();

  // The count held; 0 for an item without an entry.
  std::int64_t GetItemNum(std::int32_t itemID) const;
  // Adds `changeNum` (which may be negative). Refused, leaving memory and file as they
  // were, when the sum would be negative, when an item not held gets a change of 0 or
  // less, or when a new item has no row in the item table.
  bool ChangeItemNum(std::int32_t itemID, std::int64_t changeNum);

  bool ChangeGold(std::int64_t num) { return ChangeItemNum(GoldID, num); }
  std::int64_t GetGold() const { return GetItemNum(GoldID); }
  bool ChangeDiamond(std::int64_t num) { return ChangeItemNum(DiamondID, num); }
  std::int64_t GetDiamond() const { return GetItemNum(DiamondID); }

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<KnapsackCtl>;
  KnapsackCtl() = default;
};
