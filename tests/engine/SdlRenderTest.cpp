// The desktop renderer drawing real pixels (offscreen window, software renderer).
#if PARVELO_HAVE_SDL

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SdlImage.hpp"
#include "SdlTestWindow.hpp"
#include "engine/Log.hpp"
#include "engine/Resources.hpp"
#include "support/HeadlessApp.hpp"

namespace fs = std::filesystem;
using engine::Color;
using engine::Rect;
using engine::SpriteDraw;
using engine::TextDraw;
using engine::TextStyle;
using engine::Vec2;
using engine::sdl::Image;
using testing_support::TempDir;

namespace {

// Tests built on these sizes get a screenshot of exactly 270 by 480, so one game unit is one pixel
// and the probe points can be worked out from the quads' numbers.
constexpr int kW = 270, kH = 480;
const Color kPaper{0.95f, 0.93f, 0.88f, 1};

// Corners run bottom-left, top-left, top-right, bottom-right with y pointing up; Turned keeps the
// same order. A null sprite is used for a plain rectangle coloured by its tint.
SpriteDraw Quad(const engine::Sprite* s, float x, float y, float w, float h) {
  SpriteDraw d;
  d.sprite = s;
  d.corners[0] = {x, y};
  d.corners[1] = {x, y + h};
  d.corners[2] = {x + w, y + h};
  d.corners[3] = {x + w, y};
  return d;
}

// Rotates each corner about the centre, counter-clockwise for positive degrees because y points
// up. For the call with centre (200, 150), size 90 by 55 and 20 degrees, the first corner (-45,
// -27.5) lands at about (167.1, 108.8).
SpriteDraw Turned(const engine::Sprite* s, Vec2 centre, float w, float h, float degrees) {
  SpriteDraw d;
  d.sprite = s;
  float a = degrees * 3.14159265f / 180, c = std::cos(a), n = std::sin(a);
  Vec2 local[4] = {{-w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}, {w / 2, -h / 2}};
  for (int i = 0; i < 4; ++i)
    d.corners[i] = {centre.x + local[i].x * c - local[i].y * n,
                    centre.y + local[i].x * n + local[i].y * c};
  return d;
}

// Pixel of a screenshot at a game point (origin bottom-left) of a window whose
// game area starts at `left`.
const std::uint8_t* GamePixel(const Image& img, float x, float y, int left = 0) {
  // Image rows count from the top, so game y = 0 reads row 479 of a 480-row picture and y = 479
  // reads row 0. Fractions are cut off, and y must stay below the height or the row goes negative.
  return img.At(left + static_cast<int>(x), img.height - 1 - static_cast<int>(y));
}

// Compares red, green and blue separately and ignores alpha. Channels are scaled to 0..255 and
// rounded, so 0.95 becomes 242 and the default tolerance accepts 239 to 245.
bool Near(const std::uint8_t* p, Color c, int tolerance = 3) {
  auto ch = [](float v) { return static_cast<int>(std::lround(v * 255)); };
  return std::abs(p[0] - ch(c.r)) <= tolerance && std::abs(p[1] - ch(c.g)) <= tolerance &&
         std::abs(p[2] - ch(c.b)) <= tolerance;
}

std::string Describe(const std::uint8_t* p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
         std::to_string(p[3]);
}

// Bounding box of everything not near `background`, in game coordinates.
struct Ink {
  // Starts inside out, so the first ink pixel sets all four sides. If nothing is found x1 stays
  // -1, which is how a caller recognises an empty frame. One test unpacks the fields by position,
  // so their order matters.
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};
// The bounds include the outermost ink pixels. The wide tolerance of 40 leaves out the faintest
// edge smoothing: on white, a pixel counts as ink only if some channel is below 215.
Ink InkOf(const Image& shot, Color background) {
  Ink k;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (!Near(GamePixel(shot, static_cast<float>(x), static_cast<float>(y)), background, 40)) {
        k.x0 = std::min(k.x0, x), k.x1 = std::max(k.x1, x), k.y0 = std::min(k.y0, y),
        k.y1 = std::max(k.y1, y);
      }
  return k;
}

// googletest builds a new fixture for each test, so each one starts with its own window and
// renderer, and counts of textures or logged errors do not carry over from another test.
class SdlRender : public ::testing::Test {
 protected:
  // A failed ASSERT here also keeps the test body from running, so the bodies may use the window
  // without checking it. The font is looked for first so that its absence is reported by package
  // name instead of as odd text results.
  void SetUp() override {
    ASSERT_TRUE(fs::exists(engine::kSystemCjkFont))
        << "the font package fonts-wqy-microhei is missing";
    window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(kW, kH));
    ASSERT_TRUE(window);
  }
  engine::SdlRenderer& R() { return window->Sdl(); }
  // Shows the frame drawn so far and reads it back.
  Image Shot() {
    // The caller must have called BeginFrame. The frame has to be ended and presented before
    // saving, because SaveScreenshot writes the last frame shown. Each call replaces frame.png, so
    // the file holds the newest shot. Failures use EXPECT, since ASSERT cannot return from a
    // function that yields an Image; an unreadable picture comes back empty.
    R().EndFrame();
    window->Present();
    fs::path file = dir.Path() / "frame.png";
    EXPECT_TRUE(R().SaveScreenshot(file));
    std::string error;
    auto img = engine::sdl::ReadImage(file, &error);
    EXPECT_TRUE(img) << error;
    return img ? *img : Image{};
  }

