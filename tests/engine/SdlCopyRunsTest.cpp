// Large pictures copied in runs: which tiles are clear, opaque or neither,
// and that drawing through the runs gives exactly the bytes one blended copy
// gives (offscreen window, SDL's software renderer, copies queued).
#if PARVELO_HAVE_SDL

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DrawTestKit.hpp"
#include "SdlAlphaRuns.hpp"
#include "SdlImage.hpp"
#include "SdlTestWindow.hpp"
#include "engine/Resources.hpp"
#include "engine/backend/RasterCache.hpp"
#include "support/HeadlessApp.hpp"

namespace fs = std::filesystem;
using draw_testing::Quad;
using engine::Color;
using engine::Rect;
using engine::SpriteDraw;
using engine::sdl::AlphaRuns;
using engine::sdl::PixelRect;
using engine::sdl::TileAlpha;
using testing_support::TempDir;

namespace {

// Checks copying in runs from the bottom up. Hand-made alpha rasters test the steps on their own:
// TileClasses sorts tiles, MergeTiles joins like ones into rectangles, RunsOf decides whether runs
// are worth having, and PackTiles and UnpackTiles store the classes. The fixture below then draws
// SVG pictures in an offscreen window, once blended and once in runs, and compares the screenshots
// byte for byte. Render counters are read around those frames, because equal pixels prove nothing
// unless the path under test was really taken.
constexpr int kT = engine::sdl::kAlphaTile;

// A w x h raster of one colour with `alpha` where `at` says so, 0 elsewhere.
template <class At>
std::vector<std::uint8_t> Pixels(int w, int h, At at) {
  // The cast comes first so that the product is worked out in size_t, not int.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Four bytes a pixel with alpha last. The colour is written even where alpha is 0, so a
      // clear tile can only be told by its alpha bytes.
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = 200, p[1] = 100, p[2] = 50, p[3] = at(x, y);
    }
  return px;
}

TEST(SdlAlphaRuns, TilesAreClearOpaqueOrMixedByEveryPixelInThem) {
  constexpr auto C = TileAlpha::Clear, O = TileAlpha::Opaque, M = TileAlpha::Mixed;
  struct Case {
    const char* name;
    int w, h;
    // A plain function pointer is enough, since the lambdas capture nothing: kT is a constant at
    // namespace scope.
    std::uint8_t (*alpha)(int x, int y);
    // Expected classes row by row. In the case cut short by the edge, 16-pixel tiles make a 19 x
    // 21 raster two tiles across and two down, and the last tile is only 3 x 5 pixels. All of
    // those are opaque, so it counts as opaque although it is not full size.
    std::vector<TileAlpha> tiles;
  } cases[] = {
      {"one faint pixel makes a clear tile mixed",
       2 * kT,
       kT,
       [](int x, int y) -> std::uint8_t { return x == kT + 3 && y == 9 ? 1 : 0; },
       {C, M}},
      {"one pixel short of opaque makes an opaque tile mixed",
       2 * kT,
       kT,
       [](int x, int y) -> std::uint8_t { return x == 0 && y == kT - 1 ? 254 : 255; },
       {M, O}},
      {"a tile's last pixel of a row belongs to it, the next to its neighbour",
       2 * kT,
       kT,
       [](int x, int) -> std::uint8_t { return x < kT ? 255 : 0; },
       {O, C}},
      {"tiles cut short by the edge",
       kT + 3,
       kT + 5,
       [](int x, int y) -> std::uint8_t { return x >= kT && y >= kT ? 255 : 0; },
       {C, C, C, O}},
      {"a soft edge",
       3 * kT,
       kT,
       [](int x, int) -> std::uint8_t { return static_cast<std::uint8_t>(std::min(255, x * 17)); },
       {M, O, O}},
  };
  for (const Case& c : cases) {
    auto px = Pixels(c.w, c.h, c.alpha);
    // The last argument is the distance between rows in bytes, here exactly the width of the
    // raster.
    EXPECT_EQ(engine::sdl::TileClasses(px.data(), c.w, c.h, c.w * 4), c.tiles) << c.name;
  }
  // Rows further apart than the raster is wide (a surface's pitch).
  const int w = kT, h = kT, pitch = w * 4 + 12;
  // The padding stays zero while every real pixel gets alpha 255. Reading 12 bytes too far along a
  // row, or stepping by w * 4, would bring zeros into the tile and make it mixed.
  std::vector<std::uint8_t> padded(static_cast<std::size_t>(pitch) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) padded[static_cast<std::size_t>(y) * pitch + x * 4 + 3] = 255;
  EXPECT_EQ(engine::sdl::TileClasses(padded.data(), w, h, pitch), std::vector{O})
      << "the padding between rows is no pixel";
}

