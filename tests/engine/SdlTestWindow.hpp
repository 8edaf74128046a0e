// An offscreen window of the desktop backend for tests: no display needed,
// software drawing for pixels that repeat from run to run.
#pragma once

#if PARVELO_HAVE_SDL

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "SdlPlatform.hpp"

namespace sdl_testing {

inline engine::SdlConfig OffscreenConfig(int width, int height) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  engine::SdlConfig c;
  c.width = width;
  c.height = height;
  c.offscreen = true;
  c.pace = false;
  c.audio = false;
  c.font = engine::kSystemCjkFont;  // not PARVELO_FONT: pictures are compared with a reference
  return c;
}

inline std::unique_ptr<engine::SdlPlatform> OpenWindow(const engine::SdlConfig& config) {
  std::string error;
  auto p = engine::SdlPlatform::Create(config, &error);
  EXPECT_TRUE(p) << "cannot open an offscreen window: " << error;
  return p;
}

}  // namespace sdl_testing

#endif