  // Members are destroyed in reverse order, so the window goes before the store and the directory.
  TempDir dir;
  engine::ResourceStore store{testing_support::Fixtures() / "sdl"};
  std::unique_ptr<engine::SdlPlatform> window;
};

TEST_F(SdlRender, SceneMatchesTheReferencePicture) {
  auto rounded = store.Load<engine::Sprite>("rounded");
  auto circle = store.Load<engine::Sprite>("circle");
  auto checker = store.Load<engine::Sprite>("checker");
  ASSERT_TRUE(rounded && circle && checker);
  // SpriteDraw holds only a pointer to its material, so both materials live in the test body until
  // the frame has been shown.
  engine::Material grey, hole;
  grey.shader = "grey";
  hole.shader = "hole";
  // The effect's inputs read from properties of the material's own names.
  hole.vectors["_At"] = {0.12f, 0.5f, 0, 0};
  hole.floats["_Size"] = 0.1f;
  // Maps each input name of the effect to the material property that supplies it; the property
  // names themselves mean nothing to the effect.
  hole.inputs = {{"centre", "_At"}, {"radius", "_Size"}};

  R().BeginFrame(kPaper);
  R().DrawSprite(Quad(rounded.get(), 15, 390, 110, 70));
  auto tinted = Quad(circle.get(), 150, 385, 80, 80);
  tinted.tint = {1, 0.85f, 0.3f, 0.85f};
  R().DrawSprite(tinted);
  auto plain = Quad(nullptr, 15, 310, 70, 50);
  plain.tint = {0.1f, 0.6f, 0.6f, 1};
  R().DrawSprite(plain);
  R().DrawSprite(Quad(checker.get(), 95, 305, 60, 60));
  auto half = Quad(rounded.get(), 165, 305, 95, 60);
  half.fill = engine::FillMethod::Horizontal;
  half.fillAmount = 0.5f;
  R().DrawSprite(half);
  // The radial fill, the vertical fill and the turned sprite have no pixel check of their own
  // further down; only the comparison with the reference picture covers them.
  auto radial = Quad(circle.get(), 20, 200, 80, 80);
  radial.fill = engine::FillMethod::Radial360;
  radial.fillAmount = 0.3f;
  R().DrawSprite(radial);
  auto rising = Quad(rounded.get(), 145, 205, 110, 70);
  rising.fill = engine::FillMethod::Vertical;
  rising.fillAmount = 0.4f;
  R().DrawSprite(rising);
  auto greyed = Quad(rounded.get(), 15, 115, 110, 70);
  greyed.material = &grey;
  R().DrawSprite(greyed);
  R().DrawSprite(Turned(rounded.get(), {200, 150}, 90, 55, 20));

  TextDraw line;
  line.text = "Parvelo 派送 123";
  line.style.size = 22;
  line.style.color = {0.15f, 0.15f, 0.2f, 1};
  line.box = {0, 55, kW, 35};
  R().DrawText(line);
  TextDraw title;
  title.text = "第1关 Stage";
  title.style.size = 26;
  title.style.bold = true;
  title.style.color = Color::White();
  title.style.outline = {0.1f, 0.2f, 0.5f, 1};
  title.style.outlineWidth = 2;
  title.box = {0, 10, kW, 40};
  R().DrawText(title);
  // Drawn last so that it darkens both lines of text, whose boxes lie between y = 10 and y = 90,
  // as well as the paper around them.
  auto dim = Quad(nullptr, 0, 0, kW, 100);
  dim.tint = {0, 0, 0, 0.55f};
  dim.material = &hole;
  R().DrawSprite(dim);
  Image shot = Shot();
  ASSERT_EQ(shot.width, kW);
  ASSERT_EQ(shot.height, kH);

  // A few facts that hold whatever the reference says.
  const auto* g = GamePixel(shot, 70, 150);
  // The point is the middle of the greyed quad. Equal channels, give or take one for rounding,
  // mean that no colour is left, whatever the brightness.
  EXPECT_TRUE(std::abs(g[0] - g[1]) <= 1 && std::abs(g[1] - g[2]) <= 1) << "grey: " << Describe(g);
  // The centre is given as fractions of the quad: 0.12 * 270 = 32.4 and 0.5 * 100 = 50, so this
  // point lies at the middle of the hole.
  EXPECT_TRUE(Near(GamePixel(shot, 32, 50), kPaper))
      << "inside the hole: " << Describe(GamePixel(shot, 32, 50));
  // Black at alpha 0.55 leaves 0.45 of what is beneath it, so the paper's red drops from 242 to
  // 109. The probe at y = 95 is above the text boxes but still under the dark quad, which ends at
  // 100.
  Color dimmed{kPaper.r * 0.45f, kPaper.g * 0.45f, kPaper.b * 0.45f, 1};
  EXPECT_TRUE(Near(GamePixel(shot, 262, 95), dimmed))
      << "outside the hole: " << Describe(GamePixel(shot, 262, 95));
  // The quad spans x = 165 to 260, so half of it ends at 212.5. The probes at 240 and 185 stand
  // well clear of that edge on either side, and at mid-height to avoid the rounded corners.
  EXPECT_TRUE(Near(GamePixel(shot, 240, 335), kPaper))
      << "right of the half fill: " << Describe(GamePixel(shot, 240, 335));
  EXPECT_FALSE(Near(GamePixel(shot, 185, 335), kPaper)) << "left of the half fill";
  EXPECT_TRUE(Near(GamePixel(shot, 50, 335), plain.tint, 1));

  fs::path reference = testing_support::Fixtures() / "sdl" / "reference.png";
  // Shot has just written frame.png, so the new reference is the very picture probed above. FAIL
  // ends the test here, so a picture nobody has looked at never counts as a pass.
  if (!fs::exists(reference)) {
    fs::copy_file(dir.Path() / "frame.png", reference);
    FAIL() << "No reference picture yet: wrote " << reference.filename()
           << " from this run. Look at it; if it is right, keep it and run again.";
  }
  std::string error;
  auto want = engine::sdl::ReadImage(reference, &error);
  ASSERT_TRUE(want) << error;
  // Both sizes must match before the loop, which uses one index for both pixel arrays.
  ASSERT_EQ(want->width, shot.width);
  ASSERT_EQ(want->height, shot.height);
  std::size_t off = 0;
  int worst = 0;
  // Four bytes make a pixel. Its difference is that of its worst channel, alpha included, so a
  // pixel is counted at most once however many channels are off.
  for (std::size_t i = 0; i < shot.rgba.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(shot.rgba[i + c] - want->rgba[i + c]));
    worst = std::max(worst, d);
    if (d > 2) ++off;
  }
  std::size_t pixels = shot.rgba.size() / 4;
  // Multiplying avoids a rounded division. With 270 * 480 = 129600 pixels, up to 648 may differ
  // before the test fails.
  if (off * 200 > pixels) {  // more than half a percent
    // Kept outside the fixture's own directory so it can be looked at after the run. The overwrite
    // option is needed because copy_file otherwise fails when an earlier run left a picture there.
    fs::path actual = fs::temp_directory_path() / "parvelo-sdl-render-actual.png";
    fs::copy_file(dir.Path() / "frame.png", actual, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << off << " of " << pixels
                  << " pixels differ from the reference by more than 2/255 (worst " << worst
                  << "); this run's picture: " << actual.string();
  }
}

