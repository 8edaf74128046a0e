// How alike two stages are, so that no stage is a near-copy of another: the share of
// parcel shapes their pools have in common and the share of cars they have in common
// (counted with repeats, in any order), each from 0 (nothing shared) to 1 (the same).
#pragma once

#include <functional>
#include <string>
#include <vector>

struct StageItem;

struct StageLikeness {
  double pool = 0;  // shapes in both pools over shapes in either
  double cars = 0;  // cars in both lists over cars in either, repeats counted
  double Overall() const { return (pool + cars) / 2; }
};

// Two stages whose overall likeness reaches this are near-copies: the data check warns.
inline constexpr double kNearCopyLikeness = 0.8;

StageLikeness CompareStages(const StageItem& a, const StageItem& b);

// Calls `warn(later, earlier, likeness)` for every pair of stages, in table order, that
// are near-copies.
void FindNearCopies(
    const std::vector<StageItem>& stages,
    const std::function<void(const StageItem&, const StageItem&, const StageLikeness&)>& warn);

// The data check's words for a near-copy of `earlier`: "a near-copy of stage 12: pool 100%
// and cars 75% alike (warned from 80%)".
std::string NearCopyMessage(const StageItem& earlier, const StageLikeness& alike);
