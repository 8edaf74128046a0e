/*
 * Scores how much two stages overlap and passes the pairs that score high enough to a callback.
 * CompareStages turns each stage's derived id lists into counts, and Shared divides what the
 * counts have in common by what they span. The arrays must already be filled from their text
 * fields, since two empty lists score 1.
 */
#include "data/StageLikeness.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "data/StageTools.hpp"

namespace {

// Shared over either, for two lists counted as multisets; two empty lists are alike.
double Shared(const std::map<std::int32_t, int>& a, const std::map<std::int32_t, int>& b) {
  int both = 0, either = 0;
  std::set<std::int32_t> keys;
  for (auto& [k, n] : a) keys.insert(k);
  for (auto& [k, n] : b) keys.insert(k);
  // Cars 1,1,2 against 1,2,2 give both = 1 + 1 and either = 2 + 2, so 0.5.
  for (auto k : keys) {
    auto ia = a.find(k);
    auto ib = b.find(k);
    int na = ia == a.end() ? 0 : ia->second;
    int nb = ib == b.end() ? 0 : ib->second;
    both += std::min(na, nb);
    either += std::max(na, nb);
  }
  return either == 0 ? 1.0 : static_cast<double>(both) / either;
}

std::map<std::int32_t, int> Counts(const std::vector<std::int32_t>& ids, bool repeats) {
  std::map<std::int32_t, int> counts;
  // Without repeats a shape listed twice still counts once.
  for (auto id : ids) counts[id] = repeats ? counts[id] + 1 : 1;
  return counts;
}

}  // namespace

StageLikeness CompareStages(const StageItem& a, const StageItem& b) {
  StageLikeness out;
  out.pool = Shared(Counts(a.blockIDArr, false), Counts(b.blockIDArr, false));
  out.cars = Shared(Counts(a.baseIDArr, true), Counts(b.baseIDArr, true));
  return out;
}

void FindNearCopies(
    const std::vector<StageItem>& stages,
    const std::function<void(const StageItem&, const StageItem&, const StageLikeness&)>& warn) {
  // Each pair is met once and no stage meets itself; fewer than two stages give no pairs.
  for (std::size_t later = 1; later < stages.size(); ++later)
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      auto likeness = CompareStages(stages[later], stages[earlier]);
      // The average decides: pool 1.0 with cars 0.5 gives 0.75 and no warning.
      if (likeness.Overall() >= kNearCopyLikeness)
        warn(stages[later], stages[earlier], likeness);
    }
}

std::string NearCopyMessage(const StageItem& earlier, const StageLikeness& alike) {
  // Adding 0.5 before the cast rounds to the nearest percent: 2/3 becomes 67%.
  auto percent = [](double share) { return std::to_string(static_cast<int>(share * 100 + 0.5)) + "%"; };
  return "a near-copy of stage " + std::to_string(earlier.id) + ": pool " + percent(alike.pool) +
         " and cars " + percent(alike.cars) + " alike (warned from " +
         percent(kNearCopyLikeness) + ")";
}