TEST_F(SdlRender, ClipRectanglesCountFromTheBottomLeft) {
  // Red covers the whole window, so the red that remains on screen is the shape of the clip.
  auto red = Quad(nullptr, 0, 0, kW, kH);
  red.tint = {1, 0, 0, 1};
  // Covers x 50 to 110 and y 100 to 140. Counted from the top instead, it would show at y 340 to
  // 380 and the first two probes would find paper.
  Rect clip{50, 100, 60, 40};
  // A clip without width must hide everything and not be taken for no clip at all; the probe at
  // (80, 320) lies at its height.
  Rect empty{50, 300, 0, 40};
  Rect broken{NAN, 0, 10, 10};
  engine::log::Capture log;
  R().BeginFrame(kPaper);
  red.clip = &clip;
  R().DrawSprite(red);
  red.clip = &empty;
  R().DrawSprite(red);
  red.clip = &broken;
  // Drawn twice with the same broken clip so that the error count below can tell one report from
  // one per draw.
  R().DrawSprite(red);
  R().DrawSprite(red);
  TextDraw t;
  t.text = "clipped away";
  t.box = {0, 0, kW, kH};
  t.clip = &empty;
  R().DrawText(t);
  Image shot = Shot();
  struct Probe {
    float x, y;
    bool red;
  } probes[] = {{55, 105, true},  {105, 135, true},  {80, 145, false}, {80, 95, false},
                {45, 120, false}, {115, 120, false}, {80, 320, false}, {135, 240, false}};
  for (auto& p : probes)
    EXPECT_EQ(Near(GamePixel(shot, p.x, p.y), red.tint), p.red) << p.x << "," << p.y;
  EXPECT_EQ(log.Count(engine::log::Level::Error), 1u) << "a clip that is not a number is told once";
}

