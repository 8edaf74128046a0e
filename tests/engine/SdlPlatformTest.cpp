// The desktop backend's window, input and frame loop (offscreen window).
#if PARVELO_HAVE_SDL

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SdlImage.hpp"
#include "SdlTestWindow.hpp"
#include "engine/Application.hpp"
#include "support/HeadlessApp.hpp"

using engine::PlatformEvent;
using engine::Vec2;

namespace {

// Drives a real window offscreen: input is posted to it, drained as platform events, and compared
// with the game coordinates, pause state or frame requests it should cause. Most tests talk to the
// window directly; the last hands it to an Application and runs whole frames, ending with a pixel
// read back from a screenshot. Events wait in the window until they are polled. This helper drains
// them all and returns one type, so the others are lost to a later call, and tests that need
// several types in order poll for themselves.
std::vector<PlatformEvent> Poll(engine::SdlPlatform& p, PlatformEvent::Type only) {
  std::vector<PlatformEvent> all, out;
  p.PollEvents(all);
  for (auto& e : all)
    if (e.type == only) out.push_back(e);
  return out;
}

TEST(SdlWindow, GameAreaAndPointerFollowTheWindowShape) {
  struct Case {
    int w, h;
    engine::ScreenSize screen;
    int clickX, clickY;
    Vec2 game;
  } cases[] = {
      {1000, 1000, {562, 1000}, 500, 500, {281, 500}},     // pillarboxed, centre to centre
      {1000, 1000, {562, 1000}, 219, 999, {0, 1}},         // bottom-left of the area
      {1080, 2340, {1080, 2340}, 540, 1170, {540, 1170}},  // tall phone: the whole window
  };
  for (auto& c : cases) {
    auto window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(c.w, c.h));
    ASSERT_TRUE(window);
    engine::ScreenSize s = window->Screen();
    EXPECT_EQ(s.width, c.screen.width) << c.w << " x " << c.h;
    EXPECT_EQ(s.height, c.screen.height) << c.w << " x " << c.h;
    EXPECT_EQ(window->GetRenderer().OutputSize(),
              Vec2(static_cast<float>(c.screen.width), static_cast<float>(c.screen.height)));
    // In the square window the area is 562 wide (1000 * 9 / 16, rounded down) and starts at x =
    // 219. A click at 500,500 becomes 500 - 219 = 281 across and 1000 - 500 = 500 up; one at
    // 219,999 becomes 0,1.
    window->PostMouseButton(c.clickX, c.clickY, true);
    window->PostMouseButton(c.clickX, c.clickY, false);
    std::vector<PlatformEvent> all;
    window->PollEvents(all);
    std::vector<PlatformEvent> pointer;
    for (auto& e : all)
      if (e.type == PlatformEvent::Type::PointerDown || e.type == PlatformEvent::Type::PointerUp)
        pointer.push_back(e);
    // Stops the test before the two elements are indexed.
    ASSERT_EQ(pointer.size(), 2u);
    EXPECT_EQ(pointer[0].type, PlatformEvent::Type::PointerDown);
    EXPECT_EQ(pointer[1].type, PlatformEvent::Type::PointerUp);
    for (auto& e : pointer) {
      EXPECT_EQ(e.pointer, 0);
      EXPECT_EQ(e.position, c.game) << "click at " << c.clickX << "," << c.clickY;
    }
  }
}

TEST(SdlWindow, OneFingerPlaysAndASecondIsIgnoredUntilTheFirstLifts) {
  using F = engine::SdlPlatform::FingerPhase;
  using T = PlatformEvent::Type;
  auto window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(540, 960));
  ASSERT_TRUE(window);
  // Finger positions are fractions of the window with y downwards. This window is exactly 9:16, so
  // there are no bars: 0.25,0.75 becomes 135 across and 960 - 720 = 240 up.
  window->PostFinger(11, 0.5f, 0.5f, F::Down);
  window->PostFinger(12, 0.1f, 0.1f, F::Down);  // a second finger lands...
  window->PostFinger(12, 0.2f, 0.2f, F::Move);
  window->PostFinger(11, 0.25f, 0.75f, F::Move);
  window->PostFinger(12, 0.2f, 0.2f, F::Up);  // ...and lifts: nothing of it counts
  window->PostFinger(11, 0.25f, 0.75f, F::Up);
  // Finger 12 is taken only because finger 11 has lifted by now. It lands in the top right corner,
  // which is 540,960 in game points.
  window->PostFinger(12, 1.0f, 0.0f, F::Down);  // alone now, it plays
  std::vector<PlatformEvent> all, touches;
  window->PollEvents(all);
  for (auto& e : all)
    if (e.type == T::PointerDown || e.type == T::PointerMove || e.type == T::PointerUp)
      touches.push_back(e);
  struct Want {
    T type;
    Vec2 at;
  } want[] = {{T::PointerDown, {270, 480}},
              {T::PointerMove, {135, 240}},
              {T::PointerUp, {135, 240}},
              {T::PointerDown, {540, 960}}};
  ASSERT_EQ(touches.size(), std::size(want));
  for (std::size_t i = 0; i < touches.size(); ++i) {
    EXPECT_EQ(touches[i].type, want[i].type) << i;
    // The game sees pointer 0 whichever finger plays; the ids 11 and 12 do not reach it.
    EXPECT_EQ(touches[i].pointer, 0) << i;
    EXPECT_EQ(touches[i].position, want[i].at) << i;
    // Where a touch must land to hit a game point, and back.
    Vec2 w = window->ToWindow(touches[i].position);
    EXPECT_EQ(window->ToGame(w.x, w.y), touches[i].position) << i;
  }
}

