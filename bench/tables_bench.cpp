// Loading the game tables: every table from the shipped assets, cold (files read
// and parsed) and through the whole data check; the start's data check, whole and in
// its two parts; and the main scene's template, read and parsed cold, and built into
// live nodes as the game starts it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "HeadlessPlatform.hpp"
#include "app/Game.hpp"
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
#include "engine/Resources.hpp"
#include "engine/Ui.hpp"
#include "framework/SingletonBase.hpp"

namespace {

std::unique_ptr<engine::Application> FreshApp() {
  net::quillfen::SingletonRegistry::ResetAll();
  engine::AppConfig config;
  config.assets = PARVELO_BENCH_ASSETS;
  return std::make_unique<engine::Application>(std::make_unique<engine::HeadlessPlatform>(),
                                               config);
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

// The start's data check, as a start runs it before its first frame: the tables and the
// templates the game cannot run without.
void BM_StartCheck(benchmark::State& state) {
  engine::log::SetStderr(false);
  const std::vector<std::string> required = app::RequiredTemplates();
  for (auto _ : state) {
    state.PauseTiming();
    auto app = FreshApp();
    app::RegisterComponents();
    state.ResumeTiming();
    benchmark::DoNotOptimize(DataValidator::Validate(false, required));
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartCheck)->Unit(benchmark::kMillisecond);

// assets/Scene/Main.prefab.json read from the disk and parsed.
void BM_LoadSceneTemplate(benchmark::State& state) {
  engine::log::SetStderr(false);
  engine::ResourceStore store(PARVELO_BENCH_ASSETS);
  for (auto _ : state) {
    store.ClearCache();
    auto scene = store.Load<engine::Template>("Scene/Main");
    if (!scene) return state.SkipWithError("no Scene/Main template");
    benchmark::DoNotOptimize(scene.get());
  }
}
BENCHMARK(BM_LoadSceneTemplate)->Unit(benchmark::kMillisecond);

// The main scene built from its parsed template, as at start-up (components
// woken, the tables they read already loaded).
void BM_InstantiateMainScene(benchmark::State& state) {
  engine::log::SetStderr(false);
  for (auto _ : state) {
    state.PauseTiming();
    auto app = FreshApp();
    app::RegisterComponents();
    engine::InstallUi(*app);
    DataValidator::Validate();
    auto scene = app->Resources().Load<engine::Template>("Scene/Main");
    state.ResumeTiming();
    if (!scene || !app->Resources().Instantiate(*scene))
      return state.SkipWithError("Scene/Main cannot be built");
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InstantiateMainScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
