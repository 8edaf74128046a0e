// The resume file of a stage in play (Datas/Resume.json): what the frame that changed
// the stage pays to take its state and make the text (on the desktop the disk is waited
// for on the saves' own thread), and one whole write as the saves make it (the text, a
// temporary file flushed to the disk, the rename, the folder flushed). The stage is one
// the bot has played for 40 s: loaded cars and parcels on the belt. The file's size is
// the counter "bytes".
//
// The data folder is made under $PARVELO_BENCH_DIR, else under the current folder: run
// it from a folder on the disk the game would use (a memory file system makes the
// flushes free).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>

#include "GameStart.hpp"
#include "HeadlessPlatform.hpp"
#include "app/Autoplay.hpp"
#include "engine/Json.hpp"
#include "progress/PlayerDataTools.hpp"
#include "stage/GameCtl.hpp"
#include "stage/StageResume.hpp"

namespace {

namespace fs = std::filesystem;

struct Played {
  fs::path data;
  std::unique_ptr<engine::Application> app;
  std::ostringstream lines;
  std::unique_ptr<app::Autoplay> bot;

  Played() {
    const char* base = std::getenv("PARVELO_BENCH_DIR");
    data = fs::path(base && *base ? base : ".") /
           ("parvelo-resume-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(data);
    auto platform = std::make_unique<engine::HeadlessPlatform>();
    platform->Recorder().SetRecording(false);
    app = bench::StartGame(std::move(platform), data);
    bot = std::make_unique<app::Autoplay>(*app, std::vector<std::int32_t>{12}, lines, 0.0);
    const double until = 40;
    while (app->Time().time < until && bot->BeforeFrame()) app->Frame();
  }
  ~Played() {
    bot.reset();
    app.reset();
    net::quillfen::SingletonRegistry::ResetAll();
    std::error_code ec;
    fs::remove_all(data, ec);
  }
};

Played& P() {
  static Played p;
  return p;
}

void BM_ResumeCapture(benchmark::State& state) {
  P();
  const GameCtl& game = *GameCtl::Instance();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = engine::json::ToJson(StageResume::Capture(game));
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ResumeWrite(benchmark::State& state) {
  P();
  const GameCtl& game = *GameCtl::Instance();
  auto& tools = PlayerDataTools::Instance();
  for (auto _ : state) tools.SavePlayerData(StageResume::Capture(game), StageResume::kFileName);
}

}  // namespace

BENCHMARK(BM_ResumeCapture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResumeWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
