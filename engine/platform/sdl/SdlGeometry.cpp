#include "SdlGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace engine::sdl {

PixelRect GameArea(int windowW, int windowH) {
  windowW = std::max(windowW, 1);
  windowH = std::max(windowH, 1);
  // Wider than 9:16 means w * 16 > h * 9.
  if (static_cast<long long>(windowW) * kAspectH <= static_cast<long long>(windowH) * kAspectW)
    return {0, 0, windowW, windowH};
  int w = std::max(1, static_cast<int>(static_cast<long long>(windowH) * kAspectW / kAspectH));
  return {(windowW - w) / 2, 0, w, windowH};
}

Vec2 WindowToGame(Vec2 window, const PixelRect& area) {
  return {window.x - static_cast<float>(area.x),
          static_cast<float>(area.h) - (window.y - static_cast<float>(area.y))};
}

Vec2 GameToWindow(Vec2 game, const PixelRect& area) {
  return {game.x + static_cast<float>(area.x),
          static_cast<float>(area.y) + static_cast<float>(area.h) - game.y};
}

int RasterStep(float pixels) {
  constexpr int kMax = 4096;
  if (!(pixels > 0)) return 32;  // also NaN
  if (pixels >= kMax) return kMax;
  int px = static_cast<int>(std::ceil(pixels));
  int step = px <= 1024 ? 32 : 128;
  return std::min(kMax, std::max(32, (px + step - 1) / step * step));
}

RasterSize VectorRasterSize(int spriteW, int spriteH, float drawnW, float drawnH) {
  spriteW = std::max(spriteW, 1);
  spriteH = std::max(spriteH, 1);
  if (!(drawnW > 0)) drawnW = static_cast<float>(spriteW);
  if (!(drawnH > 0)) drawnH = static_cast<float>(spriteH);
  double aspect = static_cast<double>(spriteW) / spriteH;
  // Cover the drawn size on both axes, then step the longer side.
  double w = std::max<double>(drawnW, drawnH * aspect);
  if (spriteW >= spriteH) {
    int rw = RasterStep(static_cast<float>(w));
    return {rw, std::max(1, static_cast<int>(std::lround(rw / aspect)))};
  }
  int rh = RasterStep(static_cast<float>(w / aspect));
  return {std::max(1, static_cast<int>(std::lround(rh * aspect))), rh};
}

RasterSize SettledRasterSize(int spriteW, int spriteH, float drawnW, float drawnH) {
  if (!(drawnW >= 1 && drawnH >= 1 && drawnW <= 4096 && drawnH <= 4096))
    return VectorRasterSize(spriteW, spriteH, drawnW, drawnH);
  const int w = static_cast<int>(std::lround(drawnW)), h = static_cast<int>(std::lround(drawnH));
  // A picture is rasterised at the largest scale that fits w x h, keeping its
  // aspect, rounded up to whole pixels.
  const double sw = std::max(spriteW, 1), sh = std::max(spriteH, 1);
  const double scale = std::min(w / sw, h / sh);
  const int rw = static_cast<int>(std::ceil(sw * scale - 1e-6)),
            rh = static_cast<int>(std::ceil(sh * scale - 1e-6));
  if (CopiedUnscaled(rw, rh, drawnW, drawnH)) return {w, h};
  return VectorRasterSize(spriteW, spriteH, drawnW, drawnH);
}

bool CopiedUnscaled(int w, int h, float drawnW, float drawnH) {
  return std::fabs(static_cast<float>(w) - drawnW) <= 1.0f &&
         std::fabs(static_cast<float>(h) - drawnH) <= 1.0f;
}

}  // namespace engine::sdl