TEST_F(SdlRender, MeasuredTextHoldsWhatIsDrawn) {
  struct Case {
    const char* text;
    engine::HAlign h;
    engine::VAlign v;
    float spacing;
    float boxW;
  } cases[] = {
      {"Hello 世界 wrap test 你好派送", engine::HAlign::Left, engine::VAlign::Top, 0, 120},
      {"Hello 世界 wrap test 你好派送", engine::HAlign::Center, engine::VAlign::Middle, 0, 120},
      {"第12关 完成！", engine::HAlign::Right, engine::VAlign::Bottom, 0, 200},
      {"SPACED 间距", engine::HAlign::Center, engine::VAlign::Middle, 6, 250},
  };
  // The width is a placeholder that each case replaces; the height of 260 leaves room to tell the
  // vertical alignments apart.
  const Rect box{20, 100, 0, 260};
  for (auto& c : cases) {
    TextDraw d;
    d.text = c.text;
    d.style.size = 24;
    d.style.color = Color::Black();
    d.style.h = c.h;
    d.style.v = c.v;
    d.style.letterSpacing = c.spacing;
    d.box = box;
    d.box.w = c.boxW;
    // Measured with the same style and width as the box drawn into; another width could wrap
    // differently and the comparison would mean nothing.
    Vec2 size = R().MeasureText(d.text, d.style, d.box.w);
    ASSERT_GT(size.x, 0);
    EXPECT_LE(size.x, c.boxW) << c.text;
    // Where the measured block sits for this alignment.
    float left = box.x, bottom = box.y;
    // Left and Bottom need no shift, as the box's origin is its bottom-left corner. A block 100
    // wide centred in a box of 120 starts at 20 + 10 = 30; a block 60 high at the top has its
    // bottom at 100 + 200 = 300.
    if (c.h == engine::HAlign::Center) left += (c.boxW - size.x) / 2;
    if (c.h == engine::HAlign::Right) left += c.boxW - size.x;
    if (c.v == engine::VAlign::Top) bottom += box.h - size.y;
    if (c.v == engine::VAlign::Middle) bottom += (box.h - size.y) / 2;

    R().BeginFrame(Color::White());
    R().DrawText(d);
    Image shot = Shot();
    auto [x0, y0, x1, y1] = InkOf(shot, Color::White());
    ASSERT_GE(x1, 0) << c.text << ": nothing drawn";
    EXPECT_GE(x0, left - 1) << c.text;
    EXPECT_LE(x1, left + size.x + 1) << c.text;
    EXPECT_GE(y0, bottom - 1) << c.text;
    EXPECT_LE(y1, bottom + size.y + 1) << c.text;
    // The checks above would also pass for a measure that is far too large, so this one sets the
    // lower limit.
    EXPECT_GE(x1 - x0, size.x * 0.8f) << c.text << ": the measure is much wider than the ink";
  }
  // The same text under each alignment moves by exactly what its measure implies.
  TextDraw d;
  d.text = "派送 Go";
  d.style.size = 24;
  d.style.color = Color::Black();
  d.box = box;
  d.box.w = 230;
  Vec2 size = R().MeasureText(d.text, d.style, d.box.w);
  // Filled on the first pass, which is Left and Top; the other passes are compared with it, so
  // those two must stay first in their loops.
  Ink origin;
  for (auto h : {engine::HAlign::Left, engine::HAlign::Center, engine::HAlign::Right})
    for (auto v : {engine::VAlign::Top, engine::VAlign::Middle, engine::VAlign::Bottom}) {
      d.style.h = h;
      d.style.v = v;
      R().BeginFrame(Color::White());
      R().DrawText(d);
      Ink k = InkOf(Shot(), Color::White());
      if (h == engine::HAlign::Left && v == engine::VAlign::Top) origin = k;
      // The shift is a share of the spare width: none for Left, half for Center, all for Right.
      float dx = (d.box.w - size.x) * (h == engine::HAlign::Left     ? 0
                                       : h == engine::HAlign::Center ? 0.5f
                                                                     : 1);
      // Measured downwards from Top, which is why the check below subtracts this pass's y1 from
      // the origin's.
      float dy = (box.h - size.y) * (v == engine::VAlign::Top      ? 0
                                     : v == engine::VAlign::Middle ? 0.5f
                                                                   : 1);
      // Half of an odd spare width is not a whole pixel, so the position may be off by one, while
      // the ink's width must stay identical.
      EXPECT_NEAR(k.x0 - origin.x0, dx, 1) << static_cast<int>(h) << "/" << static_cast<int>(v);
      EXPECT_NEAR(origin.y1 - k.y1, dy, 1) << static_cast<int>(h) << "/" << static_cast<int>(v);
      EXPECT_EQ(k.x1 - k.x0, origin.x1 - origin.x0) << "same ink, only moved";
    }

  TextStyle st;
  st.size = 24;
  // A width of 0 sets no limit, so this is the length of the unbroken line of eight characters.
  Vec2 one = R().MeasureText("派送派送派送派送", st, 0);
  // Half the line holds four of the eight characters; the extra unit keeps rounding from pushing
  // the fourth onto another line.
  Vec2 wrapped = R().MeasureText("派送派送派送派送", st, one.x / 2 + 1);
  EXPECT_NEAR(wrapped.x, one.x / 2, 2);
  EXPECT_GT(wrapped.y, one.y * 1.8f) << "two lines";
  EXPECT_EQ(R().MeasureText("派送派送派送派送", st, one.x), one) << "fits in its own width";
  st.wrap = false;
  EXPECT_EQ(R().MeasureText("派送派送派送派送", st, 10), one) << "no wrapping asked";
}