TEST(SdlAlphaRuns, LikeTilesMergeAlongBandsAndDownIntoRectangles) {
  constexpr auto C = TileAlpha::Clear, O = TileAlpha::Opaque, M = TileAlpha::Mixed;
  // A frame: opaque top and bottom, mixed sides, a clear middle; cut short
  // by the raster's right and bottom edges.
  const std::vector<TileAlpha> tiles = {O, O, O, O,  //
                                        M, C, C, M,  //
                                        M, C, C, M,  //
                                        O, O, O, O};
  // With 16-pixel tiles this is 59 x 57, so the last column is 11 pixels wide and the last row 9
  // high. Rectangles must stop at these edges and not at the full tile size.
  const int w = 4 * kT - 5, h = 4 * kT - 7;
  // The 4 is the number of tiles across. The clear middle appears in neither list, as there is
  // nothing to copy there.
  AlphaRuns runs = engine::sdl::MergeTiles(tiles, 4, w, h);
  EXPECT_EQ(runs.opaque, (std::vector<PixelRect>{{0, 0, w, kT}, {0, 3 * kT, w, kT - 7}}));
  EXPECT_EQ(runs.mixed,
            (std::vector<PixelRect>{{0, kT, kT, 2 * kT}, {3 * kT, kT, kT - 5, 2 * kT}}));
  // A run that starts or ends elsewhere than the one above stays apart.
  runs = engine::sdl::MergeTiles({O, O, C, O, O, O}, 3, 3 * kT, 2 * kT);
  // The first row's run is two tiles wide and the second's three, so joining them downwards would
  // take in the clear tile at the end of the first row.
  EXPECT_EQ(runs.opaque, (std::vector<PixelRect>{{0, 0, 2 * kT, kT}, {0, kT, 3 * kT, kT}}));
  EXPECT_TRUE(runs.mixed.empty());
}

TEST(SdlAlphaRuns, OnlyLargePicturesWithSomethingToSpareAreCopiedInRuns) {
  // The same frame is used at both sizes. The small one also has clear tiles in its middle, so
  // only its size can be the reason for refusing it.
  const int big = 256, small = 128;  // 65536 and 16384 pixels
  auto frame = [](int x, int y) -> std::uint8_t {
    return x < 40 || y < 40 || x >= 216 || y >= 216 ? 255 : 0;
  };
  auto px = Pixels(big, big, frame);
  auto runs = engine::sdl::RunsOf(px.data(), big, big, big * 4);
  ASSERT_TRUE(runs);
  // Summing the areas catches lost and doubled tiles without fixing how the rectangles are
  // divided.
  long long area = 0;
  for (const auto* list : {&runs->opaque, &runs->mixed})
    for (const PixelRect& r : *list) area += static_cast<long long>(r.w) * r.h;
  // The tiles the frame's inner edge cuts through are blended.
  EXPECT_EQ(area, big * big - (208 - 48) * (208 - 48)) << "all but the clear middle's tiles";

  px = Pixels(small, small, frame);
  EXPECT_FALSE(engine::sdl::RunsOf(px.data(), small, small, small * 4)) << "too small";
  px = Pixels(big, big, [](int, int) -> std::uint8_t { return 255; });
  EXPECT_FALSE(engine::sdl::RunsOf(px.data(), big, big, big * 4)) << "opaque: one plain copy";
  // Opaque and half-clear pixels alternate, so every tile is mixed and runs would blend as much as
  // one copy does.
  px = Pixels(big, big, [](int x, int y) -> std::uint8_t { return (x + y) % 2 ? 255 : 128; });
  EXPECT_FALSE(engine::sdl::RunsOf(px.data(), big, big, big * 4)) << "nothing to spare";
  // Opaque and half-clear tiles by turns: more copies than blending less spares.
  px = Pixels(big, big,
              [](int x, int y) -> std::uint8_t { return (x / kT + y / kT) % 2 ? 255 : 128; });
  // No tile has a like neighbour beside or below it, so nothing merges: 256 rectangles of one tile
  // each, to save blending on half the picture.
  EXPECT_FALSE(engine::sdl::RunsOf(px.data(), big, big, big * 4)) << "too many runs";
  px = Pixels(big, big, [](int, int) -> std::uint8_t { return 0; });
  runs = engine::sdl::RunsOf(px.data(), big, big, big * 4);
  // An empty optional and empty lists mean different things: the first asks for one ordinary copy,
  // the second for no copy at all.
  ASSERT_TRUE(runs) << "wholly clear: nothing to copy";
  EXPECT_TRUE(runs->opaque.empty() && runs->mixed.empty());
}

