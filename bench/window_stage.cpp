// The game in its desktop window, on the real clock and paced as a player sees
// it, with the bot playing stages through the window's input path: for the
// peak memory of a windowed game over a whole stage (read it from outside, or
// from the last line printed). Needs a display (a virtual one will do).
//
//   window_stage [A-B] [--software] [--no-raster-cache]
//
// A-B: the stages to play, "1" by default. --software: SDL's own software
// renderer in place of the accelerated one (as on a display without a GPU).
// Rasters of the pictures are kept where the game keeps them (the user's cache
// folder, $XDG_CACHE_HOME), so a run after the first finds them there as a
// player's start does; --no-raster-cache rasterises every picture anew.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "GameStart.hpp"
#include "SdlPlatform.hpp"
#include "app/Autoplay.hpp"
#include "engine/backend/RasterCache.hpp"

int main(int argc, char** argv) {
  std::string range = "1";
  engine::SdlConfig sdl;  // as the game opens its window
  bool rasterCache = true;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--software")
      sdl.software = true;
    else if (std::string(argv[i]) == "--no-raster-cache")
      rasterCache = false;
    else
      range = argv[i];
  }
  if (auto folder = engine::DiskRasterCache::DefaultFolder(); rasterCache && !folder.empty())
    sdl.rasterCacheFolder = folder;
  std::string error;
  auto window = engine::SdlPlatform::Create(sdl, &error);
  if (!window) {
    std::fprintf(stderr, "window_stage: cannot open the window: %s\n", error.c_str());
    return 1;
  }
  std::printf("renderer %s\n", window->RendererName().c_str());
  bench::DataDir data;
  auto app = bench::StartGame(std::move(window), data.path);
  auto stages = app::ParseStageRange(range, &error);  // read from the stage table
  if (!stages) {
    std::fprintf(stderr, "window_stage: %s\n", error.c_str());
    return 2;
  }
  app::Autoplay bot(*app, std::move(*stages), std::cout);
  while (bot.BeforeFrame() && app->Frame()) {
  }
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) std::printf("%s\n", line.c_str());
  return bot.ExitStatus();
}
