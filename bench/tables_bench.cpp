// Loading the game tables: every table from the shipped assets, cold (files read
// and parsed) and through the whole data check.
#include <benchmark/benchmark.h>

#include <memory>

#include "HeadlessPlatform.hpp"
#include "data/BaseBlockDataTools.hpp"
#include "data/CarDataTools.hpp"
#include "data/ChapterTools.hpp"
#include "data/DataValidator.hpp"
#include "data/ForbiddenTools.hpp"
#include "data/GameItemTools.hpp"
#include "data/GameSettingTools.hpp"
#include "data/StageTools.hpp"
#include "data/UserLevelTools.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "framework/SingletonBase.hpp"

namespace {

std::unique_ptr<engine::Application> FreshApp() {
  net::quillfen::SingletonRegistry::ResetAll();
  engine::AppConfig config;
  config.assets = PARVELO_BENCH_ASSETS;
  return std::make_unique<engine::Application>(std::make_unique<engine::HeadlessPlatform>(), config);
}

void LoadAllTables() {
  benchmark::DoNotOptimize(&GameSettingTools::Instance());
  benchmark::DoNotOptimize(&GameItemTools::Instance());
  benchmark::DoNotOptimize(&ForbiddenTools::Instance());
  benchmark::DoNotOptimize(&BaseBlockDataTools::Instance());
  benchmark::DoNotOptimize(&CarDataTools::Instance());
  benchmark::DoNotOptimize(&StageTools::Instance());
  benchmark::DoNotOptimize(&ChapterTools::Instance());
  benchmark::DoNotOptimize(&UserLevelTools::Instance());
}

void BM_LoadAllTables(benchmark::State& state) {
  engine::log::SetStderr(false);
  for (auto _ : state) {
    state.PauseTiming();
    auto app = FreshApp();
    state.ResumeTiming();
    LoadAllTables();
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAllTables)->Unit(benchmark::kMillisecond);

void BM_ValidateAllData(benchmark::State& state) {
  engine::log::SetStderr(false);
  for (auto _ : state) {
    state.PauseTiming();
    auto app = FreshApp();
    state.ResumeTiming();
    benchmark::DoNotOptimize(DataValidator::Validate());
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ValidateAllData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
