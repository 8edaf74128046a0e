// The desktop renderer draws a frame only when it differs from the frame the
// window shows (offscreen window, software renderer).
#if PARVELO_HAVE_SDL

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "SdlImage.hpp"
#include "SdlTestWindow.hpp"
#include "engine/Application.hpp"
#include "engine/Resources.hpp"
#include "support/TestApp.hpp"

namespace fs = std::filesystem;
using engine::Color;
using engine::SpriteDraw;
using engine::TextDraw;
using engine::Vec2;
using testing_support::TempDir;

namespace {

constexpr int kW = 180, kH = 320;
const Color kPaper{0.95f, 0.93f, 0.88f, 1};
const Color kBlue{0, 0, 1, 1};
const Color kRed{1, 0, 0, 1};

SpriteDraw Quad(float x, float y, float w, float h, Color tint) {
  SpriteDraw d;
  d.corners[0] = {x, y};
  d.corners[1] = {x, y + h};
  d.corners[2] = {x + w, y + h};
  d.corners[3] = {x + w, y};
  d.tint = tint;
  return d;
}

bool Near(const std::uint8_t* p, Color c, int tolerance = 3) {
  auto ch = [](float v) { return static_cast<int>(std::lround(v * 255)); };
  return std::abs(p[0] - ch(c.r)) <= tolerance && std::abs(p[1] - ch(c.g)) <= tolerance &&
         std::abs(p[2] - ch(c.b)) <= tolerance;
}

// What one frame draws: a quad, a countdown text and a dimmed strip with a hole.
struct Scene {
  Color clear = kPaper;
  SpriteDraw quad = Quad(20, 200, 100, 80, kBlue);
  TextDraw countdown;
  engine::Material hole;
  SpriteDraw dim = Quad(0, 0, kW, 60, {0, 0, 0, 0.5f});
  engine::Rect clip{0, 0, kW, kH};
  bool extra = false;
  Scene() {
    countdown.text = "00:10";
    countdown.style.size = 24;
    countdown.style.color = Color::Black();
    countdown.box = {0, 100, kW, 40};
    hole.shader = "hole";
    hole.vectors["_Center"] = {0.5f, 0.5f, 0, 0};
    hole.floats["_Silder"] = 0.1f;
    dim.material = &hole;
    quad.clip = &clip;
  }
};

class SdlRedraw : public ::testing::Test {
 protected:
  void SetUp() override {
    window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(kW, kH));
    ASSERT_TRUE(window);
  }
  engine::SdlRenderer& R() { return window->Sdl(); }
  void Frame(const Scene& s) {
    R().BeginFrame(s.clear);
    R().DrawSprite(s.quad);
    R().DrawText(s.countdown);
    R().DrawSprite(s.dim);
    if (s.extra) R().DrawSprite(Quad(140, 280, 20, 20, kRed));
    R().EndFrame();
    window->Present();
  }
  engine::sdl::Image Shot() {
    fs::path file = dir.Path() / "shot.png";
    EXPECT_TRUE(R().SaveScreenshot(file));
    auto img = engine::sdl::ReadImage(file);
    EXPECT_TRUE(img);
    return img ? *img : engine::sdl::Image{};
  }
  // Pixel at a game point (origin bottom-left).
  static const std::uint8_t* At(const engine::sdl::Image& img, int x, int y) {
    return img.At(x, img.height - 1 - y);
  }

  TempDir dir;
  std::unique_ptr<engine::SdlPlatform> window;
};

TEST_F(SdlRedraw, IdenticalFramesAreDrawnAndShownOnce) {
  Scene s;
  for (int i = 0; i < 5; ++i) Frame(s);
  EXPECT_EQ(R().FramesFinished(), 5u);
  EXPECT_EQ(R().FramesRasterised(), 1u);
  EXPECT_EQ(R().FramesPresented(), 1u);
  EXPECT_EQ(R().DrawCallsLastFrame(), 3u) << "a skipped frame counts what it would have drawn";
  // The same values from new objects (as a frame loop builds them) still match.
  Scene copy;
  Frame(copy);
  EXPECT_EQ(R().FramesRasterised(), 1u);
}

