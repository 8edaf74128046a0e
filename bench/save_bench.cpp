// Saving: one save of each save file as the game writes it (the text, a
// temporary file flushed to the disk, the rename over the old file and the
// folder flushed), for a player well into the game.
//
// The saves go to a fresh folder under $PARVELO_BENCH_DIR, else under the
// current folder: run it from a folder on the disk the game would use (a
// memory file system makes the flushes free).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "HeadlessPlatform.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "framework/AudioSettings.hpp"
#include "framework/SingletonBase.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"

namespace {

namespace fs = std::filesystem;

struct Game {
  fs::path data;
  std::unique_ptr<engine::Application> app;

  Game() {
    const char* base = std::getenv("PARVELO_BENCH_DIR");
    data = fs::path(base && *base ? base : ".") /
           ("parvelo-save-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(data);
    engine::log::SetStderr(false);
    net::quillfen::SingletonRegistry::ResetAll();
    engine::AppConfig config;
    config.assets = PARVELO_BENCH_ASSETS;
    config.dataDir = data;
    config.seed = 1;
    app = std::make_unique<engine::Application>(std::make_unique<engine::HeadlessPlatform>(),
                                                config);
    // Twenty-four stages won, the guides done, some experience and goods.
    auto& player = PlayerDataCtl::Instance();
    for (std::int32_t stage = 1; stage <= 24; ++stage)
      player.playerData.stageData->Set(stage, 1 + stage % 3);
    for (std::int32_t guide = 1; guide <= 6; ++guide) player.playerData.passGuides->Set(guide, true);
    player.playerData.totalXP = 48250;
    auto& bag = KnapsackCtl::Instance();
    bag.ChangeGold(12850);
    bag.ChangeDiamond(35);
  }
  ~Game() {
    app.reset();
    net::quillfen::SingletonRegistry::ResetAll();
    std::error_code ec;
    fs::remove_all(data, ec);
  }
};

Game& G() {
  static Game g;
  return g;
}

void BM_SavePlayerData(benchmark::State& state) {
  G();
  auto& player = PlayerDataCtl::Instance();
  for (auto _ : state) player.SavePlayerData();
}

void BM_SaveKnapsack(benchmark::State& state) {
  G();
  auto& bag = KnapsackCtl::Instance();
  for (auto _ : state) bag.SaveUserknapsack();
}

void BM_SaveSettings(benchmark::State& state) {
  G();
  auto& settings = net::quillfen::AudioSettings::Instance();
  bool on = true;
  for (auto _ : state) settings.MusicOn(on = !on);  // every switch saves the file
}

}  // namespace

BENCHMARK(BM_SavePlayerData)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveKnapsack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