TEST_F(SdlRender, PicturesOfAScreenLeftBehindAreFreedAndMadeAgainWhenItComesBack) {
  auto rounded = store.Load<engine::Sprite>("rounded");
  auto circle = store.Load<engine::Sprite>("circle");
  ASSERT_TRUE(rounded && circle);
  // Draws one frame with or without the circle, so the circle's texture can go out of use while
  // the other stays in use.
  auto draw = [&](bool both) {
    R().ForceRedraw();  // drawn whole, not in part
    R().BeginFrame(kPaper);
    R().DrawSprite(Quad(rounded.get(), 10, 10, 60, 40));
    if (both) R().DrawSprite(Quad(circle.get(), 80, 10, 50, 50));
    return Shot();
  };
  const Image first = draw(true);
  EXPECT_EQ(R().Stats().textures, 2u);
  draw(false);
  EXPECT_EQ(R().Stats().textures, 2u) << "kept for a while after its last frame";
  // With no keeping time left, the next frame that does not draw the circle lets its texture go.
  R().KeepUnusedPictures(0);
  draw(false);
  EXPECT_EQ(R().Stats().textures, 1u) << "the circle is no longer drawn";
  // The circle has to be loaded anew here, and byte-for-byte equality shows that this leaves no
  // trace in the picture.
  EXPECT_TRUE(draw(true).rgba == first.rgba) << "made again, the same";
  EXPECT_EQ(R().Stats().textures, 2u);
}

