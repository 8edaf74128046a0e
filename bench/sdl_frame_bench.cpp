// Frame cost of the desktop backend, offscreen on the software renderer:
// an empty frame (clear, copy to the window, present), and a frame of 200
// sprite quads with a heads-up display's worth of text. Run floor_program for
// the cost of plain SDL on the same kind of renderer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SdlPlatform.hpp"
#include "engine/Resources.hpp"

namespace {

namespace fs = std::filesystem;

// Fixture shared by the benchmarks below. The constructor writes four small SVG files to a
// temporary folder, loads them as sprites through the store, then opens the offscreen window. The
// window can end up null, so each benchmark tests it before its loop.
struct Bench {
  fs::path dir;
  std::unique_ptr<engine::ResourceStore> store;
  std::vector<std::shared_ptr<engine::Sprite>> sprites;
  std::unique_ptr<engine::SdlPlatform> window;
  double openMs = 0;

  Bench() {
    dir = fs::temp_directory_path() / ("parvelo-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const char* shapes[] = {
        R"(<rect x="2" y="2" width="60" height="60" rx="12" fill="#e8743b" stroke="#7a3b16" stroke-width="4"/>)",
        R"(<circle cx="32" cy="32" r="28" fill="#2a6fdb" stroke="#123" stroke-width="4"/>)",
        R"(<path d="M4 60 L32 4 L60 60 Z" fill="#3bb273"/>)",
        R"(<rect x="2" y="18" width="60" height="28" rx="8" fill="#f2c14e"/><rect x="10" y="26" width="44" height="12" fill="#fff"/>)",
    };
    store = std::make_unique<engine::ResourceStore>(dir);
    for (int i = 0; i < 4; ++i) {
      // The temporary stream closes at the end of this statement, so the file is complete on disk
      // before Load reads it.
      std::ofstream(dir / ("s" + std::to_string(i) + ".svg"))
          << R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
          << shapes[i] << "</svg>";
      sprites.push_back(store->Load<engine::Sprite>("s" + std::to_string(i)));
    }
    engine::SdlConfig config;
    config.offscreen = true;
    config.pace = false;
    config.audio = false;
    // The clock starts after the sprites are loaded, so openMs covers the window and renderer
    // alone.
    auto t0 = std::chrono::steady_clock::now();
    std::string error;
    window = engine::SdlPlatform::Create(config, &error);
    openMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!window)
      std::fprintf(stderr, "sdl_frame_bench: %s\n", error.c_str());
    else
      std::fprintf(stderr, "window and renderer (%s) opened in %.2f ms\n",
                   window->RendererName().c_str(), openMs);
  }
  ~Bench() {
    // The window and its renderer go first, while the sprites and the store still exist. The error
    // code keeps a failed removal from throwing out of the destructor.
    window.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Built on the first call and kept until the program exits, so one window serves the whole run.
// The benchmarks first call this ahead of their timed loops, which keeps the set-up out of the
// figures.
Bench& B() {
  static Bench b;
  return b;
}

void DrawSprites(engine::Renderer& r, int count) {
  auto& b = B();
  // The fixed seed restarts the sequence on each call, so every frame draws the same quads and
  // iterations stay comparable.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(0, 500), y(0, 920), size(36, 90);
  for (int i = 0; i < count; ++i) {
    engine::SpriteDraw d;
    // Cycles through the four sprites, so neighbouring quads use different images: quad 5 takes
    // sprite 1.
    d.sprite = b.sprites[static_cast<std::size_t>(i) % b.sprites.size()].get();
    float px = x(rng), py = y(rng), s = size(rng);
    // The corners run around the square: px 10, py 20 and s 40 give (10,20), (10,60), (50,60),
    // (50,20).
    d.corners[0] = {px, py};
    d.corners[1] = {px, py + s};
    d.corners[2] = {px + s, py + s};
    d.corners[3] = {px + s, py};
    // Every fifth quad is translucent, 40 of the 200.
    if (i % 5 == 0) d.tint = {1, 1, 1, 0.6f};
    r.DrawSprite(d);
  }
}

// Twelve labels in six font sizes, mixing Chinese and Latin text.
void DrawHud(engine::Renderer& r) {
  struct Label {
    const char* text;
    float x, y, w, h, size;
  } labels[] = {
      {"第 12 关", 20, 900, 200, 50, 36},   {"城市快递", 20, 860, 200, 40, 28},
      {"3", 380, 900, 40, 50, 36},          {"12 / 20", 420, 900, 100, 50, 32},
      {"车辆 2", 380, 860, 140, 40, 28},    {"暂停", 460, 20, 60, 40, 28},
      {"下一辆", 200, 20, 140, 50, 32},     {"金币 1,250", 20, 20, 160, 40, 28},
      {"禁止: 电池", 20, 820, 300, 36, 24}, {"装载 9", 380, 820, 140, 36, 24},
      {"Combo x3", 200, 480, 140, 60, 40},  {"加油！", 200, 400, 140, 60, 44},
  };
  for (auto& l : labels) {
    engine::TextDraw t;
    t.text = l.text;
    t.style.size = l.size;
    t.style.color = engine::Color::White();
    t.box = {l.x, l.y, l.w, l.h};
    r.DrawText(t);
  }
}

// One whole frame, from clearing to Present. It needs an open window. The labels are submitted
// after the sprites, so they come later in the drawing order.
void Frame(int sprites, bool hud) {
  auto& w = *B().window;
  auto& r = w.GetRenderer();
  r.BeginFrame({0.12f, 0.13f, 0.16f, 1});
  if (sprites > 0) DrawSprites(r, sprites);
  if (hud) DrawHud(r);
  r.EndFrame();
  w.Present();
}

void BM_EmptyFrame(benchmark::State& state) {
  if (!B().window) return state.SkipWithError("no window");
  for (auto _ : state) Frame(0, false);
  state.SetLabel(B().window->RendererName());
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_HudTextFrame(benchmark::State& state) {
  if (!B().window) return state.SkipWithError("no window");
  for (auto _ : state) Frame(0, true);
}
BENCHMARK(BM_HudTextFrame)->Unit(benchmark::kMicrosecond);

void BM_SpritesAndHudFrame(benchmark::State& state) {
  if (!B().window) return state.SkipWithError("no window");
  // range(0) is the quad count given by Arg, here 200.
  for (auto _ : state) Frame(static_cast<int>(state.range(0)), true);
  state.counters["quads"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SpritesAndHudFrame)->Arg(200)->Unit(benchmark::kMicrosecond);

// Text measured every frame by layouts (wrapped, Chinese).
void BM_MeasureText(benchmark::State& state) {
  // Measuring runs outside BeginFrame and EndFrame, so no drawing or presenting enters this
  // figure.
  if (!B().window) return state.SkipWithError("no window");
  auto& r = B().window->GetRenderer();
  engine::TextStyle st;
  st.size = 30;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        r.MeasureText("今天的包裹已经装满了两辆车，再来一辆就赢了！", st, 400));
}
BENCHMARK(BM_MeasureText);

}  // namespace

BENCHMARK_MAIN();
