// CPU time of the game's frames through the desktop backend, offscreen on the
// software renderer, with no frame cap: the main menu standing still, the same
// menu with every frame drawn in full, and a busy stage (the bot playing
// stage 24 with the belt running and a parcel held under the finger).
// floor_program gives the cost of plain SDL on the same kind of renderer.
//
//   frame_cost [frames]
//
// Frames advance the game by 1/60 s each, as on a 60 Hz display. Prints one
// "name value" line per figure.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "GameStart.hpp"
#include "SdlPlatform.hpp"
#include "app/Autoplay.hpp"
#include "stage/GameCtl.hpp"
#include "ui/StageUI.hpp"

namespace {

double CpuMs() {
  timespec t{};
#ifdef __EMSCRIPTEN__
  clock_gettime(CLOCK_MONOTONIC, &t);  // in the page (bench/web): one thread, the wall clock
#else
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
#endif
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The desktop window with a steady 60 Hz game clock: a frame's game time does
// not depend on how fast the machine drew it.
class SteadyWindow final : public engine::Platform {
 public:
  explicit SteadyWindow(std::unique_ptr<engine::SdlPlatform> w) : w_(std::move(w)) {}
  void PollEvents(std::vector<engine::PlatformEvent>& out) override { w_->PollEvents(out); }
  double FrameSeconds() override { return 1.0 / 60.0; }
  engine::ScreenSize Screen() const override { return w_->Screen(); }
  void Present() override { w_->Present(); }
  bool IsHeadless() const override { return false; }
  engine::Renderer& GetRenderer() override { return w_->GetRenderer(); }
  engine::AudioDevice& GetAudio() override { return w_->GetAudio(); }
  void SetBusy(bool busy) override { w_->SetBusy(busy); }
  engine::UtcTime UtcNow() const override { return w_->UtcNow(); }
  std::chrono::minutes LocalOffset() const override { return w_->LocalOffset(); }
  engine::SteadyTime SteadyNow() const override { return w_->SteadyNow(); }
  engine::SdlRenderer& Sdl() { return w_->Sdl(); }

 private:
  std::unique_ptr<engine::SdlPlatform> w_;
};

struct Samples {
  std::vector<double> ms;
  double Mean() const {
    return ms.empty() ? 0
                      : std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
  }
  double Median() {
    if (ms.empty()) return 0;
    auto mid = ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2);
    std::nth_element(ms.begin(), mid, ms.end());
    return *mid;
  }
};

int IconsOnBelt() {
  auto* hud = StageUI::Instance();
  if (!hud) return 0;
  int n = 0;
  for (auto& icon : hud->uiItems)
    if (icon.Get()) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(60, std::atoi(argv[1])) : 300;
  engine::SdlConfig sdl;
  sdl.offscreen = true;
  sdl.pace = false;
  sdl.audio = false;
  std::string error;
  auto window = engine::SdlPlatform::Create(sdl, &error);
  if (!window) {
    std::fprintf(stderr, "frame_cost: %s\n", error.c_str());
    return 1;
  }
  auto owned = std::make_unique<SteadyWindow>(std::move(window));
  SteadyWindow& platform = *owned;
  bench::DataDir data;
  auto app = bench::StartGame(std::move(owned), data.path);
  engine::SdlRenderer& renderer = platform.Sdl();
  std::printf("renderer %s\n", renderer.FontReady() ? "software, font ready" : "software, no font");

  // The main menu, once its opening has settled.
  for (int i = 0; i < 120; ++i) app->Frame();
  auto menu = [&](bool drawEveryFrame) {
    Samples s;
    std::size_t drawnBefore = renderer.FramesRasterised();
    for (int i = 0; i < frames; ++i) {
      if (drawEveryFrame) renderer.ForceRedraw();
      double t0 = CpuMs();
      app->Frame();
      s.ms.push_back(CpuMs() - t0);
    }
    return std::make_pair(s, renderer.FramesRasterised() - drawnBefore);
  };
  auto [still, stillDrawn] = menu(false);
  auto [drawn, drawnDrawn] = menu(true);
  std::printf("menu_frame_ms %.4f\n", still.Mean());
  std::printf("menu_frames_drawn %zu of %d\n", stillDrawn, frames);
  std::printf("menu_drawn_frame_ms %.4f\n", drawn.Mean());
  (void)drawnDrawn;

  // A busy stage: the bot plays stage 24 until the car holds a few parcels.
  std::ostringstream lines;
  app::Autoplay bot(*app, {24}, lines);
  auto busy = [&] {
    auto* game = GameCtl::Instance();
    return game && game->usedBlockNum >= 6;
  };
  int guard = 0;
  while (!busy() && bot.BeforeFrame() && app->Frame() && ++guard < 60 * 600) {
  }
  if (!busy()) {
    std::fprintf(stderr, "frame_cost: the bot never got stage 24 busy\n");
    return 1;
  }
  Samples held, all;
  double icons = 0, heldDrawing = 0;
  const std::size_t sizesSet = renderer.Stats().fontSizesSet;
  for (int i = 0; i < frames * 6 && static_cast<int>(held.ms.size()) < frames; ++i) {
    auto* game = GameCtl::Instance();
    if (!game || game->currentStep == ParveloGameStpe::Win ||
        game->currentStep == ParveloGameStpe::Lose)
      break;
    double t0 = CpuMs(), d0 = renderer.DrawingCpuMs();
    if (!bot.BeforeFrame() || !app->Frame()) break;
    double ms = CpuMs() - t0;
    all.ms.push_back(ms);
    if (GameCtl::Instance() && GameCtl::Instance()->currentSelBlock) {
      held.ms.push_back(ms);
      heldDrawing += renderer.DrawingCpuMs() - d0;
      icons += IconsOnBelt();
    }
  }
  if (held.ms.empty()) {
    std::fprintf(stderr, "frame_cost: the bot held no parcel\n");
    return 1;
  }
  std::printf("busy_frame_ms %.4f\n", held.Mean());
  std::printf("busy_frame_median_ms %.4f\n", held.Median());
  // What is left once SDL's drawing is taken out: the game, the engine, the bot
  // and the list of what to draw.
  std::printf("busy_frame_work_ms %.4f\n",
              held.Mean() - heldDrawing / static_cast<double>(held.ms.size()));
  std::printf("busy_frames %zu\n", held.ms.size());
  std::printf("busy_icons_on_belt %.1f\n", icons / static_cast<double>(held.ms.size()));
  std::printf("stage_frame_ms %.4f\n", all.Mean());
  std::printf("draw_calls %zu\n", renderer.DrawCallsLastFrame());
  // An open face set to another size drops its glyphs: how often the busy frames did that.
  std::printf("busy_font_sizes_set %zu\n", renderer.Stats().fontSizesSet - sizesSet);
  return 0;
}
