// The desktop renderer draws a frame only when it differs from the frame the
// window shows (offscreen window, software renderer).
#if PARVELO_HAVE_SDL

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "DrawTestKit.hpp"
#include "SdlImage.hpp"
#include "SdlTestWindow.hpp"
#include "engine/Application.hpp"
#include "engine/Resources.hpp"
#include "support/HeadlessApp.hpp"

namespace fs = std::filesystem;
using engine::Color;
using engine::SpriteDraw;
using engine::TextDraw;
using engine::Vec2;
using testing_support::TempDir;

using draw_testing::Quad;

namespace {

constexpr int kW = 180, kH = 320;
const Color kPaper{0.95f, 0.93f, 0.88f, 1};
const Color kBlue{0, 0, 1, 1};
const Color kRed{1, 0, 0, 1};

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
    hole.vectors["centre"] = {0.5f, 0.5f, 0, 0};
    hole.floats["radius"] = 0.1f;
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
      {"character offsets",
       [](Scene& s) {
         s.countdown.charOffsets = {0, 2};
       }},
      {"quad moves", [](Scene& s) { s.quad.corners[2].x += 0.5f; }},
      {"tint", [](Scene& s) { s.quad.tint.a = 0.9f; }},
      {"fill",
       [](Scene& s) {
         s.quad.fill = engine::FillMethod::Horizontal;
         s.quad.fillAmount = 0.5f;
       }},
      {"clip", [](Scene& s) { s.clip.w = 60; }},
      {"clear colour", [](Scene& s) { s.clear = Color::Black(); }},
      {"the hole's material changed in place", [](Scene& s) { s.hole.floats["radius"] = 0.2f; }},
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

// Frames drawn again only where they changed must show what drawing them
// whole shows: every change below is small, among scaled, turned, clipped and
// dimmed pictures and outlined text. (Where the software renderer cannot
// draw a part exactly, the frame is drawn whole; the pixels must match either way.)
TEST_F(SdlRedraw, FramesDrawnInPartMatchFramesDrawnWhole) {
  engine::ResourceStore store{testing_support::Fixtures() / "sdl"};
  auto rounded = store.Load<engine::Sprite>("rounded");
  auto circle = store.Load<engine::Sprite>("circle");
  ASSERT_TRUE(rounded && circle);
  struct Picture {
    SpriteDraw backdrop = Quad(0, 0, kW, kH, {0.9f, 0.85f, 0.7f, 1});
    SpriteDraw badge = Quad(13.3f, 250.7f, 71.5f, 47.2f, Color::White());
    SpriteDraw ball = Quad(100, 180, 37, 37, {1, 1, 1, 0.8f});
    SpriteDraw turned;
    SpriteDraw strip = Quad(0, 90, kW, 24, {0.2f, 0.5f, 0.2f, 1});
    engine::Rect stripClip{30, 80, 100, 40};
    TextDraw timer, title;
    engine::Material hole;
    SpriteDraw dim = Quad(0, 0, kW, 70, {0, 0, 0, 0.5f});
  };
  Picture p;
  p.badge.sprite = rounded.get();
  p.ball.sprite = circle.get();
  p.turned = Quad(0, 0, 0, 0, Color::White());
  p.strip.clip = &p.stripClip;
  p.timer.text = "0:28:42";
  p.timer.style.size = 20;
  p.timer.style.color = Color::Black();
  p.timer.box = {10, 120, 90, 30};
  p.title.text = "第1关";
  p.title.style.size = 26;
  p.title.style.color = Color::White();
  p.title.style.outline = {0.1f, 0.2f, 0.5f, 1};
  p.title.style.outlineWidth = 2;
  p.title.box = {60, 20, 120, 40};
  p.hole.shader = "hole";
  p.hole.vectors["centre"] = {0.3f, 0.5f, 0, 0};
  p.hole.floats["radius"] = 0.1f;
  p.dim.material = &p.hole;
  auto turn = [&](float degrees, Vec2 centre) {
    float a = degrees * 3.14159265f / 180, c = std::cos(a), n = std::sin(a);
    Vec2 local[4] = {{-25, -15}, {-25, 15}, {25, 15}, {25, -15}};
    for (int i = 0; i < 4; ++i)
      p.turned.corners[i] = {centre.x + local[i].x * c - local[i].y * n,
                             centre.y + local[i].x * n + local[i].y * c};
  };
  turn(20, {60, 200});
  p.turned.sprite = rounded.get();
  auto frame = [&] {
    R().BeginFrame(kPaper);
    for (const SpriteDraw* d : {&p.backdrop, &p.badge, &p.ball, &p.turned, &p.strip})
      R().DrawSprite(*d);
    R().DrawText(p.timer);
    R().DrawText(p.title);
    R().DrawSprite(p.dim);
    R().EndFrame();
    window->Present();
  };
  // inPart: drawn again only where it changed. The first change is drawn
  // whole (the other target is a whole frame behind); the title sits on the
  // dimmed strip, which a part may not cut on this renderer.
  struct Step {
    const char* what;
    std::function<void()> change;
    bool inPart;
  } steps[] = {
      // With two targets, the second one has no frame yet: it is drawn whole.
      {"the timer ticks", [&] { p.timer.text = "0:28:43"; }, R().Targets() == 1},
      {"and again", [&] { p.timer.text = "0:28:44"; }, true},
      {"the ball moves by a fraction",
       [&] {
         for (auto& c : p.ball.corners) c = c + Vec2{3.4f, -2.2f};
       },
       true},
      {"the turned picture turns",
       [&] {
         turn(27, {62, 201});
       },
       true},
      {"the clipped strip slides under its clip",
       [&] {
         for (auto& c : p.strip.corners) c.x += 7;
       },
       true},
      {"the title gets wavy",
       [&] {
         p.title.charOffsets = {0, 1.5f, -2, 3};
       },
       false},
      {"the hole moves",
       [&] {
         p.hole.vectors["centre"] = {0.32f, 0.5f, 0, 0};
       },
       true},
      {"the ball fades", [&] { p.ball.tint.a = 0.4f; }, true},
  };
  frame();
  auto matchesWhole = [&](const char* what) {
    auto part = Shot();
    R().ForceRedraw();
    frame();
    auto whole = Shot();
    ASSERT_EQ(part.rgba.size(), whole.rgba.size());
    int worst = 0;
    std::size_t off = 0, first = 0;
    for (std::size_t i = 0; i < part.rgba.size(); ++i) {
      int d = std::abs(part.rgba[i] - whole.rgba[i]);
      worst = std::max(worst, d);
      if (d > 2 && off++ == 0) first = i / 4;
    }
    EXPECT_EQ(off, 0u) << what << ": worst difference " << worst << " first at x " << first % kW
                       << ", row " << first / kW;
  };
  for (auto& step : steps) {
    step.change();
    std::size_t before = R().FramesRasterisedInPart();
    frame();
    EXPECT_EQ(R().FramesRasterisedInPart() > before, step.inPart) << step.what;
    matchesWhole(step.what);
  }
  std::size_t drawnInPart = R().FramesRasterisedInPart();
  // Changes frame after frame: the two targets take turns, each one frame
  // behind the other, so each must catch up on the change it did not see.
  // Every other frame changes somewhere else.
  const char* ticks[] = {"0:30:01", "0:30:02", "0:31:13"};
  for (const char* tick : ticks) {
    p.timer.text = tick;
    frame();
    for (auto& c : p.strip.corners) c.x -= 5;
    frame();
  }
  EXPECT_GE(R().FramesRasterisedInPart(), drawnInPart + 5);
  matchesWhole("a run of changes");

  // A window wider than the game: parts lie in the game area, the bars stay.
  window.reset();
  window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(400, kH));
  ASSERT_TRUE(window);
  frame();
  for (const char* tick : {"0:40:00", "0:40:01", "0:40:02"}) {
    p.timer.text = tick;
    frame();
  }
  EXPECT_EQ(R().FramesRasterisedInPart(), R().Targets() == 1 ? 3u : 2u);
  matchesWhole("pillarboxed");

