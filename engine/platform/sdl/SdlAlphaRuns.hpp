// Where a large picture is clear, opaque or neither, for copying it in runs.
//
// SDL's software renderer blends a picture that has any transparency pixel by
// pixel over its whole rectangle. Blending a fully opaque pixel gives the
// picture's own pixel and blending a fully clear one leaves what is under it,
// so a picture copied unscaled gives the same bytes when its clear parts are
// left out, its opaque parts copied without blending and only the rest
// blended, at a fraction of the cost. Plain functions (no SDL), easy to test.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "SdlGeometry.hpp"

namespace engine::sdl {

// Pictures smaller than this many pixels are copied whole: their runs would
// save less than the calls they take.
constexpr int kRunsArea = 32768;
// The side of the square tiles whose pixels are told apart.
constexpr int kAlphaTile = 16;

enum class TileAlpha : std::uint8_t { Clear, Opaque, Mixed };

// The parts of a raster (its own pixels, origin top-left) to copy without
// blending and to blend; what neither holds is fully clear. Each list holds
// rectangles that do not overlap, tiles of the same class merged along a band
// of tiles and then with the same run of the band above.
struct AlphaRuns {
  std::vector<PixelRect> opaque, mixed;
  bool operator==(const AlphaRuns&) const = default;
};

// The class of each kAlphaTile square of `rgba` (w x h straight RGBA pixels,
// rows `pitch` bytes apart), row by row of tiles; the last row and column may
// be cut short by the raster's edge.
std::vector<TileAlpha> TileClasses(const std::uint8_t* rgba, int w, int h, int pitch);

// The tiles of a tilesW-wide grid over a w x h raster merged into runs.
AlphaRuns MergeTiles(const std::vector<TileAlpha>& tiles, int tilesW, int w, int h);

// The runs of a w x h raster with these tiles worth copying in runs (both lists
// empty: wholly clear); nothing when it is smaller than kRunsArea, wholly
// opaque (one copy without blending does) or when runs would not pay for their
// calls.
std::optional<AlphaRuns> RunsOfTiles(const std::vector<TileAlpha>& tiles, int w, int h);
std::optional<AlphaRuns> RunsOf(const std::uint8_t* rgba, int w, int h, int pitch);

// The tiles as kept with a raster in the raster cache (RasterCache.hpp's alpha
// map): the tile size, then four tiles a byte. Unpacking gives nothing for
// bytes that are not the tiles of a w x h raster.
std::vector<std::uint8_t> PackTiles(const std::vector<TileAlpha>& tiles);
std::optional<std::vector<TileAlpha>> UnpackTiles(const std::vector<std::uint8_t>& bytes, int w,
                                                  int h);

}  // namespace engine::sdl
