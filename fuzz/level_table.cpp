// The player level table (Json/PlayerData/userlevel) and the level walk over it.
#include <limits>

#include "TableFuzz.hpp"
#include "data/Constances.hpp"
#include "data/UserLevelTools.hpp"

// Asks a loaded level table about ordinary, negative and extreme XP totals; the level must be at
// least 1 and the progress a number not below 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzTable<UserLevelTools>(
      Constances::UserLevelJsonPath, data, size, [](UserLevelTools& t) {
        constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
        constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
        // The limits are here for the arithmetic: kMax and the 100 passed to IsPlayerUpdate below
        // have no sum that fits int64.
        for (std::int64_t total :
             {std::int64_t{0}, std::int64_t{1}, std::int64_t{99}, std::int64_t{100},
              std::int64_t{12345}, std::int64_t{-1}, kMax, kMin}) {
          if (t.GetCurrentLevel(total) < 1) fuzz::Fail("a level below 1");
          (void)t.GetPlayerCurrentLevelXP(total);
          (void)t.GetUpdateRequireXP(total);
          float progress = t.GetPlayerLevelUpProgress(total);
          // Written as a negation because NaN fails every ordered comparison: progress < 0 would
          // let it through.
          if (!(progress >= 0)) fuzz::Fail("a negative or NaN level progress");
          (void)t.IsPlayerUpdate(total, 100);
          (void)t.IsPlayerUpdate(total, kMax);
          (void)t.IsPlayerUpdate(total, kMin);
        }
        for (std::int32_t level = 0; level < 5; ++level) (void)t.GetUserLevelItem(level);
      });
}
