/*
 * Converts total experience into a level and the progress inside it by subtracting the rows' costs
 * one after another. WalkLevels does this for the level, progress and missing-experience queries,
 * which therefore agree on the current row. Nothing is cached, so each query walks the table from
 * its start.
 */
#include "data/UserLevelTools.hpp"

#include <limits>

#include "data/Constances.hpp"

void UserLevelTools::Init() {
  TableSource source(Constances::UserLevelJsonPath);
  userLevels = ReadTableRows<UserLevel>(source, [](UserLevel&, RowContext&) {});
  SetLoadState(source.File(), source.Failed());
}

// With costs 100 and 200, a total of 250 leaves 150 after row 0 and stops at row 1, which is level
// 2. A total equal to the cost passes the row: 100 gives index 1 with 0 remaining.
UserLevelTools::Walk UserLevelTools::WalkLevels(std::int64_t totalXP) const {
  Walk walk{0, totalXP};
  while (walk.index < userLevels.size()) {
    std::int64_t xp = userLevels[walk.index].xp;
    // remaining - xp < 0, written so that it cannot overflow
    if (walk.remaining < xp) break;
    // Subtracting a negative cost adds experience, so the sum is held at the 64-bit maximum
    // instead of overflowing.
    if (xp < 0 && walk.remaining > std::numeric_limits<std::int64_t>::max() + xp)
      walk.remaining = std::numeric_limits<std::int64_t>::max();
    else
      walk.remaining -= xp;
    ++walk.index;
  }
  return walk;
}

// Index 0 is level 1. Past the last row the level is the row count plus one, so an empty table
// gives level 1.
std::int32_t UserLevelTools::GetCurrentLevel(std::int64_t totalXP) const {
  return static_cast<std::int32_t>(WalkLevels(totalXP).index + 1);
}

// Matches the level column, not the row's position as the walk does.
const UserLevel* UserLevelTools::GetUserLevelItem(std::int32_t level) const {
  for (auto& row : userLevels)
    if (row.level == level) return &row;
  return nullptr;
}

std::int32_t UserLevelTools::GetPlayerCurrentLevelXP(std::int64_t totalXP) const {
  auto walk = WalkLevels(totalXP);
  if (walk.Beyond(userLevels.size())) return 0;
  // Below the row's xp, so only a negative total can leave the 32-bit range.
  if (walk.remaining < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(walk.remaining);
}

// In the example of costs 100 and 200, a total of 250 still needs 50.
std::int64_t UserLevelTools::GetUpdateRequireXP(std::int64_t totalXP) const {
  auto walk = WalkLevels(totalXP);
  if (walk.Beyond(userLevels.size())) return 0;
  std::int64_t missing;
  // A hugely negative total would overflow: it misses as much as can be told.
  if (__builtin_sub_overflow(std::int64_t{userLevels[walk.index].xp}, walk.remaining, &missing))
    return std::numeric_limits<std::int64_t>::max();
  return missing;
}

float UserLevelTools::GetPlayerLevelUpProgress(std::int64_t totalXP) const {
  auto walk = WalkLevels(totalXP);
  if (walk.Beyond(userLevels.size())) return 0;
  float progress =
      static_cast<float>(walk.remaining) / static_cast<float>(userLevels[walk.index].xp);
  return progress > 0 ? progress : 0;  // also turns NaN into 0
}

std::int64_t UserLevelTools::AddXP(std::int64_t baseXP, std::int64_t addXP) {
  std::int64_t total;
  // A sum can overflow only when both numbers have the same sign, so the sign of addXP tells which
  // end was passed.
  if (__builtin_add_overflow(baseXP, addXP, &total))
    total = addXP > 0 ? std::numeric_limits<std::int64_t>::max()
                      : std::numeric_limits<std::int64_t>::min();
  return total;
}

bool UserLevelTools::IsPlayerUpdate(std::int64_t baseXP, std::int64_t addXP) const {
  return GetCurrentLevel(AddXP(baseXP, addXP)) > GetCurrentLevel(baseXP);
}