TEST(SdlAlphaRuns, TilesKeptWithARasterComeBackOnlyWhenTheyFitIt) {
  constexpr auto C = TileAlpha::Clear, O = TileAlpha::Opaque, M = TileAlpha::Mixed;
  const std::vector<TileAlpha> tiles = {O, M, C, O, O, M};  // 3 x 2 tiles: one padded byte
  const int w = 3 * kT - 1, h = 2 * kT;
  // Byte 0 holds the tile size. Then come two bits a tile, lowest bits first, four tiles to a
  // byte. Six tiles take two bytes, and the upper four bits of the second are padding that must be
  // zero.
  const auto bytes = engine::sdl::PackTiles(tiles);
  EXPECT_EQ(engine::sdl::UnpackTiles(bytes, w, h), tiles);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int w, h;
  };
  // Works on a copy, so each refused case has one fault and the good bytes stay as they were.
  auto changed = [&](std::size_t at, std::uint8_t value) {
    auto b = bytes;
    b[at] = value;
    return b;
  };
  // 0xC0 sets both bits of the fourth tile, a value no class uses. 0x40 sets a bit above the sixth
  // tile, in the padding. The taller raster needs nine tiles, one byte more than was stored.
  const Case refused[] = {
      {"another raster size", bytes, w, 3 * kT},
      {"another tile size", changed(0, kT * 2), w, h},
      {"a class that is none", changed(1, static_cast<std::uint8_t>(bytes[1] | 0xC0)), w, h},
      {"padding that is not zero", changed(2, static_cast<std::uint8_t>(bytes[2] | 0x40)), w, h},
      {"cut short", {bytes.begin(), bytes.end() - 1}, w, h},
      {"nothing", {}, w, h},
  };
  for (const Case& c : refused) EXPECT_FALSE(engine::sdl::UnpackTiles(c.bytes, c.w, c.h)) << c.what;
}

// ---------------------------------------------------------------- drawn

constexpr int kW = 270, kH = 480;

// The view box equals the size, so one unit in a body is one pixel when the picture is drawn at
// its own size, and tile positions can be written straight into the SVG.
std::string Svg(int w, int h, const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
         std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
         "\">" + body + "</svg>";
}

// Pictures of at least kRunsArea pixels, drawn at their own size.
struct Picture {
  const char* name;
  int w, h;
  std::string body;
  // Also true for the wholly clear picture: it copies nothing, yet the renderer must still count
  // it as drawn through runs.
  bool inRuns;  // drawn through runs (not one plain copy)
};