TEST_F(SdlRender, ANewScreenFreesThePicturesAndLinesOfTheOneBeforeAtOnce) {
  auto rounded = store.Load<engine::Sprite>("rounded");
  auto circle = store.Load<engine::Sprite>("circle");
  auto checker = store.Load<engine::Sprite>("checker");
  ASSERT_TRUE(rounded && circle && checker);
  // The values are used as bits: 3 is kMap and kShop together, so a window over the shop draws the
  // checker and the rounded sprite under the map's title. The circle is drawn only when the value
  // is exactly kMap.
  enum Screen { kMap = 1, kShop = 2, kWindowOverShop = 3 };
  auto draw = [&](int screen) {
    R().BeginFrame(kPaper);
    TextDraw title;
    title.box = {10, 300, 200, 40};
    title.style.size = 20;
    title.style.color = Color{0, 0, 0, 1};
    title.text = screen & kMap ? "派送" : "关卡";
    R().DrawText(title);
    if (screen & kShop) R().DrawSprite(Quad(checker.get(), 140, 10, 64, 64));
    if (screen & kMap) R().DrawSprite(Quad(rounded.get(), 10, 10, 60, 40));
    if (screen == kMap) R().DrawSprite(Quad(circle.get(), 80, 10, 50, 50));
    return Shot();
  };
  draw(kMap);
  EXPECT_EQ(R().Stats().textures, 2u);
  // Later checks count from here, so it does not matter whether the first frame was itself counted
  // as a screen.
  const std::size_t entered = R().ScreensEntered();
  const Image shop = draw(kShop);
  EXPECT_EQ(R().ScreensEntered(), entered + 1);
  // The keeping time is left at its default, so it is the change of screen, not age, that frees
  // the map's two pictures.
  EXPECT_EQ(R().Stats().textures, 1u) << "only the new screen's picture, not two seconds later";
  EXPECT_EQ(R().Stats().textLines, 1u);
  draw(kWindowOverShop);  // half of it new: what is under it stays, nothing is freed
  EXPECT_EQ(R().ScreensEntered(), entered + 1);
  EXPECT_EQ(R().Stats().textures, 2u);
  EXPECT_TRUE(draw(kShop).rgba == shop.rgba);
}

