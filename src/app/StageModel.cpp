#include "app/StageModel.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/PackingSolver.hpp"
#include "data/BaseBlockDataTools.hpp"
#include "data/CarDataTools.hpp"
#include "progress/DailyDelivery.hpp"

namespace app {

namespace {

// The bot's habits, as Autoplay plays them.
constexpr double kLookAhead = 3.0;     // a parcel is taken with this many seconds left
constexpr double kSafetyMargin = 0.8;  // nor with fewer than this
constexpr double kSwapSeconds = 3.0;   // from the next-car press until the new car takes parcels

struct Parcel {
  bool forbidden = false;
  const CellGrid* shape = nullptr;
  double spawn = 0;
};

bool FitsAnywhere(const CellGrid& bed, const CellGrid& shape) {
  return BestPackingSpot(bed, shape, {}, {}).has_value();
}

void Cover(CellGrid& bed, const CellGrid& shape, PackingSpot at) {
  for (std::size_t i = 0; i < shape.size(); ++i)
    for (std::size_t j = 0; j < shape[i].size(); ++j)
      if (shape[i][j] == 1)
        bed[static_cast<std::size_t>(at.row) + i][static_cast<std::size_t>(at.col) + j] = 2;
}

}  // namespace

ModelResult PlayStageModel(const StageItem& stage, std::uint64_t seed) {
  ModelResult result;
  std::vector<const CellGrid*> cars;
  for (auto id : stage.baseIDArr) {
    const CarDataItem* car = CarDataTools::Instance().GetCarDataItem(id);
    if (!car) return result;
    cars.push_back(&car->BlockDataList);
  }
  std::vector<CellGrid> pool;
  for (auto id : stage.blockIDArr) {
    const BaseBlockDataItem* shape = BaseBlockDataTools::Instance().GetBaseBlockDataItem(id);
    if (!shape) return result;
    pool.push_back(shape->BlockDataList);
  }
  if (cars.empty() || pool.empty() || stage.totalNum <= 0) return result;

  // The parcels in order: one forbidden parcel somewhere in each stretch of `step`
  // parcels, as the stage controller schedules them, the others drawn from the pool.
  DailyRandom draw(seed);
  std::int32_t forbidden = 0;
  for (auto& [shape, count] : stage.hazardIdMap) forbidden += count;
  std::int32_t step = forbidden > 0 ? stage.totalNum / forbidden : 0;
  std::vector<Parcel> parcels(static_cast<std::size_t>(stage.totalNum));
  for (std::int32_t k = 0; k < forbidden && step > 0; ++k) {
    auto at = static_cast<std::size_t>(
        k * step + static_cast<std::int32_t>(draw.Below(static_cast<std::uint64_t>(step))));
    if (at < parcels.size()) parcels[at].forbidden = true;
  }
  for (std::size_t n = 0; n < parcels.size(); ++n) {
    parcels[n].spawn = static_cast<double>(n) * stage.blockSpan;
    if (!parcels[n].forbidden) parcels[n].shape = &pool[draw.Below(pool.size())];
  }

  std::size_t car = 0;
  CellGrid bed = *cars[0];
  double carReady = 0;
  std::int32_t normals = stage.totalNum - forbidden;
  std::int32_t spare = normals - stage.minNum;  // normal parcels that may pass
  result.cars = 1;
  auto sendCar = [&](double now) {
    if (car + 1 >= cars.size()) return false;
    bed = *cars[++car];
    carReady = now + kSwapSeconds;
    result.cars += 1;
    return true;
  };
  for (std::size_t n = 0; n < parcels.size(); ++n) {
    const Parcel& parcel = parcels[n];
    if (parcel.forbidden) continue;
    const double leaves = parcel.spawn + stage.moveTime;
    double take = std::max(parcel.spawn, leaves - kLookAhead);
    bool placed = false;
    for (int attempt = 0; attempt < 2 && !placed; ++attempt) {
      take = std::max(take, carReady);
      if (take > leaves - kSafetyMargin) break;
      // The parcels the bot sees behind this one when it takes it.
      std::vector<CellGrid> behind;
      for (std::size_t m = n + 1; m < parcels.size() && parcels[m].spawn <= take; ++m)
        if (!parcels[m].forbidden) behind.push_back(*parcels[m].shape);
      if (auto spot = BestPackingSpot(bed, *parcel.shape, pool, behind)) {
        Cover(bed, *parcel.shape, *spot);
        placed = true;
        break;
      }
      // It does not fit: send the car when fewer than half of the stage's shapes
      // still fit or no parcel may pass any more; otherwise let this one pass.
      auto fitting = std::count_if(pool.begin(), pool.end(),
                                   [&](const CellGrid& s) { return FitsAnywhere(bed, s); });
      if (2 * static_cast<std::size_t>(fitting) >= pool.size() && spare > 0) break;
      if (!sendCar(take)) break;
    }
    if (placed) {
      if (++result.loaded >= stage.minNum) {
        result.win = true;
        return result;
      }
      bool anyFits = std::any_of(pool.begin(), pool.end(),
                                 [&](const CellGrid& s) { return FitsAnywhere(bed, s); });
      if (!anyFits) sendCar(take);
    } else if (--spare < 0) {
      return result;
    }
  }
  return result;
}

}  // namespace app
