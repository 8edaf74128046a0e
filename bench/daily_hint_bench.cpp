// The bot's answers that a frame waits for: one hint (the packing solver placing a
// pentomino on the widest bed with two parcels waiting behind it), one proof run of a
// daily candidate on the stage model (the map runs one a frame), and the proof of a
// whole day as `--daily` makes it.
#include <benchmark/benchmark.h>

#include "GameStart.hpp"
#include "HeadlessPlatform.hpp"
#include "app/PackingSolver.hpp"
#include "app/StageModel.hpp"
#include "data/BaseBlockDataTools.hpp"
#include "data/CarDataTools.hpp"
#include "data/StageTools.hpp"
#include "progress/DailyDelivery.hpp"

namespace {

struct Tables {
  bench::DataDir data;
  std::unique_ptr<engine::Application> app =
      bench::StartGame(std::make_unique<engine::HeadlessPlatform>(), data.path);
};

CellGrid Shape(std::int32_t id) {
  return BaseBlockDataTools::Instance().GetBaseBlockDataItem(id)->BlockDataList;
}

void BM_HintOnTheWidestBed(benchmark::State& state) {
  Tables tables;
  // Stage 30's pool of pentominoes on the box lorry (7 x 11), a third of it loaded.
  CellGrid bed = CarDataTools::Instance().GetCarDataItem(1)->BlockDataList;
  for (std::size_t r = 0; r < bed.size(); ++r)
    for (std::size_t c = 0; c < 4; ++c) bed[r][c] = 2;
  std::vector<CellGrid> pool;
  for (auto id : StageTools::Instance().GetStageItem(30)->blockIDArr) pool.push_back(Shape(id));
  const std::vector<CellGrid> behind{Shape(23), Shape(18)};
  for (auto _ : state) benchmark::DoNotOptimize(app::BestPackingSpot(bed, Shape(24), pool, behind));
}
BENCHMARK(BM_HintOnTheWidestBed)->Unit(benchmark::kMicrosecond);

void BM_DailyProofRun(benchmark::State& state) {
  Tables tables;
  auto stage = DailyDelivery::MakeStage(LocalDay{2027, 2, 10}, 1);
  std::uint64_t seed = 0;
  for (auto _ : state) benchmark::DoNotOptimize(app::PlayStageModel(*stage, ++seed % 5 + 1));
}
BENCHMARK(BM_DailyProofRun)->Unit(benchmark::kMillisecond);

void BM_DailyProofOfADay(benchmark::State& state) {
  Tables tables;
  DailyDelivery::Instance().SetProver([](const StageItem& stage, std::uint64_t seed) {
    return app::PlayStageModel(stage, seed).win;
  });
  LocalDay day{2027, 1, 1};
  for (auto _ : state) {
    benchmark::DoNotOptimize(DailyDelivery::Instance().Prove(day));
    day = day.Next();
  }
}
BENCHMARK(BM_DailyProofOfADay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
