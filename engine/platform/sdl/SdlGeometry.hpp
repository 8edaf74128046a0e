// Window geometry and raster sizes of the desktop backend, as plain functions
// (no window needed, so they are easy to test).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/Math.hpp"

namespace engine::sdl {

// A rectangle of window pixels, origin top-left, y down.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  constexpr bool operator==(const PixelRect&) const = default;
};

// The game is portrait 9:16.
inline constexpr int kAspectW = 9;
inline constexpr int kAspectH = 16;

// The part of a window of windowW x windowH pixels the game draws into: the
// whole window when it is 9:16 or taller (a tall phone), otherwise a centred
// 9:16 column with bars left and right.
PixelRect GameArea(int windowW, int windowH);

// A window pixel position (origin top-left, y down) as a game-area position
// (origin bottom-left, y up). Points in the bars fall outside 0..size.
Vec2 WindowToGame(Vec2 window, const PixelRect& area);
// The inverse, for drawing.
Vec2 GameToWindow(Vec2 game, const PixelRect& area);

// Size at which a vector picture of nominal size spriteW x spriteH is
// rasterised when drawn drawnW x drawnH pixels on screen: the longer side is
// rounded up to a step (32 px up to 1024, 128 px above, at most 4096) so that
// a picture drawn at slowly changing sizes reuses a few rasters; the other
// side keeps the picture's aspect.
struct RasterSize {
  int w = 0, h = 0;
  // The picture is stretched to w x h, which its own aspect does not fill.
  bool stretched = false;
  constexpr bool operator==(const RasterSize&) const = default;
};
int RasterStep(float pixels);
RasterSize VectorRasterSize(int spriteW, int spriteH, float drawnW, float drawnH);
// The size for a picture that is not being resized from frame to frame: the
// drawn size itself, so that it is copied without scaling, when the picture's own
// aspect fills it to within a pixel; when it does not, the drawn size too, the
// picture stretched there, if it covers at least kStretchedArea pixels (a panel);
// otherwise VectorRasterSize.
constexpr double kStretchedArea = 32768;
RasterSize SettledRasterSize(int spriteW, int spriteH, float drawnW, float drawnH);
// The SVG text `svg` with its root made w x h and the picture stretched to fill
// it (its view box drawn without keeping its aspect); nothing when the root
// element or its view box cannot be told.
std::optional<std::string> StretchedSvg(std::string_view svg, int w, int h);
// Whether a raster of w x h pixels drawn drawnW x drawnH is copied unscaled
// (the quad is then snapped to whole pixels of the raster's size).
bool CopiedUnscaled(int w, int h, float drawnW, float drawnH);

}  // namespace engine::sdl