// The order matters, as a later test takes the picture at index 5. The checker squares are 16 wide
// while their places are multiples of kT, so the two must agree for each square to fill one tile.
std::vector<Picture> Pictures() {
  std::string checker;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 12; ++x)
      if ((x + y) % 2)
        checker += "<rect x=\"" + std::to_string(x * kT) + "\" y=\"" + std::to_string(y * kT) +
                   "\" width=\"16\" height=\"16\" fill=\"#3a7\"/>";
  return {
      {"all clear", 200, 180, "", true},
      {"all opaque", 200, 180, "<rect width=\"200\" height=\"180\" fill=\"#258\"/>", false},
      {"a frame with a clear middle", 200, 180,
       "<path fill-rule=\"evenodd\" fill=\"#c42\" d=\"M0 0H200V180H0Z M24 24H176V156H24Z\"/>",
       true},
      {"a soft-edged blob", 210, 190,
       "<defs><radialGradient id=\"g\"><stop offset=\"0.4\" stop-color=\"#fd2\"/>"
       "<stop offset=\"0.8\" stop-color=\"#f80\" stop-opacity=\"0\"/></radialGradient></defs>"
       "<ellipse cx=\"105\" cy=\"95\" rx=\"104\" ry=\"94\" fill=\"url(#g)\"/>",
       true},
      {"a checkerboard of tiles over opaque and half-clear halves", 192, 192,
       checker + "<rect y=\"32\" width=\"96\" height=\"160\" fill=\"#a24\"/>"
                 "<rect x=\"96\" y=\"32\" width=\"96\" height=\"160\" fill=\"#24a\" "
                 "fill-opacity=\"0.5\"/>",
       true},
      {"odd sizes and shapes off the tiles", 203, 171,
       "<rect x=\"3.5\" y=\"5.25\" width=\"190\" height=\"150\" rx=\"21\" fill=\"#eee\" "
       "stroke=\"#522\" stroke-width=\"5\"/>"
       "<ellipse cx=\"120\" cy=\"90\" rx=\"61\" ry=\"33\" fill=\"#09c\" fill-opacity=\"0.6\"/>"
       "<path d=\"M10 160 L120 100 L200 170\" stroke=\"#333\" stroke-width=\"7\" "
       "fill=\"none\"/>",
       true},
  };
}

class SdlCopyRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(engine::kSystemCjkFont))
        << "the font package fonts-wqy-microhei is missing";
    // Copies queued and carried out together when the frame is shown, as in
    // the game (a chosen render driver would carry out each at once).
    setenv("SDL_RENDER_BATCHING", "1", 1);
    // Opened after the variable is set, because SDL reads it when the renderer is created.
    window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(kW, kH));
    ASSERT_TRUE(window);
  }
  // The environment belongs to the whole process, so the setting must not reach later tests.
  // GoogleTest calls this even when SetUp failed.
  void TearDown() override { unsetenv("SDL_RENDER_BATCHING"); }
  engine::SdlRenderer& R() { return window->Sdl(); }
  // Ends and presents the frame before saving it, so callers only begin and draw. Each shot
  // overwrites the same file and is read back at once.
  engine::sdl::Image Shot() {
    R().EndFrame();
    window->Present();
    fs::path file = dir.Path() / "frame.png";
    EXPECT_TRUE(R().SaveScreenshot(file));
    auto img = engine::sdl::ReadImage(file);
    EXPECT_TRUE(img);
    return img ? *img : engine::sdl::Image{};
  }
  // Cells of many colours, some half clear, for blending to show against.
  void Background() {
    for (int y = 0; y < kH; y += 9)
      for (int x = 0; x < kW; x += 9) {
        // Fixed by position, so the background is the same in each shot. At x = 9, y = 9, k is
        // 180, which gives red 0.4, green 0.83, blue 0 and, as 180 divides by 3, alpha 0.6.
        const int k = x * 7 + y * 13;
        R().DrawSprite(
            Quad(static_cast<float>(x), static_cast<float>(y), 9, 9,
                 {(k % 11) / 10.0f, (k % 7) / 6.0f, (k % 5) / 4.0f, k % 3 ? 1.0f : 0.6f}));
      }
  }
  std::shared_ptr<engine::Sprite> Load(const Picture& p) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the store reads it. The counter goes up only in the load below, keeping both names
    // the same and each picture's name new.
    std::ofstream(dir.Path() / (std::string("pic") + std::to_string(loaded) + ".svg"))
        << Svg(p.w, p.h, p.body);
    return store.Load<engine::Sprite>("pic" + std::to_string(loaded++));
  }

  // Declared before the store, which takes its path on construction. Members are destroyed in
  // reverse order, so the window goes first and the directory last.
  TempDir dir;
  engine::ResourceStore store{dir.Path()};
  int loaded = 0;
  std::unique_ptr<engine::SdlPlatform> window;
};

