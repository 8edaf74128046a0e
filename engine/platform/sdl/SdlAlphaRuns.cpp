/*
 * Sorts a raster into square tiles by their alpha, joins like tiles into rectangles and judges
 * whether copying those beats one blended copy. RunsOf takes pixels through TileClasses and hands
 * the tiles to RunsOfTiles, which merges them with MergeTiles and weighs the result. PackTiles and
 * UnpackTiles turn the tiles into bytes and back, so a caller that kept them can start at
 * RunsOfTiles without reading the pixels again. The functions share no state, only the tile order:
 * row by row from the top left.
 */
#include "SdlAlphaRuns.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace engine::sdl {

namespace {

// Where a pixel's alpha byte sits in a 32-bit word read from its four bytes.
constexpr int kAlphaShift = std::endian::native == std::endian::little ? 24 : 0;

// One copy more costs about as much as blending this many pixels less spares
// (SDL's software renderer, measured).
constexpr long long kPixelsPerCall = 256;

}  // namespace

std::vector<TileAlpha> TileClasses(const std::uint8_t* rgba, int w, int h, int pitch) {
  if (w <= 0 || h <= 0) return {};
  const int tilesW = (w + kAlphaTile - 1) / kAlphaTile;
  const int tilesH = (h + kAlphaTile - 1) / kAlphaTile;
  const int fullTiles = w / kAlphaTile;
  std::vector<TileAlpha> out;
  out.reserve(static_cast<std::size_t>(tilesW) * static_cast<std::size_t>(tilesH));
  // Per tile of the band: every pixel ANDed and ORed together, two at a time,
  // so that the alpha bytes say whether all were 255 and whether any was above 0.
  std::vector<std::uint64_t> all(static_cast<std::size_t>(tilesW)),
      any(static_cast<std::size_t>(tilesW));
  for (int band = 0; band < tilesH; ++band) {
    // All ones and all zeros leave AND and OR unchanged, so a tile cut short by an edge is judged
    // by its real pixels alone.
    std::fill(all.begin(), all.end(), ~0ull);
    std::fill(any.begin(), any.end(), 0ull);
    const int y1 = std::min(h, (band + 1) * kAlphaTile);
    for (int y = band * kAlphaTile; y < y1; ++y) {
      // Widened before multiplying, so a large raster's byte offset does not overflow an int.
      const std::uint8_t* row = rgba + static_cast<std::ptrdiff_t>(y) * pitch;
      for (int t = 0; t < fullTiles; ++t) {
        const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(t) * kAlphaTile * 4;
        std::uint64_t a = ~0ull, o = 0;
        for (int k = 0; k < kAlphaTile / 2; ++k) {
          std::uint64_t two;
          // memcpy because nothing promises that a row starts on an 8-byte boundary.
          std::memcpy(&two, p + 8 * k, 8);
          a &= two;
          o |= two;
        }
        all[static_cast<std::size_t>(t)] &= a;
        any[static_cast<std::size_t>(t)] |= o;
      }
      if (fullTiles < tilesW) {  // the last tile, cut short by the edge
        std::uint64_t a = ~0ull, o = 0;
        for (int x = fullTiles * kAlphaTile; x < w; ++x) {
          std::uint32_t one;
          std::memcpy(&one, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
          // One pixel fills only the low half of the word. The high half is set to ones here so
          // the AND ignores it, while in the OR below it stays zero.
          a &= one | 0xFFFFFFFF00000000ull;
          o |= one;
        }
        all[static_cast<std::size_t>(fullTiles)] &= a;
        any[static_cast<std::size_t>(fullTiles)] |= o;
      }
    }
    for (int t = 0; t < tilesW; ++t) {
      // Both pixels' alpha bytes of the words.
      const std::uint64_t a = all[static_cast<std::size_t>(t)],
                          o = any[static_cast<std::size_t>(t)];
      const std::uint64_t a1 = (a >> kAlphaShift) & (a >> (32 + kAlphaShift)) & 0xFF;
      const std::uint64_t o1 = ((o >> kAlphaShift) | (o >> (32 + kAlphaShift))) & 0xFF;
      // A tile with alphas 255 and 0 has a1 = 0 and o1 = 255, hence Mixed.
      out.push_back(a1 == 0xFF ? TileAlpha::Opaque : o1 == 0 ? TileAlpha::Clear : TileAlpha::Mixed);
    }
  }
  return out;
}

AlphaRuns MergeTiles(const std::vector<TileAlpha>& tiles, int tilesW, int w, int h) {
  AlphaRuns runs;
  if (tilesW <= 0) return runs;
  const int tilesH = static_cast<int>(tiles.size()) / tilesW;
  // The runs the band before ended (list, index), which a like run below extends.
  std::vector<std::pair<std::vector<PixelRect>*, std::size_t>> above, here;
  for (int band = 0; band < tilesH; ++band) {
    const int y = band * kAlphaTile, bandH = std::min(kAlphaTile, h - y);
    here.clear();
    for (int t = 0; t < tilesW;) {
      const TileAlpha c = tiles[static_cast<std::size_t>(band * tilesW + t)];
      int end = t + 1;
      while (end < tilesW && tiles[static_cast<std::size_t>(band * tilesW + end)] == c) ++end;
      // Clipped to the raster: with w = 40, tiles 1 and 2 give x = 16 and runW = min(40, 48) - 16
      // = 24.
      const int x = t * kAlphaTile, runW = std::min(w, end * kAlphaTile) - x;
      t = end;
      if (c == TileAlpha::Clear) continue;
      auto& list = c == TileAlpha::Opaque ? runs.opaque : runs.mixed;
      // A run grows downwards only if its class, left edge and width all match and it ends exactly
      // where this band starts; otherwise the result would not be a rectangle.
      auto same = std::find_if(above.begin(), above.end(), [&](const auto& r) {
        const PixelRect& a = (*r.first)[r.second];
        return r.first == &list && a.x == x && a.w == runW && a.y + a.h == y;
      });
      if (same != above.end()) {
        list[same->second].h += bandH;
        // Passed on to the next band as an index, not a pointer to the rectangle, because a later
        // push_back may move the list's elements.
        here.push_back(*same);
      } else {
        list.push_back({x, y, runW, bandH});
        here.emplace_back(&list, list.size() - 1);
      }
    }
    // Only runs that reach the bottom of this band can be extended by the next one.
    std::swap(above, here);
  }
  return runs;
}

std::optional<AlphaRuns> RunsOfTiles(const std::vector<TileAlpha>& tiles, int w, int h) {
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h < kRunsArea) return std::nullopt;
  const int tilesW = (w + kAlphaTile - 1) / kAlphaTile;
  if (tiles.size() != static_cast<std::size_t>(tilesW) * ((h + kAlphaTile - 1) / kAlphaTile))
    return std::nullopt;
  AlphaRuns runs = MergeTiles(tiles, tilesW, w, h);
  long long blended = 0, opaque = 0;
  for (const PixelRect& r : runs.mixed) blended += static_cast<long long>(r.w) * r.h;
  for (const PixelRect& r : runs.opaque) opaque += static_cast<long long>(r.w) * r.h;
  const long long area = static_cast<long long>(w) * h, spared = area - blended;
  // Signed, so that a wholly clear picture, with no calls, compares against -256 and passes with
  // empty lists. Three calls must spare more than 512 pixels of blending.
  const auto calls = static_cast<long long>(runs.opaque.size() + runs.mixed.size());
  // A wholly opaque picture is copied without blending anyway.
  if (opaque == area || spared <= kPixelsPerCall * (calls - 1)) return std::nullopt;
  return runs;
}