TEST(SdlRenderFont, AFaceSetToAnotherSizeDrawsAsOneOpenedAtIt) {
  // More sizes, boldness and outlines than faces: faces are set to new sizes
  // while the frame is drawn. The same frame with a face for each must match.
  auto draw = [](std::size_t faces) {
    // The number of faces is part of the window's configuration, so each run opens its own window
    // instead of using the fixture.
    auto config = sdl_testing::OffscreenConfig(kW, kH);
    config.fontFaces = faces;
    auto window = sdl_testing::OpenWindow(config);
    EXPECT_TRUE(window);
    if (!window) return Image{};
    auto& r = window->Sdl();
    r.BeginFrame(kPaper);
    // Eight different combinations of size, boldness and outline: more than the 2 faces of one run
    // and fewer than the 16 of the other.
    const struct {
      float size;
      bool bold;
      float outline;
    } cases[] = {{14, false, 0}, {30, true, 0}, {22, false, 2}, {40, false, 0},
                 {18, true, 3},  {14, true, 0}, {26, false, 0}, {30, false, 1}};
    // Boxes 48 high at steps of 56 never overlap. The first starts at y = 430 and the eighth at
    // 430 - 7 * 56 = 38, still inside the window.
    float y = kH - 50;
    for (const auto& c : cases) {
      TextDraw d;
      d.text = "派送 Parcel 12";
      d.box = {4, y, kW - 8, 48};
      d.style.size = c.size;
      d.style.bold = c.bold;
      d.style.color = Color{0, 0, 0, 1};
      d.style.outline = Color{1, 1, 1, 1};
      d.style.outlineWidth = c.outline;
      r.DrawText(d);
      y -= 56;
    }
    r.EndFrame();
    window->Present();
    TempDir dir;
    EXPECT_TRUE(r.SaveScreenshot(dir.Path() / "text.png"));
    // Shows that the limit was really kept, without which the run with two faces would prove
    // nothing.
    EXPECT_LE(r.Stats().fonts, faces);
    std::string error;
    auto img = engine::sdl::ReadImage(dir.Path() / "text.png", &error);
    EXPECT_TRUE(img) << error;
    return img ? *img : Image{};
  };
  const Image shared = draw(2), own = draw(16);
  // Two failed runs would both return empty pictures and compare equal, so emptiness is ruled out
  // first.
  ASSERT_FALSE(own.rgba.empty());
  EXPECT_TRUE(shared.rgba == own.rgba);
}

