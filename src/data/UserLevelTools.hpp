// The player-level table and the arithmetic that turns total experience into a level.
// The walk goes through the rows in file order: row L (counting from 1) holds the
// experience needed to go from level L to L + 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/TableLoading.hpp"
#include "framework/SingletonBase.hpp"

struct UserLevel {
  std::int32_t id = 0;
  std::int32_t level = 0;
  std::int32_t xp = 0;  // experience needed to leave this level for the next one
  std::string designation;
  std::string designationColor;
  std::int32_t reward = 0;  // gold paid on reaching this level
  float profit = 0;         // timed-reward gold per second at this level

  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("level", level);
    v("xp", xp);
    v("designation", designation);
    v("designationColor", designationColor);
    v("reward", reward);
    v("profit", profit);
  }
};

class UserLevelTools : public net::quillfen::SingletonBase<UserLevelTools>, public TableState {
 public:
  std::vector<UserLevel> userLevels;  // file order

  // All experience arguments are the player's total experience.
  std::int32_t GetCurrentLevel(std::int64_t totalXP) const;
  // The first row whose `level` equals `level`, or null.
  const UserLevel* GetUserLevelItem(std::int32_t level) const;
  // Experience gathered inside the current level; 0 beyond the table.
  std::int32_t GetPlayerCurrentLevelXP(std::int64_t totalXP) const;
  // Experience still missing to the next level; 0 beyond the table.
  std::int64_t GetUpdateRequireXP(std::int64_t totalXP) const;
  // Fraction of the current level done, 0 or more; 0 beyond the table.
  float GetPlayerLevelUpProgress(std::int64_t totalXP) const;
  // baseXP + addXP, held at the ends of the 64-bit range instead of wrapping.
  static std::int64_t AddXP(std::int64_t baseXP, std::int64_t addXP);
  // Whether adding `addXP` to `baseXP` raises the level.
  bool IsPlayerUpdate(std::int64_t baseXP, std::int64_t addXP) const;

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<UserLevelTools>;
  UserLevelTools() = default;

  struct Walk {
    std::size_t index;       // current row; userLevels.size() beyond the table
    std::int64_t remaining;  // experience inside the current row
    bool Beyond(std::size_t rows) const { return index >= rows; }
  };
  Walk WalkLevels(std::int64_t totalXP) const;
};
