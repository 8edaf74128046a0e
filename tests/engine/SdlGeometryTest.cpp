// Window geometry, raster sizes and line breaking of the desktop backend.
#if PARVELO_HAVE_SDL

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SdlGeometry.hpp"
#include "SdlTextLayout.hpp"

using engine::Vec2;
using engine::sdl::PixelRect;

namespace {

TEST(SdlGameArea, LetterboxesWideWindowsAndFillsTallOnes) {
  struct Case {
    int w, h;
    PixelRect area;
  } cases[] = {
      {540, 960, {0, 0, 540, 960}},       // exactly 9:16
      {1000, 1000, {219, 0, 562, 1000}},  // square: centred column
      {1920, 1080, {656, 0, 607, 1080}},  // landscape monitor
      {1080, 2340, {0, 0, 1080, 2340}},   // tall phone: the whole window
      {541, 960, {0, 0, 540, 960}},       // one pixel too wide: a bar of one pixel
      {0, 0, {0, 0, 1, 1}},               // a window being minimised
  };
  for (auto& c : cases) {
    PixelRect a = engine::sdl::GameArea(c.w, c.h);
    EXPECT_EQ(a, c.area) << c.w << " x " << c.h << " gave " << a.x << "," << a.y << " " << a.w
                         << " x " << a.h;
  }
}

TEST(SdlGameArea, WindowPointsBecomeGamePointsWithYUp) {
  PixelRect square = engine::sdl::GameArea(1000, 1000);
  EXPECT_EQ(engine::sdl::WindowToGame({500, 500}, square), Vec2(281, 500)) << "centre to centre";
  EXPECT_EQ(engine::sdl::WindowToGame({219, 0}, square), Vec2(0, 1000)) << "top-left of the area";
  EXPECT_EQ(engine::sdl::WindowToGame({219, 1000}, square), Vec2(0, 0)) << "bottom-left";
  EXPECT_LT(engine::sdl::WindowToGame({10, 500}, square).x, 0)
      << "the left bar is outside the area";
  PixelRect tall = engine::sdl::GameArea(1080, 2340);
  EXPECT_EQ(engine::sdl::WindowToGame({540, 1170}, tall), Vec2(540, 1170));
  for (Vec2 p : {Vec2(0, 0), Vec2(123.5f, 77), Vec2(562, 1000)})
    EXPECT_EQ(engine::sdl::WindowToGame(engine::sdl::GameToWindow(p, square), square), p);
}

TEST(SdlRasterSize, StepsTheLongSideAndKeepsTheAspect) {
  using engine::sdl::RasterSize;
  struct Case {
    int sw, sh;
    float dw, dh;
    RasterSize want;
  } cases[] = {
      {120, 80, 110, 70, {128, 85}},                                   // wide: width stepped to 128
      {64, 64, 80, 80, {96, 96}},           {64, 64, 1, 1, {32, 32}},  // the smallest raster
      {40, 100, 30, 75, {38, 96}},                                     // tall: height stepped
      {120, 80, 60, 200, {320, 213}},  // stretched: covers the taller need
      {100, 100, 1500, 1500, {1536, 1536}}, {100, 100, 9000, 9000, {4096, 4096}},  // capped
      {100, 50, 0, 0, {128, 64}},  // no drawn size: the picture's own
  };
  for (auto& c : cases) {
    RasterSize r = engine::sdl::VectorRasterSize(c.sw, c.sh, c.dw, c.dh);
    EXPECT_EQ(r, c.want) << c.sw << "x" << c.sh << " drawn " << c.dw << "x" << c.dh << " gave "
                         << r.w << "x" << r.h;
  }
  // A picture drawn at every size from 1 to 1000 px needs few rasters.
  std::set<int> widths;
  for (int px = 1; px <= 1000; ++px)
    widths.insert(
        engine::sdl::VectorRasterSize(64, 64, static_cast<float>(px), static_cast<float>(px)).w);
  EXPECT_LE(widths.size(), 32u);
}

TEST(SdlGeometry, PicturesThatStandStillAreRasterisedAtTheSizeDrawn) {
  struct Case {
    int sw, sh;
    float dw, dh;
    engine::sdl::RasterSize want;
  } cases[] = {
      {1080, 1920, 540, 960, {540, 960}},      // a full-screen panel
      {120, 80, 110.4f, 73.2f, {110, 73}},     // its aspect within a pixel
      {64, 64, 33.6f, 33.6f, {34, 34}},        // rounded to whole pixels
      {120, 80, 110, 40, {128, 85}},           // another aspect, small: stepped, as when moving
      {540, 800, 540, 704, {540, 704, true}},  // another aspect, a panel: stretched to it
      {100, 100, 256, 128, {256, 128, true}},  // just large enough
      {100, 100, 0.5f, 0.5f, {32, 32}},        // too small to tell
      {100, 100, 9000, 9000, {4096, 4096}},    // too large: capped
  };
  for (auto& c : cases) {
    engine::sdl::RasterSize r = engine::sdl::SettledRasterSize(c.sw, c.sh, c.dw, c.dh);
    EXPECT_EQ(r, c.want) << c.sw << "x" << c.sh << " drawn " << c.dw << "x" << c.dh << " gave "
                         << r.w << "x" << r.h;
  }
}

TEST(SdlGeometry, AStretchedSvgFillsTheSizeGivenWithItsViewBox) {
  struct Case {
    const char* svg;
    const char* want;  // the root element after; "" for nothing
  } cases[] = {
      {R"(<svg xmlns="x" width="80" height="40" viewBox="0 0 8 4"><rect/></svg>)",
       R"(<svg xmlns="x" width="20" height="30" viewBox="0 0 8 4" preserveAspectRatio="none">)"},
      // No view box: the root's own size is drawn; an older aspect rule goes.
      {"<?xml version='1.0'?>\n<svg\nwidth='64px' height='32' preserveAspectRatio='xMidYMid'>",
       R"(<svg width="20" height="30" viewBox="0 0 64.000000 32.000000" preserveAspectRatio="none">)"},
      {R"(<svg width="10" height="10"/>)",
       R"(<svg width="20" height="30" viewBox="0 0 10.000000 10.000000" preserveAspectRatio="none"/>)"},
      {R"(<svgx width="10" height="10"><svg viewBox="1 2 3 4" width="5">)",
       R"(<svg width="20" height="30" viewBox="1 2 3 4" preserveAspectRatio="none">)"},
      {R"(<svg width="10mm" height="10mm">)", ""},  // sizes it cannot tell
      {"<svg width=\"10\" height=\"10\"", ""},      // a root never closed
      {"<png/>", ""},
  };
  for (const Case& c : cases) {
    auto out = engine::sdl::StretchedSvg(c.svg, 20, 30);
    if (!*c.want) {
      EXPECT_FALSE(out) << c.svg;
      continue;
    }
    ASSERT_TRUE(out) << c.svg;
    const auto root = out->find("<svg ");
    ASSERT_NE(root, std::string::npos) << *out;
    EXPECT_EQ(out->substr(root, out->find('>', root) + 1 - root), c.want) << c.svg;
  }
  const std::string svg = R"(<svg width="8" height="4" viewBox="0 0 8 4"><rect/></svg>)";
  EXPECT_TRUE(engine::sdl::StretchedSvg(svg, 20, 30)->ends_with("\"none\"><rect/></svg>"));
}

// Every code point 10 px wide: layout rules without a font.
float TenEach(std::string_view s) {
  return 10.0f * static_cast<float>(engine::sdl::DecodeUtf8(s).size());
}

TEST(SdlLineBreaking, WrapsWordsAndWideCharacters) {
  struct Case {
    const char* text;
    float width;
    std::vector<std::string> lines;
  } cases[] = {
      {"hello world", 0, {"hello world"}},       // no limit
      {"hello world", 110, {"hello world"}},     // fits exactly
      {"hello world", 100, {"hello", "world"}},  // space dropped at the break
      {"one two three", 70, {"one two", "three"}},
      {"a\nb\n\nc", 100, {"a", "b", "", "c"}},  // hard breaks, empty line kept
      {"win\r\nlines", 100, {"win", "lines"}},
      {"", 100, {""}},
      {"abcdefghij", 40, {"abcd", "efgh", "ij"}},  // a word wider than the line
      {"第一关开始了", 30, {"第一关", "开始了"}},  // any two ideographs may part
      {"你好，世界。", 30, {"你好，", "世界。"}},  // no line starts with a comma
      {"得分 100 分", 50, {"得分", "100 分"}},
      {"Go《派送》now", 30, {"Go", "《派", "送》", "now"}},  // opening mark stays with what follows
  };
  for (auto& c : cases)
    EXPECT_EQ(engine::sdl::BreakLines(c.text, c.width, TenEach), c.lines)
        << c.text << " at " << c.width;
}

TEST(SdlLineBreaking, MalformedUtf8IsReplacedNotTrusted) {
  // A cut-off three-byte sequence, a stray continuation byte, an overlong slash.
  std::string bad = std::string("a\xE4\xBD") + "b\x80" + "\xC0\xAF";
  std::u32string cps = engine::sdl::DecodeUtf8(bad);
  EXPECT_EQ(cps, (std::u32string{U'a', 0xFFFD, 0xFFFD, U'b', 0xFFFD, 0xFFFD, 0xFFFD}));
  auto lines = engine::sdl::BreakLines(bad, 20, TenEach);
  EXPECT_EQ(lines.size(), 4u);
  std::string round;
  for (char32_t c : engine::sdl::DecodeUtf8("派送 ok 😀")) engine::sdl::AppendUtf8(round, c);
  EXPECT_EQ(round, "派送 ok 😀");
}

}  // namespace

#endif