// The first pixel where two shots differ, or empty.
std::string Difference(const engine::sdl::Image& a, const engine::sdl::Image& b) {
  // Checked first, so that the loops never read outside the smaller image.
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 4; ++c)
        if (a.At(x, y)[c] != b.At(x, y)[c])
          return "at " + std::to_string(x) + "," + std::to_string(y) + " channel " +
                 std::to_string(c) + ": " + std::to_string(a.At(x, y)[c]) + " vs " +
                 std::to_string(b.At(x, y)[c]);
  return "";
}

TEST_F(SdlCopyRuns, PicturesCopiedInRunsGiveTheBytesOfOneBlendedCopy) {
  // Rasters come from the raster cache when the copies in runs are drawn, as
  // at every start but the first.
  R().SetRasterCache(std::make_shared<engine::MemoryRasterCache>());
  struct Variant {
    const char* name;
    Color tint = Color::White();
    bool clipped = false;
    engine::FillMethod fill = engine::FillMethod::None;
    float amount = 1;
  } variants[] = {
      {"plain"},
      {"tinted", {0.8f, 0.55f, 0.3f, 1}},
      {"clipped", Color::White(), true},
      {"filled across, tinted", {0.5f, 0.9f, 1, 1}, false, engine::FillMethod::Horizontal, 0.63f},
      {"filled upwards, clipped", Color::White(), true, engine::FillMethod::Vertical, 0.41f},
  };
  for (const Picture& p : Pictures()) {
    auto sprite = Load(p);
    ASSERT_TRUE(sprite) << p.name;
    for (const Variant& v : variants) {
      SCOPED_TRACE(std::string(p.name) + ", " + v.name);
      // The fractional position makes the renderer settle picture edges that fall between pixels,
      // and both ways of copying must settle them alike.
      SpriteDraw d = Quad(31.4f, 47.6f, static_cast<float>(p.w), static_cast<float>(p.h), v.tint);
      d.sprite = sprite.get();
      d.fill = v.fill;
      d.fillAmount = v.amount;
      // Lies inside every picture, so it cuts all four sides and passes through tiles. The draw
      // holds a pointer to it, so it must outlive both shots.
      const Rect clip{68.5f, 70, 101, 88};
      if (v.clipped) d.clip = &clip;
      auto shoot = [&](bool inRuns) {
        R().SetCopyInRuns(inRuns);
        R().DeviceReset();  // drawn whole, the picture made again
        R().BeginFrame({0.95f, 0.93f, 0.88f, 1});
        Background();
        R().DrawSprite(d);
        return Shot();
      };
      const auto blended = shoot(false);
      // Read between the two shots, so that only the second can raise it.
      const std::size_t before = R().CopiedInRuns();
      const auto runs = shoot(true);
      EXPECT_EQ(R().CopiedInRuns() > before, p.inRuns);
      EXPECT_EQ(Difference(blended, runs), "");
    }
  }
}

TEST_F(SdlCopyRuns, FramesDrawnInPartOverPicturesInRunsMatchFramesDrawnWhole) {
  auto sprite = Load(Pictures()[5]);
  ASSERT_TRUE(sprite);
  SpriteDraw pic = Quad(20, 100, 203, 171, Color::White());
  pic.sprite = sprite.get();
  auto frame = [&](float markX, bool inRuns) {
    R().SetCopyInRuns(inRuns);
    R().BeginFrame({0.95f, 0.93f, 0.88f, 1});
    Background();
    R().DrawSprite(pic);
    R().DrawSprite(Quad(markX, 150, 23, 17, {0.1f, 0.2f, 0.9f, 0.7f}));
    return Shot();
  };
  // Gives the next frame something to differ from. Only the mark moves, and both its places lie
  // over the picture, so the part drawn again cuts through the runs.
  frame(40, true);
  const std::size_t inPart = R().FramesRasterisedInPart();
  const auto part = frame(101, true);
  // Fatal, since comparing the pixels would say nothing about partial drawing if the frame had
  // been drawn whole.
  ASSERT_EQ(R().FramesRasterisedInPart(), inPart + 1) << "the moved mark is drawn in part";
  R().DeviceReset();
  // The reference is drawn after a device reset and with runs off, so it shares neither the
  // earlier frame nor the copying under test.
  EXPECT_EQ(Difference(frame(101, false), part), "");
}

