// How alike two stages are, and which pairs the data check calls near-copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/StageLikeness.hpp"
#include "data/StageTools.hpp"

namespace {

// Compares pairs of small stages that are given nothing but an id, a car list and a parcel pool.
// Each row of the table holds the shares expected from CompareStages and whether FindNearCopies
// reports the pair. The last test checks the wording of the message.
StageItem Stage(std::int32_t id, std::vector<std::int32_t> cars, std::vector<std::int32_t> pool) {
  StageItem s;
  s.id = id;
  s.baseIDArr = std::move(cars);
  s.blockIDArr = std::move(pool);
  return s;
}

struct Case {
  const char* what;
  std::vector<std::int32_t> carsA, poolA, carsB, poolB;
  double pool, cars;
  bool nearCopy;
};

class Likeness : public ::testing::TestWithParam<Case> {};

TEST_P(Likeness, SharesOfPoolAndCars) {
  const Case& c = GetParam();
  auto a = Stage(1, c.carsA, c.poolA), b = Stage(2, c.carsB, c.poolB);
  auto alike = CompareStages(a, b);
  EXPECT_DOUBLE_EQ(alike.pool, c.pool);
  EXPECT_DOUBLE_EQ(alike.cars, c.cars);
  auto back = CompareStages(b, a);
  EXPECT_DOUBLE_EQ(back.Overall(), alike.Overall()) << "the same both ways";
  std::vector<StageItem> both = {a, b};
  int found = 0;
  // Stage 2 must be handed over as the later one, and the pair only once.
  FindNearCopies(both, [&](const StageItem& later, const StageItem& earlier, const StageLikeness&) {
    EXPECT_EQ(later.id, 2);
    EXPECT_EQ(earlier.id, 1);
    ++found;
  });
  EXPECT_EQ(found, c.nearCopy ? 1 : 0);
}

// Pools count as sets, cars with their repeats. Swapping one of four shapes leaves 3 shared of 5
// different ones, so 3/5; cars 19, 20, 19 against 19, 20 share 2 of 3, so 2/3. Equal pools with no
// car in common are not a near-copy.
INSTANTIATE_TEST_SUITE_P(
    Pairs, Likeness,
    ::testing::Values(
        Case{"the same cars in another order, the same pool", {7, 16, 12}, {8, 17, 29},
             {12, 7, 16}, {29, 8, 17}, 1.0, 1.0, true},
        Case{"a shape listed twice counts once", {3}, {1, 1, 2}, {3}, {1, 2}, 1.0, 1.0, true},
        Case{"a car that comes twice counts twice", {19, 20, 19}, {1, 2}, {19, 20}, {3, 4},
             0.0, 2.0 / 3, false},
        Case{"one shape swapped of four, the same cars", {2, 5}, {1, 2, 3, 4}, {2, 5},
             {1, 2, 3, 5}, 3.0 / 5, 1.0, true},
        Case{"the same pool, other cars", {1}, {1, 2, 3, 4}, {6}, {1, 2, 3, 4}, 1.0, 0.0, false},
        Case{"nothing shared", {1}, {1}, {2}, {2}, 0.0, 0.0, false}));

TEST(NearCopy, TheMessageNamesTheEarlierStageAndBothShares) {
  auto earlier = Stage(46, {7, 16}, {8, 17});
  EXPECT_EQ(NearCopyMessage(earlier, StageLikeness{1.0, 0.75}),
            "a near-copy of stage 46: pool 100% and cars 75% alike (warned from 80%)");
}

}  // namespace
