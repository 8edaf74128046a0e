// The kill test's reading of the bot's stage lines: what a round's lines promise the
// files hold. An unsaved line promises nothing until a saved line follows it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "StageLines.hpp"

namespace {

using killtest::Promise;
using killtest::StageLine;
using Stars = std::map<std::int32_t, std::int32_t>;

// The saved flag comes last here but second in StageLine. Experience and gold are totals after the
// stage, not what it paid.
StageLine Win(std::int32_t stage, std::int32_t hearts, std::int64_t xp, std::int64_t gold,
              bool saved) {
  return StageLine{stage, saved, true, hearts, xp, gold};
}

TEST(StageLines, OnlySavedLinesPromise) {
  struct Case {
    std::string name;
    std::vector<StageLine> lines;
    // Hearts that are sure, and hearts that only an unsaved line gave.
    Stars stars, maybeStars;
    // A maybeXp of -1 means no unsaved line is open.
    std::int64_t xp, maybeXp, gold;
    // Gold has no "maybe" value: after an unsaved line it keeps the last saved amount and is
    // marked unknown.
    bool goldUnknown;
    std::int64_t lastLineGold;
  };
  // Before the round the files held stage 1 won with 2 hearts, 10 experience, 100 gold.
  const std::vector<Case> cases = {
      {"a saved line promises", {Win(2, 3, 25, 140, true)}, {{1, 2}, {2, 3}}, {}, 25, -1, 140,
       false, 140},
      {"an unsaved line alone does not",
       {Win(2, 3, 25, 140, false)},
       {{1, 2}},
       {{2, 3}},
       10,
       25,
       100,
       true,
       -1},
      {"an unsaved line followed by a saved one does",
       {Win(2, 3, 25, 140, false), Win(3, 1, 40, 150, true)},
       {{1, 2}, {2, 3}, {3, 1}},
       {},
       40,
       -1,
       150,
       false,
       150},
      {"a saved line then an unsaved one keeps the saved one",
       {Win(2, 3, 25, 140, true), Win(1, 3, 30, 160, false)},
       {{1, 2}, {2, 3}},
       {{1, 3}},
       25,
       30,
       140,
       true,
       -1},
      {"a lost stage that was saved promises its experience and gold only",
       {StageLine{2, true, false, 0, 12, 90}},
       {{1, 2}},
       {},
       12,
       -1,
       90,
       false,
       90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Promise p;
    p.stars = {{1, 2}};
    p.xp = 10;
    p.gold = 100;
    // Order matters: in the third case stage 2 waits in maybeStars until the saved line for stage
    // 3 moves it to stars.
    for (const auto& line : c.lines) killtest::Take(p, line);
    EXPECT_EQ(p.stars, c.stars);
    EXPECT_EQ(p.maybeStars, c.maybeStars);
    EXPECT_EQ(p.xp, c.xp);
    EXPECT_EQ(p.maybeXp, c.maybeXp);
    EXPECT_EQ(p.gold, c.gold);
    EXPECT_EQ(p.goldUnknown, c.goldUnknown);
    EXPECT_EQ(p.lastLineGold, c.lastLineGold);
    // Has no column of its own: -1 whenever lastLineGold is, as in the fourth case although 25
    // stays promised, otherwise the promised experience.
    EXPECT_EQ(p.lastLineXp, c.lastLineGold < 0 ? -1 : c.xp);
  }
}

}  // namespace
