// The floor under the desktop backend's frame cost: plain SDL started, a
// window and a renderer of the kind the game uses, N frames cleared and
// presented with nothing drawn. Compare sdl_frame_bench with these figures.
//
//   floor_program [frames] [--window] [--vsync] [--software] [--copy]
//
// --copy also copies one full-window texture each frame (the least a game
// that draws a picture does).
// Without --window it runs offscreen (no display needed) on the software
// renderer, as the game does offscreen. --software keeps a window on the
// software renderer too.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

int main(int argc, char** argv) {
  int frames = 600;
  bool window = false, vsync = false, software = false, copy = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--window") == 0)
      window = true;
    else if (std::strcmp(argv[i], "--vsync") == 0)
      vsync = true;
    else if (std::strcmp(argv[i], "--software") == 0)
      software = true;
    else if (std::strcmp(argv[i], "--copy") == 0)
      copy = true;
    else
      frames = std::max(1, std::atoi(argv[i]));
  }
  using clock = std::chrono::steady_clock;
  auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };

  auto start = clock::now();
  if (!window) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  }
  if (!window || software) {
    // The window's pixels stay in memory, not in a GL texture behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "floor_program: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* w = SDL_CreateWindow("Parvelo floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   540, 960, SDL_WINDOW_RESIZABLE);
  if (!w) {
    std::fprintf(stderr, "floor_program: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* r = nullptr;
  if (window && !software)
    r = SDL_CreateRenderer(w, -1,
                           SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    std::fprintf(stderr, "floor_program: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r, &info);
  SDL_SetRenderDrawColor(r, 30, 33, 41, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  SDL_Texture* picture = nullptr;
  if (copy) {
    picture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 540, 960);
    if (picture) {
      std::vector<Uint32> pixels(540 * 960, 0xff405060u);
      SDL_UpdateTexture(picture, nullptr, pixels.data(), 540 * 4);
      SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    }
  }
  auto ready = clock::now();
  // As the game does for the benchmark: the moment the first frame was shown.
  if (const char* mark = std::getenv("PARVELO_FIRST_FRAME_MARK"); mark && *mark) {
    timespec t{}, cpu{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    if (std::FILE* f = std::fopen(mark, "w")) {
      std::fprintf(f, "%.6f %.6f\n",
                   static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9,
                   static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9);
      std::fclose(f);
    }
  }
  std::clock_t cpu0 = std::clock();

  for (int i = 0; i < frames; ++i) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_RenderClear(r);
    if (picture) SDL_RenderCopy(r, picture, nullptr, nullptr);
    SDL_RenderPresent(r);
  }
  auto done = clock::now();
  double cpuUs = static_cast<double>(std::clock() - cpu0) * 1e6 / CLOCKS_PER_SEC / frames;
  std::printf("driver %s, renderer %s\n", SDL_GetCurrentVideoDriver(), info.name);
  std::printf("start-up (init, window, renderer, first frame): %.2f ms\n", ms(ready - start));
  std::printf("%s: %.1f us per frame (%.1f us CPU) over %d frames\n",
              picture ? "clear + copy + present" : "clear + present",
              ms(done - ready) * 1000.0 / frames, cpuUs, frames);
  if (picture) SDL_DestroyTexture(picture);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}