TEST_F(SdlCopyRuns, WhatALaterPictureInRunsCoversIsLeftOutWithoutChangingAPixel) {
  Picture backdrop{"backdrop", kW, kH,
                   "<defs><linearGradient id=\"b\" x2=\"1\" y2=\"1\"><stop stop-color=\"#135\"/>"
                   "<stop offset=\"1\" stop-color=\"#db9\"/></linearGradient></defs>"
                   "<rect width=\"270\" height=\"480\" fill=\"url(#b)\"/>",
                   false};
  Picture ground{"ground", 230, 300,
                 "<rect x=\"1\" y=\"1\" width=\"228\" height=\"298\" rx=\"24\" fill=\"#4a6\" "
                 "stroke=\"#243\" stroke-width=\"2\"/>",
                 true};
  auto back = Load(backdrop), top = Load(ground);
  ASSERT_TRUE(back && top);
  SpriteDraw under = Quad(0, 0, kW, kH, Color::White());
  under.sprite = back.get();
  // The tint changes colours but keeps alpha at 1, so the opaque inside of the ground still hides
  // what lies beneath.
  SpriteDraw over = Quad(20.4f, 90.6f, 230, 300, {0.9f, 1, 0.8f, 1});
  over.sprite = top.get();
  // The first keeps only y 120 to 320 of the cover, so the backdrop must show again above and
  // below it. The second ends the backdrop at x = 210, while the ground reaches past 250.
  const Rect overClip{0, 120, kW, 200}, underClip{10, 50, 200, 400};
  struct Variant {
    const char* name;
    const Rect* overClip = nullptr;
    const Rect* underClip = nullptr;
  } variants[] = {
      {"whole"}, {"the cover clipped", &overClip}, {"the backdrop clipped", nullptr, &underClip}};
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    over.clip = v.overClip;
    under.clip = v.underClip;
    auto frame = [&](bool inRuns, float markY) {
      R().SetCopyInRuns(inRuns);
      R().BeginFrame({0.95f, 0.93f, 0.88f, 1});
      R().DrawSprite(under);
      // Half clear, across the covered part's edges.
      R().DrawSprite(Quad(5, markY, 60, 20, {0.9f, 0.1f, 0.2f, 0.5f}));
      R().DrawSprite(Quad(100, 60, 40, 380, {0.1f, 0.3f, 0.9f, 0.4f}));
      R().DrawSprite(over);
      return Shot();
    };
    R().DeviceReset();
    const auto blended = frame(false, 200);
    R().DeviceReset();
    // Read after the blended frame, so the rise checked below comes from the frame in runs alone.
    const std::size_t cut = R().DrawnAroundCovers();
    EXPECT_EQ(Difference(blended, frame(true, 200)), "");
    EXPECT_GT(R().DrawnAroundCovers(), cut) << "the backdrop is drawn around the ground";
    // Drawn in part: the moved strip's old and new places.
    const std::size_t inPart = R().FramesRasterisedInPart();
    // There must be no reset before this: it is drawn in part only because the frame with the
    // strip at 200 came just before. At 370 the strip is under the whole cover but outside the
    // clipped one.
    const auto part = frame(true, 370);
    EXPECT_EQ(R().FramesRasterisedInPart(), inPart + 1);
    R().DeviceReset();
    EXPECT_EQ(Difference(frame(false, 370), part), "");
  }
}

}  // namespace

#endif