  // A part that would cut through a scaled picture (a small bitmap stretched over the
  // whole game): drawn whole on this renderer.
  auto checker = store.Load<engine::Sprite>("checker");
  ASSERT_TRUE(checker);
  p.backdrop.sprite = checker.get();
  frame();
  frame();
  R().ForceRedraw();
  frame();
  std::size_t inPart = R().FramesRasterisedInPart();
  p.timer.text = "0:29:00";
  frame();
  EXPECT_EQ(R().FramesRasterisedInPart(), inPart);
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

#if PARVELO_HAVE_SDL
TEST(SdlRedrawLayer, FramesStartedFromTheStillLayerMatchFramesDrawnWhole) {
  engine::ResourceStore store{testing_support::Fixtures() / "sdl"};
  auto rounded = store.Load<engine::Sprite>("rounded");
  auto circle = store.Load<engine::Sprite>("circle");
  ASSERT_TRUE(rounded && circle);
  // Still calls first (as the ground and the car come first on a stage), a
  // small mark moving among them (as the landing marks on the car), then a
  // moving picture, still calls over it and beside it (as the panel and the
  // buttons over the belt), then an optional full-window cover.
  struct State {
    Color badgeTint = Color::White();
    float ballX = 10;
    float markY = 200;
    bool mark = true;
    bool cover = false;
  };
  auto draw = [&](engine::SdlRenderer& r, const State& s) {
    engine::Rect clip{30, 80, 100, 40};
    r.BeginFrame(kPaper);
    r.DrawSprite(Quad(0, 0, kW, kH, {0.9f, 0.85f, 0.7f, 1}));
    if (s.mark) r.DrawSprite(Quad(kW - 30, s.markY, 20, 20, {0.8f, 0.1f, 0.1f, 0.6f}));
    auto badge = Quad(13.3f, 250.7f, 71.5f, 47.2f, s.badgeTint);
    badge.sprite = rounded.get();
    r.DrawSprite(badge);
    auto strip = Quad(0, 90, kW, 24, {0.2f, 0.5f, 0.2f, 1});
    strip.clip = &clip;
    r.DrawSprite(strip);
    TextDraw title;
    title.text = "第1关";
    title.style.size = 26;
    title.style.color = Color::Black();
    title.box = {40, 160, 100, 40};
    r.DrawText(title);
    r.DrawSprite(Quad(120, 20, 40, 40, {0.1f, 0.1f, 0.6f, 0.7f}));
    // Large enough that each frame is drawn whole, not in part.
    auto ball = Quad(s.ballX, 60, 130, 200, {1, 1, 1, 0.8f});
    ball.sprite = circle.get();
    r.DrawSprite(ball);
    r.DrawSprite(Quad(0, 100, kW, 30, {0.1f, 0.3f, 0.5f, 0.5f}));  // crosses the ball's path
    auto knob = Quad(kW - 40, 10, 30, 30, Color::White());         // apart from everything
    knob.sprite = rounded.get();
    r.DrawSprite(knob);
    if (s.cover) r.DrawSprite(Quad(0, 0, kW, kH, {0.3f, 0.3f, 0.3f, 1}));
    r.EndFrame();
  };
  std::vector<State> states;
  State s;
  for (int i = 0; i < 5; ++i, s.ballX += 7, s.markY -= 3) states.push_back(s);
  s.badgeTint = {1, 0.7f, 0.7f, 1};  // a still call changes: the layer is made again
  for (int i = 0; i < 5; ++i, s.ballX += 7, s.markY -= 3) states.push_back(s);
  s.mark = false;  // a call fewer: the later ones are found a place earlier
  for (int i = 0; i < 3; ++i, s.ballX += 7) states.push_back(s);
  s.cover = true;
  states.push_back(s);
  s.cover = false;
  for (int i = 0; i < 3; ++i, s.ballX += 7) states.push_back(s);

  TempDir dir;
  auto shot = [&](engine::SdlPlatform& w, const std::string& name) {
    fs::path file = dir.Path() / name;
    EXPECT_TRUE(w.Sdl().SaveScreenshot(file));
    auto img = engine::sdl::ReadImage(file);
    return img ? img->rgba : std::vector<std::uint8_t>{};
  };
  std::vector<std::vector<std::uint8_t>> run;
  {
    auto window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(kW, kH));
    ASSERT_TRUE(window);
    for (const State& st : states) {
      draw(window->Sdl(), st);
      window->Present();
      run.push_back(shot(*window, "run.png"));
    }
    EXPECT_GE(window->Sdl().FramesFromLayer(), 9u);
    EXPECT_EQ(window->Sdl().LayersMade(), 2u);
  }
  for (std::size_t i = 0; i < states.size(); ++i) {
    auto window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(kW, kH));
    ASSERT_TRUE(window);
    draw(window->Sdl(), states[i]);  // a first frame: drawn whole, call by call
    window->Present();
    EXPECT_TRUE(shot(*window, "whole.png") == run[i]) << "frame " << i;
  }
}
#endif