TEST_F(SdlRender, UnreadablePicturesAreToldOnceAndSkipped) {
  TempDir assets;
  testing_support::WriteFile(
      assets.Path(), "gone.svg",
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>");
  // A PNG header that promises a picture and then stops.
  testing_support::WriteFile(
      assets.Path(), "cut.png",
      std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10", 24));
  engine::ResourceStore files(assets.Path());
  auto gone = files.Load<engine::Sprite>("gone");
  auto cut = files.Load<engine::Sprite>("cut");
  ASSERT_TRUE(gone && cut);
  // The sprite was loaded while its file existed. Removing the file before the first draw makes
  // the failure happen when the pixels are needed.
  fs::remove(assets.Path() / "gone.svg");
  // Starts after loading, so only errors reported while drawing are counted.
  engine::log::Capture log;
  R().BeginFrame(kPaper);
  // Nine draws with three different faults must give three errors: one for each file and one for
  // the corner that is not finite.
  for (int i = 0; i < 3; ++i) {
    R().DrawSprite(Quad(gone.get(), 0, 0, 50, 50));
    R().DrawSprite(Quad(cut.get(), 0, 0, 50, 50));
    auto bad = Quad(gone.get(), 0, 0, 50, 50);
    bad.corners[2] = {INFINITY, 3};
    R().DrawSprite(bad);
  }
  Image shot = Shot();
  EXPECT_TRUE(Near(GamePixel(shot, 25, 25), kPaper)) << "nothing drawn";
  ASSERT_EQ(log.Count(engine::log::Level::Error), 3u);
  EXPECT_TRUE(log.Contains("gone.svg"));
  EXPECT_TRUE(log.Contains("cut.png"));
  EXPECT_TRUE(log.Contains("not numbers"));
}

TEST(SdlRenderFont, AMissingFontIsToldAndTextIsEstimated) {
  TempDir dir;
  auto config = sdl_testing::OffscreenConfig(90, 160);
  config.font = dir.Path() / "no-such-font.ttf";
  // Must exist before the window opens, so the error is caught whichever step first tries the
  // font.
  engine::log::Capture log;
  auto window = sdl_testing::OpenWindow(config);
  ASSERT_TRUE(window);
  auto& r = window->Sdl();
  TextStyle st;
  EXPECT_GT(r.MeasureText("派送", st, 0).x, 0);
  r.BeginFrame(kPaper);
  TextDraw d;
  d.text = "派送";
  d.box = {0, 0, 90, 160};
  // Measuring once and drawing twice all need the font, yet the log may hold just one error.
  r.DrawText(d);
  r.DrawText(d);
  r.EndFrame();
  window->Present();
  EXPECT_FALSE(r.FontReady());
  EXPECT_EQ(log.Count(engine::log::Level::Error), 1u);
  EXPECT_TRUE(log.Contains("no-such-font.ttf"));
}

TEST(SdlScreenshot, WholeWindowWrittenWholeOrNotAtAll) {
  auto window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(400, 480));  // bars of 65 px
  ASSERT_TRUE(window);
  auto& r = window->Sdl();
  TempDir dir;
  engine::log::Capture log;
  EXPECT_FALSE(r.SaveScreenshot(dir.Path() / "early.png")) << "no frame shown yet";
  // The output size is that of the game area, without the bars at the sides.
  EXPECT_EQ(r.OutputSize(), Vec2(270, 480));
  r.BeginFrame(kPaper);
  auto blue = Quad(nullptr, 0, 0, 270, 480);
  blue.tint = {0, 0, 1, 1};
  r.DrawSprite(blue);
  r.EndFrame();
  window->Present();
  // If the unfinished frame leaked into the file, the blue and the paper-coloured bars checked
  // below would be black.
  r.BeginFrame(Color::Black());  // a frame being drawn is not what is saved
  ASSERT_TRUE(r.SaveScreenshot(dir.Path() / "shot.png"));
  r.EndFrame();
  // The parent directory does not exist. The call must report that and not create it, which the
  // listing below also confirms.
  EXPECT_FALSE(r.SaveScreenshot(dir.Path() / "missing" / "shot.png"));
  EXPECT_TRUE(log.Contains("missing"));
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"shot.png"}) << "no temporary file left behind";
  auto img = engine::sdl::ReadImage(dir.Path() / "shot.png");
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 400);
  // The bars take the colour given to BeginFrame.
  EXPECT_TRUE(Near(img->At(10, 240), kPaper)) << "left bar: " << Describe(img->At(10, 240));
  EXPECT_TRUE(Near(img->At(390, 240), kPaper)) << "right bar";
  // The game area covers columns 65 to 334, so these probes sit one column inside its left edge
  // and on its last column.
  EXPECT_TRUE(Near(img->At(66, 240), blue.tint)) << "game area: " << Describe(img->At(66, 240));
  EXPECT_TRUE(Near(img->At(334, 240), blue.tint));
}

}  // namespace

#endif