TEST(SdlWindow, HidingTheWindowPausesAndShowingItResumes) {
  auto window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(540, 960));
  ASSERT_TRUE(window);
  window->PostShown(false);
  window->PostShown(false);  // said twice, paused once
  // This poll also empties the queue, so the Resume counted below can only come from showing the
  // window again.
  EXPECT_EQ(Poll(*window, PlatformEvent::Type::Pause).size(), 1u);
  window->PostShown(true);
  EXPECT_EQ(Poll(*window, PlatformEvent::Type::Resume).size(), 1u);
}

TEST(SdlWindow, ResizingReportsTheNewGameArea) {
  auto window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(540, 960));
  ASSERT_TRUE(window);
  window->ResizeWindow(800, 600);
  auto resized = Poll(*window, PlatformEvent::Type::Resize);
  ASSERT_EQ(resized.size(), 1u);
  // For a resize the position carries the size of the game area, not a point. 600 * 9 / 16 is
  // 337.5, cut to 337; the 463 pixels left over put the area at x = 231.
  EXPECT_EQ(resized[0].position, Vec2(337, 600));
  EXPECT_EQ(window->Screen().width, 337);
  EXPECT_EQ(window->GameArea(), (engine::sdl::PixelRect{231, 0, 337, 600}));
}

TEST(SdlWindow, OneWindowAtATimeAndAudioOnRequest) {
  auto config = sdl_testing::OffscreenConfig(90, 160);
  config.audio = true;  // the dummy audio driver opens
  auto window = sdl_testing::OpenWindow(config);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->WaitForAudio());
  EXPECT_TRUE(window->SoftwareRenderer());
  EXPECT_FALSE(window->IsHeadless());
  std::string error;
  // The first window is still alive, so creation must fail and give its reason in the error
  // string.
  EXPECT_FALSE(engine::SdlPlatform::Create(config, &error));
  EXPECT_NE(error.find("already open"), std::string::npos) << error;
  // Destroying the window is what frees the place for another; without this the next line would
  // fail as the call above did.
  window.reset();
  EXPECT_TRUE(sdl_testing::OpenWindow(config)) << "a window can be opened again after closing";
}

// Draws one blue quad over the game area; busy when told to be.
struct BlueSystem : engine::FrameSystem {
  bool busy = false;
  int draws = 0;
  void Draw(engine::Renderer& r, engine::DrawPhase phase) override {
    // Draw is called with a phase, and counting just one of them makes draws equal the number of
    // frames.
    if (phase != engine::DrawPhase::World) return;
    ++draws;
    engine::SpriteDraw d;
    Vec2 s = r.OutputSize();
    // The corners run round the edge of the quad, not row by row.
    d.corners[0] = {0, 0};
    d.corners[1] = {0, s.y};
    d.corners[2] = {s.x, s.y};
    d.corners[3] = {s.x, 0};
    d.tint = {0, 0, 1, 1};
    r.DrawSprite(d);
  }
  bool Busy() const override { return busy; }
};

TEST(SdlWindow, FrameLoopDrawsAndAsksForFramesOnlyWhileSomethingMoves) {
  auto owned = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(180, 320));
  ASSERT_TRUE(owned);
  // Kept before the move, since the Application owns the window from then on; the pointer is good
  // as long as app lives.
  engine::SdlPlatform* window = owned.get();
  testing_support::TempDir dir;
  engine::Application app(std::move(owned));
  auto blue = std::make_shared<BlueSystem>();
  app.AddSystem(blue);
  app.Run(2);
  EXPECT_EQ(blue->draws, 2);
  EXPECT_FALSE(window->Busy()) << "nothing moves";
  blue->busy = true;
  app.Run(1);
  EXPECT_TRUE(window->Busy()) << "a system animates";
  blue->busy = false;
  window->PostMouseButton(90, 160, true);
  // Three frames, so the press has been handled well before the last one: the window must stay
  // busy because the pointer is still down, not because an event has just arrived.
  app.Run(3);
  EXPECT_TRUE(window->Busy()) << "a pointer is held down";
  window->PostMouseButton(90, 160, false);
  app.Run(1);
  EXPECT_FALSE(window->Busy());
  app.KeepBusy();
  app.Run(1);
  EXPECT_TRUE(window->Busy()) << "asked for by code";
  // No new request comes before this frame, so the one made by KeepBusy must already be used up.
  app.Run(1);
  EXPECT_FALSE(window->Busy()) << "only for the frame it was asked in";
  EXPECT_GT(window->FrameSeconds(), 0);

  ASSERT_TRUE(window->GetRenderer().SaveScreenshot(dir.Path() / "frame.png"));
  auto img = engine::sdl::ReadImage(dir.Path() / "frame.png");
  ASSERT_TRUE(img);
  // The middle of a 180 x 320 window, which is exactly 9:16, so the quad covers it and no bar can
  // be hit. The tint of 0,0,1 must come back as full blue (index 2) and no red (index 0).
  const auto* p = img->At(90, 160);
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[0], 0);
}

}  // namespace

#endif