std::optional<AlphaRuns> RunsOf(const std::uint8_t* rgba, int w, int h, int pitch) {
  // Tested here as well as in RunsOfTiles, so that a small picture's pixels are not scanned for
  // nothing.
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h < kRunsArea) return std::nullopt;
  return RunsOfTiles(TileClasses(rgba, w, h, pitch), w, h);
}

std::vector<std::uint8_t> PackTiles(const std::vector<TileAlpha>& tiles) {
  // Two bits a tile, the first in the lowest bits: five tiles take 1 + 2 bytes, and Clear, Opaque,
  // Mixed, Clear pack into 4 + 32 = 36.
  std::vector<std::uint8_t> out(1 + (tiles.size() + 3) / 4, 0);
  out[0] = kAlphaTile;
  for (std::size_t i = 0; i < tiles.size(); ++i)
    out[1 + i / 4] |= static_cast<std::uint8_t>(static_cast<unsigned>(tiles[i]) << (2 * (i % 4)));
  return out;
}

std::optional<std::vector<TileAlpha>> UnpackTiles(const std::vector<std::uint8_t>& bytes, int w,
                                                  int h) {
  if (w <= 0 || h <= 0) return std::nullopt;
  const std::size_t n = static_cast<std::size_t>((w + kAlphaTile - 1) / kAlphaTile) *
                        static_cast<std::size_t>((h + kAlphaTile - 1) / kAlphaTile);
  // The leading tile size rejects bytes packed with another kAlphaTile, even where the length
  // happens to match.
  if (bytes.size() != 1 + (n + 3) / 4 || bytes[0] != kAlphaTile) return std::nullopt;
  std::vector<TileAlpha> tiles(n);
  // Runs on through the unused slots of the last byte, which must be zero; in a real tile the
  // value 3 is refused because it names no class.
  for (std::size_t i = 0; i < (n + 3) / 4 * 4; ++i) {
    const unsigned c = (bytes[1 + i / 4] >> (2 * (i % 4))) & 3u;
    if (i >= n ? c != 0 : c > static_cast<unsigned>(TileAlpha::Mixed)) return std::nullopt;
    if (i < n) tiles[i] = static_cast<TileAlpha>(c);
  }
  return tiles;
}

}  // namespace engine::sdl
