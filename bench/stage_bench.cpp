// Stage play at full speed: the autoplay bot playing stages 1 to 24 headless
// (game seconds simulated per wall second), the whole bot run of stages 1 to 30 as
// `parvelo --headless --autoplay 1-30 --seed 1` makes it (start-up and saves
// included), and the frame cost of a busy stage
// drawn through the desktop backend offscreen (the bot playing stage 24, with
// icons on the belt and parcels on the car).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "GameStart.hpp"
#include "HeadlessPlatform.hpp"
#include "app/Autoplay.hpp"
#include "app/CommandLine.hpp"
#include "app/Game.hpp"
#include "data/DataValidator.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Ui.hpp"
#include "framework/IOTools.hpp"
#include "framework/SingletonBase.hpp"
#include "stage/GameCtl.hpp"
#ifdef PARVELO_HAVE_SDL
#include "SdlPlatform.hpp"
#endif

namespace {

using bench::DataDir;
using bench::StartGame;

void BM_AutoplayStages1To24(benchmark::State& state) {
  double gameSeconds = 0, wallSeconds = 0;
  int won = 0, played = 0;
  for (auto _ : state) {
    DataDir data;
    auto headless = std::make_unique<engine::HeadlessPlatform>();
    headless->Recorder().SetRecording(false);  // a simulation only, as the bot runs
    auto app = StartGame(std::move(headless), data.path);
    net::quillfen::BackgroundSaves saves;  // as the game saves
    std::vector<std::int32_t> stages;
    for (std::int32_t id = 1; id <= 24; ++id) stages.push_back(id);
    std::ostringstream lines;
    app::Autoplay bot(*app, stages, lines);
    auto t0 = std::chrono::steady_clock::now();
    while (bot.BeforeFrame() && app->Frame()) {
    }
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    gameSeconds += app->Time().time;
    for (auto& r : bot.Results()) {
      won += r.win ? 1 : 0;
      played += 1;
    }
  }
  state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
  state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
  state.counters["won_of_24"] = static_cast<double>(won) / static_cast<double>(state.iterations());
  (void)played;
}
BENCHMARK(BM_AutoplayStages1To24)->Unit(benchmark::kSecond)->Iterations(1);

// Game seconds in the bot's result lines ("seconds":N per stage).
double GameSecondsIn(const std::string& lines) {
  double total = 0;
  const std::string key = "\"seconds\":";
  for (std::size_t at = lines.find(key); at != std::string::npos; at = lines.find(key, at + 1))
    total += std::strtod(lines.c_str() + at + key.size(), nullptr);
  return total;
}

void BM_BotRunStages1To30(benchmark::State& state) {
  double gameSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    DataDir data;
    net::quillfen::SingletonRegistry::ResetAll();
    app::Options options;
    options.headless = true;
    options.autoplay = true;
    options.autoplayStages = "1-30";
    options.seed = 1;
    options.dataDir = data.path;
    options.assets = PARVELO_BENCH_ASSETS;
    std::ostringstream out, err;
    auto t0 = std::chrono::steady_clock::now();
    app::RunGame(options, out, err);
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    gameSeconds += GameSecondsIn(out.str());
  }
  state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
  state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BotRunStages1To30)->Unit(benchmark::kSecond)->Iterations(3);

#ifdef PARVELO_HAVE_SDL
void BM_BusyStageFrameSdl(benchmark::State& state) {
  DataDir data;
  engine::SdlConfig sdl;
  sdl.offscreen = true;
  sdl.pace = false;
  sdl.audio = false;
  std::string error;
  auto platform = engine::SdlPlatform::Create(sdl, &error);
  if (!platform) return state.SkipWithError(error.c_str());
  auto app = StartGame(std::move(platform), data.path);
  std::ostringstream lines;
  app::Autoplay bot(*app, {24}, lines);
  // Play on until the stage is busy: a few parcels on the car and icons on the belt.
  auto busy = [&] {
    auto* game = GameCtl::Instance();
    return game && game->usedBlockNum >= 6;
  };
  while (!busy() && bot.BeforeFrame() && app->Frame()) {
  }
  for (auto _ : state) {
    bot.BeforeFrame();
    app->Frame();
  }
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BusyStageFrameSdl)->Unit(benchmark::kMillisecond)->Iterations(600);
#endif

}  // namespace

BENCHMARK_MAIN();