TEST_F(SdlRedraw, AnyChangeDrawsTheFrameAgain) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
  } cases[] = {
      {"the countdown ticks", [](Scene& s) { s.countdown.text = "00:09"; }},
      {"text colour", [](Scene& s) { s.countdown.style.color = kRed; }},
      {"text box", [](Scene& s) { s.countdown.box.y += 1; }},
      {"character offsets", [](Scene& s) { s.countdown.charOffsets = {0, 2}; }},
      {"quad moves", [](Scene& s) { s.quad.corners[2].x += 0.5f; }},
      {"tint", [](Scene& s) { s.quad.tint.a = 0.9f; }},
      {"fill", [](Scene& s) {
         s.quad.fill = engine::FillMethod::Horizontal;
         s.quad.fillAmount = 0.5f;
       }},
      {"clip", [](Scene& s) { s.clip.w = 60; }},
      {"clear colour", [](Scene& s) { s.clear = Color::Black(); }},
      {"the hole's material changed in place", [](Scene& s) { s.hole.floats["_Silder"] = 0.2f; }},
      {"one more draw call", [](Scene& s) { s.extra = true; }},
  };
  Scene s;
  Frame(s);
  for (auto& c : cases) {
    std::size_t before = R().FramesRasterised(), shown = R().FramesPresented();
    Scene changed;
    c.change(changed);
    Frame(changed);
    EXPECT_EQ(R().FramesRasterised(), before + 1) << c.what;
    EXPECT_EQ(R().FramesPresented(), shown + 1) << c.what;
    Frame(changed);
    EXPECT_EQ(R().FramesRasterised(), before + 1) << c.what << ", repeated";
    Frame(s);  // back to the first picture: compared with the last frame, not the first
    EXPECT_EQ(R().FramesRasterised(), before + 2) << c.what << ", undone";
  }
}

TEST_F(SdlRedraw, ScreenshotsShowTheCurrentPictureAfterSkippedFrames) {
  Scene blue, red;
  red.quad.tint = kRed;
  red.countdown.text = "00:09";
  // Two targets take turns: the picture must come from the one shown last,
  // after an odd or an even number of skipped frames.
  struct Step {
    const Scene* scene;
    int frames;
    Color quad;
  } steps[] = {{&blue, 3, kBlue}, {&red, 2, kRed}, {&blue, 4, kBlue}, {&red, 1, kRed}};
  for (auto& step : steps) {
    for (int i = 0; i < step.frames; ++i) Frame(*step.scene);
    auto shot = Shot();
    ASSERT_EQ(shot.width, kW);
    EXPECT_TRUE(Near(At(shot, 70, 240), step.quad)) << "quad of the current frame";
    EXPECT_TRUE(Near(At(shot, 90, 30), kPaper)) << "inside the hole";
    EXPECT_FALSE(Near(At(shot, 5, 30), kPaper)) << "the dimmed strip";
  }
  EXPECT_EQ(R().FramesRasterised(), 4u);
  EXPECT_EQ(R().FramesPresented(), 4u);
}

TEST_F(SdlRedraw, WindowEventsShowTheLastFrameAgainOrRedrawIt) {
  Scene s, red;
  red.quad.tint = kRed;
  Frame(red);  // the other target holds an older picture
  Frame(s);
  std::vector<engine::PlatformEvent> events;
  window->PollEvents(events);  // whatever the window system said on opening
  Frame(s);
  std::size_t drawn = R().FramesRasterised(), shown = R().FramesPresented();

  window->PostExposed();
  window->PollEvents(events);
  Frame(s);
  EXPECT_EQ(R().FramesRasterised(), drawn) << "uncovered: nothing to draw again";
  EXPECT_EQ(R().FramesPresented(), shown + 1) << "uncovered: shown again";
  EXPECT_TRUE(Near(At(Shot(), 70, 240), kBlue)) << "the picture shown again is the current one";
  Frame(s);
  EXPECT_EQ(R().FramesPresented(), shown + 1) << "once";

  R().ForceRedraw();
  Frame(s);
  EXPECT_EQ(R().FramesRasterised(), drawn + 1);
  EXPECT_EQ(R().FramesPresented(), shown + 2);

  window->ResizeWindow(360, 640);
  window->PollEvents(events);
  Frame(s);
  EXPECT_EQ(R().FramesRasterised(), drawn + 2) << "new targets after a resize";
  auto shot = Shot();
  ASSERT_EQ(shot.width, 360);
  EXPECT_TRUE(Near(At(shot, 70, 240), kBlue));

  R().DeviceReset();
  Frame(s);
  EXPECT_EQ(R().FramesRasterised(), drawn + 3) << "the device lost its textures";
}

// A label whose text follows a clock, as a countdown shown by the frame loop.
struct Countdown : engine::FrameSystem {
  int seconds = 10;
  void Draw(engine::Renderer& r, engine::DrawPhase phase) override {
    if (phase != engine::DrawPhase::FrontCanvases) return;
    TextDraw t;
    t.text = "00:" + std::to_string(seconds);
    t.style.size = 30;
    t.box = {0, 0, kW, kH};
    r.DrawText(t);
  }
};

TEST(SdlRedrawLoop, AnIdleFrameLoopDrawsOnlyWhenTheCountdownTicks) {
  auto owned = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(kW, kH));
  ASSERT_TRUE(owned);
  engine::SdlRenderer& r = owned->Sdl();
  engine::Application app(std::move(owned));
  auto clock = std::make_shared<Countdown>();
  app.AddSystem(clock);
  app.Run(6);
  EXPECT_EQ(r.FramesFinished(), 6u);
  EXPECT_EQ(r.FramesRasterised(), 1u);
  clock->seconds = 9;
  app.Run(6);
  EXPECT_EQ(r.FramesRasterised(), 2u);
  EXPECT_EQ(r.FramesPresented(), 2u);
}

}  // namespace

#endif
